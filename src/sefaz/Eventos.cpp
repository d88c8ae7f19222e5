#include "sefaz/Eventos.h"

#include "base/XmlEscape.h"
#include "sefaz/Servicos.h"

#include <cstdio>

namespace quillet::sefaz {

std::string idEvento(const TInfEvento& e) {
    char seq[8];
    std::snprintf(seq, sizeof seq, "%02d", e.nSeqEvento);
    return "ID" + std::to_string(e.tpEvento) + e.chNFe + seq;
}

std::string gerarEvento(const TInfEvento& e, const std::string& dhEvento) {
    auto campo = [](const char* nome, const std::string& valor) {
        return std::string("<") + nome + ">" + base::escapeXml(valor) + "</" + nome + ">";
    };
    const std::string versao = base::escapeXml(e.verEvento, base::XmlEscape::Attribute);
    // A CPF issuer signs with its CPF: 11 digits go into CPF, anything else into CNPJ.
    const bool cpf = e.CNPJ.size() == 11;
    std::string x = "<evento xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + versao + "\">";
    x += "<infEvento Id=\"" + base::escapeXml(idEvento(e), base::XmlEscape::Attribute) + "\">";
    char orgao[8];
    std::snprintf(orgao, sizeof orgao, "%02d", e.cOrgao);
    x += campo("cOrgao", orgao);
    x += campo("tpAmb", std::to_string(e.tpAmb));
    x += campo(cpf ? "CPF" : "CNPJ", e.CNPJ);
    x += campo("chNFe", e.chNFe);
    x += campo("dhEvento", dhEvento);
    x += campo("tpEvento", std::to_string(e.tpEvento));
    x += campo("nSeqEvento", std::to_string(e.nSeqEvento));
    x += campo("verEvento", e.verEvento);
    x += "<detEvento versao=\"" + versao + "\">";
    x += campo("descEvento", e.detEvento.descEvento);
    x += campo("nProt", e.detEvento.nProt);
    x += campo("xJust", e.detEvento.xJust);
    x += "</detEvento></infEvento></evento>";
    return x;
}

} // namespace quillet::sefaz
