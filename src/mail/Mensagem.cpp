#include "mail/Mensagem.h"

#include "base/Base64.h"
#include "base/TextHelpers.h"
#include "base/XmlEscape.h"
#include "mail/MailTexts.h"

#include <algorithm>
#include <cctype>

namespace quillet::mail {
namespace {

bool atextLocal(unsigned char c) {
    if (c >= 0x80) return true; // internationalised addresses
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+/=?^_`{|}~.-").find(static_cast<char>(c)) != std::string_view::npos;
}

bool labelChar(unsigned char c) {
    return c >= 0x80 || std::isalnum(c) || c == '-';
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string withoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    return out;
}

// Length of the UTF-8 sequence a lead byte starts (1 for anything unexpected).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

bool enderecoValido(std::string_view endereco) {
    const auto at = endereco.find('@');
    if (at == std::string_view::npos || at == 0 || endereco.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view local = endereco.substr(0, at), domain = endereco.substr(at + 1);
    if (!std::all_of(local.begin(), local.end(), [](char c) { return atextLocal(static_cast<unsigned char>(c)); }))
        return false;
    if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
    if (domain.find('.') == std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= domain.size()) {
        const auto dot = std::min(domain.find('.', start), domain.size());
        const std::string_view label = domain.substr(start, dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return labelChar(static_cast<unsigned char>(c)); }))
            return false;
        start = dot + 1;
    }
    return true;
}

Result<std::vector<std::string>, std::string> lerDestinatarios(std::string_view para) {
    para = base::trim(para);
    if (para.empty()) return fail(std::string(kInformeDestinatario));
    if (para.find('@') == std::string_view::npos) return fail(std::string(kEmailInvalido));
    std::vector<std::string> out;
    std::vector<std::string> seen;
    std::size_t start = 0;
    while (start <= para.size()) {
        const auto sep = std::min(para.find(';', start), para.size());
        const std::string_view piece = base::trim(para.substr(start, sep - start));
        start = sep + 1;
        if (piece.empty()) continue;
        if (!enderecoValido(piece)) return fail(std::string(kEmailInvalido) + ": " + std::string(piece));
        if (std::find(seen.begin(), seen.end(), lower(piece)) != seen.end()) continue;
        seen.push_back(lower(piece));
        out.emplace_back(piece);
    }
    if (out.empty()) return fail(std::string(kInformeDestinatario));
    return out;
}

std::string assuntoDoArquivo(const Periodo& periodo) {
    return std::string(kAssuntoArquivo) + formatarDataBr(periodo.inicio) + " a " + formatarDataBr(periodo.fim);
}

Result<std::string, std::string> assuntoDoEnvio(std::string_view digitado,
                                                const std::optional<Periodo>& periodoAnexado) {
    if (!base::trim(digitado).empty()) return std::string(digitado);
    if (periodoAnexado) return assuntoDoArquivo(*periodoAnexado);
    return fail(std::string(kInformeAssunto));
}

std::string corpoHtml(std::string_view texto) {
    std::string body = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head>"
                       "<body>\r\n";
    std::size_t start = 0;
    while (start <= texto.size()) {
        const auto end = std::min(texto.find('\n', start), texto.size());
        std::string_view line = texto.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        body += base::escapeXml(line);
        body += "<br/>\r\n";
        if (end == texto.size()) break;
        start = end + 1;
    }
    return body + "</body></html>\r\n";
}

std::string textoDeCabecalho(std::string_view texto) {
    const std::string clean = withoutControls(texto);
    if (std::all_of(clean.begin(), clean.end(), [](unsigned char c) { return c < 0x80; })) return clean;
    // Encoded words of at most 75 characters: 45 bytes of text give 60 of Base64, and a UTF-8
    // sequence is never cut between two words.
    std::string out;
    std::size_t i = 0;
    while (i < clean.size()) {
        std::size_t end = i;
        while (end < clean.size()) {
            const std::size_t len = sequenceLength(static_cast<unsigned char>(clean[end]));
            if (end + len - i > 45) break;
            end += len;
        }
        if (end == i) end = std::min(clean.size(), i + 1);
        if (!out.empty()) out += " ";
        out += "=?UTF-8?B?" + base::encodeBase64(std::string_view(clean).substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

std::string enderecoComNome(std::string_view nome, std::string_view endereco) {
    const std::string name = std::string(base::trim(withoutControls(nome)));
    const std::string address = "<" + withoutControls(endereco) + ">";
    if (name.empty()) return address;
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x80; }))
        return textoDeCabecalho(name) + " " + address;
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + address;
}

} // namespace quillet::mail
