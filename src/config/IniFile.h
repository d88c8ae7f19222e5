#pragma once

#include "base/Result.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::config {

// A Windows INI file as the program keeps them (CFe.ini, per-sale records): Windows-1252 on
// disk, UTF-8 here. Section and key names match without regard to ASCII case; the first section
// and the first key of a name win, as Windows reads them. Writing changes only the value of the
// key it writes (or adds the key or section): every other line, unknown sections, comments and
// even garbage lines stay as they were and where they were.
class IniFile {
public:
    IniFile() = default;

    // Reads a file; a missing file is an empty INI file, other read errors are reported.
    [[nodiscard]] static Result<IniFile, std::string> load(const std::filesystem::path& path);
    // Parses Windows-1252 text.
    [[nodiscard]] static IniFile parse(std::string_view cp1252);

    [[nodiscard]] std::optional<std::string> read(std::string_view section, std::string_view key) const;
    [[nodiscard]] std::string read(std::string_view section, std::string_view key, std::string_view fallback) const;
    [[nodiscard]] bool hasSection(std::string_view section) const;

    // Sets a key, keeping its spelling when it exists, appending it to its section (or the
    // section to the file) when not. Line breaks in the value would start a new line in the file,
    // so they are replaced with blanks.
    void write(std::string_view section, std::string_view key, std::string_view value);

    // Windows-1252 text with CR LF line ends.
    [[nodiscard]] std::string text() const;
    // Writes the file atomically.
    [[nodiscard]] Result<void, std::string> save(const std::filesystem::path& path) const;

private:
    struct Line {
        enum class Kind { Other, Section, Entry } kind = Kind::Other;
        std::string raw;   // the line as read (UTF-8), kept for lines never written
        std::string name;  // section or key name
        std::string value; // entry value
        bool changed = false;
    };
    // Index of the first line of a section's header, or npos.
    std::size_t findSection(std::string_view section) const;
    std::size_t findEntry(std::size_t sectionLine, std::string_view key) const;

    std::vector<Line> m_lines;
};

// Held around every read-modify-write of a settings file that more than one thread writes: the
// settings screen saves CFe.ini on the GUI thread while the engine counts MF-e sessions in it,
// and neither may put back a value the other just wrote.
[[nodiscard]] std::unique_lock<std::mutex> lockIniUpdates();

// ASCII case-insensitive equality, as the file's names compare.
[[nodiscard]] bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace quillet::config
