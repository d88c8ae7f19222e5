#pragma once

#include "base/Result.h"
#include "base/Sistema.h"
#include "config/SettingsKeys.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillet::config {

class SecretBox;

// The loaded values of CFe.ini, one text per key of the key table, each as saving would write it
// (booleans "1"/"0", integers in decimal, folders as full paths), secrets in plain text. It
// replaces the program's process-wide setting variables: the accessors at the end compute the
// values other parts of the program read.
class Settings {
public:
    // A fresh installation in `home`: every key at its default.
    [[nodiscard]] static Settings defaults(const std::filesystem::path& home);

    // Loads CFe.ini from `home`. Never fails: a missing or unreadable file, section or key, or a
    // value of the wrong kind, gives that key's default. Protected secrets are opened with `box`;
    // a secret that does not open (no box, another machine's key) reads as empty, is listed in
    // unreadableSecrets(), and is saved back as it was stored unless a new value is set.
    [[nodiscard]] static Settings load(const std::filesystem::path& home, const SecretBox* box);

    // Writes the keys the settings screen owns (or the mailing window's, for saveMail) into
    // CFe.ini, atomically. The file is read again first, so sections and keys owned by others
    // (CONTROLEMFE, Email, Integrador, unknown ones) and their order stay as they are on disk.
    // Secrets are written protected with `box`.
    [[nodiscard]] Result<void, std::string> save(const SecretBox& box) const;
    [[nodiscard]] Result<void, std::string> saveMail(const SecretBox& box) const;

    [[nodiscard]] const std::string& text(Key key) const { return m_values[index(key)]; }
    [[nodiscard]] bool flag(Key key) const { return text(key) == "1"; }
    [[nodiscard]] int integer(Key key) const;
    // The text saving writes for a key, with "***" in place of a secret that is not empty and
    // CNPJ and IE keys unmasked.
    [[nodiscard]] std::string shownText(Key key) const;

    // Set a value as the settings screen does; `set` normalizes to the key's type (a bad
    // boolean or integer text falls back to the default, as loading would). A new value of an
    // unreadable secret takes its place (the key leaves unreadableSecrets()); an empty one leaves
    // it as stored.
    void set(Key key, std::string_view text);
    void setFlag(Key key, bool on) { m_values[index(key)] = on ? "1" : "0"; }
    void setInteger(Key key, int value) { m_values[index(key)] = std::to_string(value); }

    [[nodiscard]] const std::filesystem::path& home() const { return m_home; }
    [[nodiscard]] std::filesystem::path iniPath() const;
    [[nodiscard]] const std::vector<Key>& unreadableSecrets() const { return m_unreadableSecrets; }

    // Values the rest of the program reads.
    [[nodiscard]] const std::string& drvToken() const { return text(Key::edtToken); }
    [[nodiscard]] const std::string& defUrl() const { return text(Key::edtdefURL); }
    [[nodiscard]] const std::string& defWsdl() const { return text(Key::edtdefWSDL); }
    [[nodiscard]] bool verificarCertificadoErp() const { return flag(Key::VerificarCertificadoERP); }
    [[nodiscard]] int larguraBobina() const;   // 290 when the text is not an integer
    [[nodiscard]] std::string multPag() const; // "S" for "Sim" (index 0), else "N"
    [[nodiscard]] std::string controleAntifraude() const;
    [[nodiscard]] int ambiente() const { return integer(Key::Ambiente); }
    [[nodiscard]] int modeloImp() const { return integer(Key::ModeloImp); }
    [[nodiscard]] int regTributario() const { return integer(Key::RegTributario); }
    [[nodiscard]] int impressao() const { return integer(Key::Impressao); }
    [[nodiscard]] bool testMode() const { return flag(Key::CheckBox1); }
    [[nodiscard]] bool nfeEnabled() const { return flag(Key::cbNFe); }
    [[nodiscard]] bool nfceEnabled() const { return flag(Key::cbNFCe); }
    [[nodiscard]] bool prodLinha2() const { return flag(Key::cbProdLinha2); }
    // Web-service timings in ms and the number of result queries, with their own fallbacks
    // for texts that are not integers: 5 (sic, as the program has always read it), 10, 3000,
    // 60000.
    [[nodiscard]] int aguardar() const;
    [[nodiscard]] int tentativas() const;
    [[nodiscard]] int intervalo() const;
    [[nodiscard]] int timeOut() const;
    [[nodiscard]] std::filesystem::path folder(Key key) const { return base::so::caminho(text(key)); }

private:
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
    [[nodiscard]] Result<void, std::string> saveOwned(const SecretBox& box, KeyOwner owner) const;

    std::filesystem::path m_home;
    std::array<std::string, kKeyCount> m_values;
    std::vector<Key> m_unreadableSecrets;
    // The stored form of the unreadable secrets, written back unchanged by save.
    std::array<std::string, kKeyCount> m_keptSealed;
};

// Reads an integer as the settings do: optional sign, decimal digits or "0x"/"$" with hex
// digits, fitting 32 bits; std::nullopt otherwise.
[[nodiscard]] std::optional<int> parseSettingInteger(std::string_view text);

} // namespace quillet::config
