#include "Resposta.h"

#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "base/LocalTime.h"
#include "base/XmlEscape.h"

#include <cstdio>

namespace quillet::sim {
namespace {

std::string escapar(std::string_view texto) {
    return base::escapeXml(texto, base::XmlEscape::Attribute);
}

// The limit counts characters kept, not characters read. Bytes of accented letters fall outside
// the ranges, so "São-1" gives "So-1", and the result can be empty.
std::string seguro(std::string_view texto) {
    std::string saida;
    for (char c : texto) {
        if (saida.size() == 40) break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-') saida += c;
    }
    return saida;
}

} // namespace

std::string Resposta::xml() const {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Integrador>\r\n";
    x += "  <Identificador>\r\n    <Valor>" + escapar(identificador) + "</Valor>\r\n  </Identificador>\r\n";
    if (!codigo.empty()) {
        x += "  <IntegradorResposta>\r\n    <Codigo>" + escapar(codigo) + "</Codigo>\r\n    <Valor>" + escapar(valor) +
             "</Valor>\r\n  </IntegradorResposta>\r\n";
    }
    if (!campos.empty()) {
        x += "  <Resposta>\r\n";
        for (const Parametro& c : campos)
            x += "    <" + c.nome + ">" + escapar(c.valor) + "</" + c.nome + ">\r\n";
        x += "  </Resposta>\r\n";
    }
    if (!erro.empty()) x += "  <Erro>\r\n    <Valor>" + escapar(erro) + "</Valor>\r\n  </Erro>\r\n";
    x += "</Integrador>\r\n";
    return x;
}

std::string nomeDaResposta(std::string_view metodo, base::DateTime quando, unsigned sequencia,
                           std::string_view identificador) {
    std::string m = seguro(metodo);
    std::string id = seguro(identificador);
    char seq[16];
    // The modulo holds the field at six digits: 1000007 is written as "000007".
    std::snprintf(seq, sizeof seq, "%06u", sequencia % 1000000);
    return (m.empty() ? "Requisicao" : m) + "-" + carimbo(quando) + "-" + seq + "-" + (id.empty() ? "sem-id" : id) +
           ".xml";
}

void gravarResposta(const std::filesystem::path& pasta, const std::string& nome, std::string_view bytes) {
    // Not durable: a simulator's answers need not survive a power cut, and tests write many.
    auto r = base::writeFileAtomically(pasta / nome, bytes, false);
    if (!r) throw base::FileError(r.error());
}

base::DateTime agoraLocal() {
    return base::localDateTime(std::chrono::system_clock::now());
}

std::string carimbo(base::DateTime quando) {
    const auto p = quando.decode().value_or(base::DateTime::Parts{});
    char texto[32];
    std::snprintf(texto, sizeof texto, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return texto;
}

} // namespace quillet::sim
