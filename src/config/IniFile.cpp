#include "config/IniFile.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"

#include <fstream>
#include <sstream>

namespace quillet::config {
namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

} // namespace

std::unique_lock<std::mutex> lockIniUpdates() {
    // The mutex is not recursive: a thread that still holds the lock must not ask for it again.
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

IniFile IniFile::parse(std::string_view cp1252) {
    IniFile ini;
    // An editor that saved the file as UTF-8 puts a byte-order mark in front of the first
    // section, which would otherwise hide it; the text after the mark is UTF-8 too, so its
    // accented values are read as such (and saved back in Windows-1252 like every other value).
    const std::string utf8 =
        cp1252.starts_with("\xEF\xBB\xBF") ? base::decodeUtf8OrCp1252(cp1252) : base::fromCp1252(cp1252);
    std::size_t start = 0;
    auto addLine = [&](std::string_view raw) {
        Line line;
        line.raw = std::string(raw);
        const std::string_view t = trimBlanks(raw);
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = std::string(trimBlanks(t.substr(1, t.find(']') - 1)));
        } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string_view::npos &&
                   t.find('=') > 0) {
            line.kind = Line::Kind::Entry;
            line.name = std::string(trimBlanks(t.substr(0, t.find('='))));
            line.value = std::string(trimBlanks(t.substr(t.find('=') + 1)));
        }
        ini.m_lines.push_back(std::move(line));
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\r' && utf8[i] != '\n') continue;
        addLine(std::string_view(utf8).substr(start, i - start));
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < utf8.size()) addLine(std::string_view(utf8).substr(start));
    return ini;
}

Result<IniFile, std::string> IniFile::load(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return IniFile{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("Não foi possível ler '" + path.string() + "'");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return parse(buffer.str());
}

std::size_t IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Kind::Section && equalsNoCase(m_lines[i].name, section)) return i;
    }
    return std::string::npos;
}

std::size_t IniFile::findEntry(std::size_t sectionLine, std::string_view key) const {
    // Stops at the next header, so keys under a second section of the same name are not seen.
    // sectionLine must be a real index: npos + 1 wraps to 0 and would search from the top of the
    // file.
    for (std::size_t i = sectionLine + 1; i < m_lines.size() && m_lines[i].kind != Line::Kind::Section; ++i) {
        if (m_lines[i].kind == Line::Kind::Entry && equalsNoCase(m_lines[i].name, key)) return i;
    }
    return std::string::npos;
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != std::string::npos;
}

std::optional<std::string> IniFile::read(std::string_view section, std::string_view key) const {
    const std::size_t s = findSection(section);
    if (s == std::string::npos) return std::nullopt;
    const std::size_t e = findEntry(s, key);
    if (e == std::string::npos) return std::nullopt;
    return m_lines[e].value;
}

std::string IniFile::read(std::string_view section, std::string_view key, std::string_view fallback) const {
    auto value = read(section, key);
    // The fallback is for a missing key or section; "key=" is present and returns an empty string.
    return value ? std::move(*value) : std::string(fallback);
}

void IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    std::string clean(value);
    for (char& c : clean) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    std::size_t s = findSection(section);
    if (s == std::string::npos) {
        if (!m_lines.empty() && !trimBlanks(m_lines.back().raw).empty()) m_lines.push_back({});
        Line header;
        header.kind = Line::Kind::Section;
        header.name = std::string(section);
        header.raw = "[" + header.name + "]";
        m_lines.push_back(std::move(header));
        s = m_lines.size() - 1;
    }
    if (const std::size_t e = findEntry(s, key); e != std::string::npos) {
        m_lines[e].value = std::move(clean);
        m_lines[e].changed = true;
        return;
    }
    // After the section's last entry, so blank lines and comments that close it stay below.
    std::size_t at = s + 1;
    // With the header at 0, entries at 1 and 2 and a blank line at 3, at ends as 3 and the blank
    // line moves down to 4. A section without entries gets the key right under its header.
    for (std::size_t i = s + 1; i < m_lines.size() && m_lines[i].kind != Line::Kind::Section; ++i) {
        if (m_lines[i].kind == Line::Kind::Entry) at = i + 1;
    }
    Line entry;
    entry.kind = Line::Kind::Entry;
    entry.name = std::string(key);
    entry.value = std::move(clean);
    // A new line has no raw text, so without this mark text() would write it out empty.
    entry.changed = true;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

std::string IniFile::text() const {
    std::string utf8;
    for (const Line& line : m_lines) {
        utf8 += line.changed ? line.name + "=" + line.value : line.raw;
        utf8 += "\r\n";
    }
    return base::toCp1252(utf8);
}

Result<void, std::string> IniFile::save(const std::filesystem::path& path) const {
    return base::writeFileAtomically(path, text());
}

} // namespace quillet::config
