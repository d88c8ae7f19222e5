#pragma once

#include "base/Result.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::config {

// Protects the secret values of CFe.ini (tokens, activation code, passwords) with AES-256-GCM
// under a random key of this machine, kept in a file of its own that only the owning user can
// read. A protected value is "enc:v1:" followed by Base64 of nonce, ciphertext and tag.
class SecretBox {
public:
    static constexpr std::string_view kMarker = "enc:v1:";

    // Opens the key file, creating it (mode 0600, with its folder) with a fresh random key when
    // it does not exist.
    [[nodiscard]] static Result<SecretBox, std::string> open(const std::filesystem::path& keyFile);

    // Opens an existing key file only; for readers that must not leave a key behind.
    [[nodiscard]] static Result<SecretBox, std::string> openExisting(const std::filesystem::path& keyFile);

    // The key file used when none is named: $QUILLET_KEY_FILE, else
    // $XDG_CONFIG_HOME/quillet/machine.key, else ~/.config/quillet/machine.key.
    [[nodiscard]] static std::filesystem::path defaultKeyFile();

    [[nodiscard]] std::string seal(std::string_view plain) const;

    // The plain value of a stored text: a text without the marker is taken as plain text, as
    // files written before protection existed hold it. std::nullopt when a protected value does
    // not open with this machine's key (another machine's file, or a damaged value).
    [[nodiscard]] std::optional<std::string> unseal(std::string_view stored) const;

    [[nodiscard]] static bool isSealed(std::string_view stored) { return stored.starts_with(kMarker); }

private:
    explicit SecretBox(const std::array<unsigned char, 32>& key) : m_key(key) {}
    std::array<unsigned char, 32> m_key;
};

} // namespace quillet::config
