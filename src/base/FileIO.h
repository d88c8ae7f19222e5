#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillet::base {

// A file could not be read or written. The message is Portuguese and names the file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes. Throws FileError when it cannot be opened or read.
[[nodiscard]] std::string readFileBytes(const std::filesystem::path& path);

// writeFileAtomically (base/AtomicFile.h) for callers that report failures as exceptions:
// throws FileError with its message.
void writeFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// UTF-16 bytes (no byte-order mark) to UTF-8. Unpaired surrogates and a trailing odd byte become
// U+FFFD, so nothing is dropped silently.
[[nodiscard]] std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

} // namespace quillet::base
