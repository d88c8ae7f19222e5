#include "config/Settings.h"

#include "base/Sistema.h"
#include "base/TextHelpers.h"
#include "config/IniFile.h"
#include "config/SecretBox.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace quillet::config {
namespace {

constexpr std::string_view kIniName = "CFe.ini";

std::string defaultText(const KeyDef& def, const std::filesystem::path& home) {
    if (def.type == KeyType::Folder) return base::so::utf8(home / base::so::caminho(def.defaultText));
    return std::string(def.defaultText);
}

// A stored text as the key's type reads it; std::nullopt falls back to the default.
std::optional<std::string> normalize(const KeyDef& def, std::string_view text) {
    switch (def.type) {
    case KeyType::Boolean: {
        // Any number but zero counts as true, so "-1" and "$FF" both become "1", the one text
        // flag() accepts.
        const auto v = parseSettingInteger(text);
        if (!v) return std::nullopt;
        return std::string(*v != 0 ? "1" : "0");
    }
    case KeyType::Integer:
    case KeyType::Index: {
        const auto v = parseSettingInteger(text);
        if (!v) return std::nullopt;
        return std::to_string(*v);
    }
    case KeyType::Text:
    case KeyType::Folder:
        break;
    }
    return std::string(text);
}

int integerOr(std::string_view text, int fallback) {
    return base::parseInteger(base::trim(text)).value_or(fallback);
}

} // namespace

std::optional<int> parseSettingInteger(std::string_view text) {
    text = base::trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with("$")) {
        base = 16;
        text.remove_prefix(1);
    }
    // from_chars takes a minus sign itself, so without this test "--5" would be read as 5.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    // The sign is applied in 64 bits, so "-2147483648" is accepted while "0x80000000", which is
    // 2147483648, is not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

Settings Settings::defaults(const std::filesystem::path& home) {
    Settings s;
    s.m_home = home;
    for (const KeyDef& def : keyTable())
        s.m_values[index(def.key)] = defaultText(def, home);
    return s;
}

std::filesystem::path Settings::iniPath() const {
    return m_home / kIniName;
}

Settings Settings::load(const std::filesystem::path& home, const SecretBox* box) {
    Settings s = defaults(home);
    const auto ini = IniFile::load(s.iniPath());
    if (!ini) return s;
    for (const KeyDef& def : keyTable()) {
        auto stored = ini->read(def.section, def.name);
        if (!stored) continue;
        if (def.secret && SecretBox::isSealed(*stored)) {
            auto plain = box ? box->unseal(*stored) : std::nullopt;
            if (!plain) {
                // Emptied so that nobody takes the sealed text for the secret itself; the stored
                // form is kept apart for saving.
                s.m_values[index(def.key)].clear();
                s.m_unreadableSecrets.push_back(def.key);
                s.m_keptSealed[index(def.key)] = *stored;
                continue;
            }
            stored = std::move(plain);
        }
        // A text that does not fit the type, such as "abc" for Ambiente, leaves the default "0" in
        // place.
        if (auto value = normalize(def, *stored)) s.m_values[index(def.key)] = std::move(*value);
    }
    return s;
}

void Settings::set(Key key, std::string_view text) {
    const KeyDef& def = keyDef(key);
    std::string value = normalize(def, text).value_or(defaultText(def, m_home));
    if (!m_keptSealed[index(key)].empty()) {
        // A secret this machine cannot open reads as empty: setting it empty again changes
        // nothing, and saving keeps the stored value. A new value replaces it, and the key is
        // no longer unreadable.
        if (value.empty()) return;
        m_keptSealed[index(key)].clear();
        std::erase(m_unreadableSecrets, key);
    }
    m_values[index(key)] = std::move(value);
}

int Settings::integer(Key key) const {
    return parseSettingInteger(text(key)).value_or(0);
}

std::string Settings::shownText(Key key) const {
    const KeyDef& def = keyDef(key);
    const std::string& value = text(key);
    // A secret that could not be opened has an empty text but still shows "***", since a value is
    // stored for it.
    if (def.secret) return value.empty() && m_keptSealed[index(key)].empty() ? std::string() : "***";
    return def.unmasked ? base::retiraMascara(value) : value;
}

Result<void, std::string> Settings::saveOwned(const SecretBox& box, KeyOwner owner) const {
    // Taken before the file is read and held until it is saved, so that another update under the
    // same lock cannot fall in between and be lost.
    const auto lock = lockIniUpdates();
    auto ini = IniFile::load(iniPath());
    if (!ini) return fail(ini.error());
    for (const KeyDef& def : keyTable()) {
        if (def.owner != owner) continue;
        const std::string& value = text(def.key);
        // Tested first, as the value of such a key is empty and the next branch would wipe the
        // stored secret.
        if (def.secret && !m_keptSealed[index(def.key)].empty()) {
            ini->write(def.section, def.name, m_keptSealed[index(def.key)]);
        } else if (def.secret) {
            ini->write(def.section, def.name, value.empty() ? std::string() : box.seal(value));
        } else {
            ini->write(def.section, def.name, def.unmasked ? base::retiraMascara(value) : value);
        }
    }
    return ini->save(iniPath());
}

Result<void, std::string> Settings::save(const SecretBox& box) const {
    return saveOwned(box, KeyOwner::Screen);
}
Result<void, std::string> Settings::saveMail(const SecretBox& box) const {
    return saveOwned(box, KeyOwner::Mail);
}

int Settings::larguraBobina() const {
    return integerOr(text(Key::edtLarguraBobina), 290);
}
std::string Settings::multPag() const {
    return integer(Key::MULTPAG) == 0 ? "S" : "N";
}
std::string Settings::controleAntifraude() const {
    return integer(Key::CONTROLEANTIFRAUDE) == 0 ? "S" : "N";
}
int Settings::aguardar() const {
    return integerOr(text(Key::Aguardar), 5);
}
int Settings::tentativas() const {
    return integerOr(text(Key::Tentativas), 10);
}
int Settings::intervalo() const {
    return integerOr(text(Key::Intervalo), 3000);
}
int Settings::timeOut() const {
    return integerOr(text(Key::TimeOut), 60000);
}

} // namespace quillet::config
