#include "tool/NfeJson.h"

#include "nfe/Cnpj.h"
#include "nfe/NFeCampos.h"

#include <type_traits>

namespace quillet::tool {
namespace {

using nlohmann::ordered_json;

class EscritorJson {
public:
    static constexpr bool kEscreve = true;

    explicit EscritorJson(ordered_json& raiz) : m_atual(&raiz) {}

    template <class T>
    void campo(xml::TTipoCampo tipo, const char*, const char* tag, int, int, int ocorrencias, T& valor, const char*) {
        if (ocorrencias < 0) return;
        ordered_json& j = *m_atual;
        if constexpr (std::is_same_v<T, std::string>) {
            j[tag] = valor;
        } else if constexpr (std::is_same_v<T, int>) {
            j[tag] = valor;
        } else if constexpr (std::is_same_v<T, base::Money>) {
            j[tag] = valor.toDouble();
        } else if constexpr (std::is_same_v<T, double>) {
            j[tag] = valor;
        } else {
            (void)tipo;
            j[tag] = valor.isZero() ? ordered_json(nullptr) : ordered_json(valor.toIso());
        }
    }

    void dataHora(const char*, const char* tag, int ocorrencias, nfe::DataHora& valor, const char*) {
        if (ocorrencias < 0) return;
        // As the document says it: the local time and the offset it was issued with.
        (*m_atual)[tag] = valor.isZero() ? ordered_json(nullptr) : ordered_json(nfe::dataHoraComFuso(valor));
    }

    template <class E, class ParaTexto, class ParaMembro>
    void codigo(const char*, const char* tag, int, int, int ocorrencias, E& valor, ParaTexto paraTexto, ParaMembro,
                const char*) {
        if (ocorrencias < 0) return;
        (*m_atual)[tag] = std::string(paraTexto(valor));
    }

    void cnpjCpf(const char*, const char*, std::string& valor, bool) {
        const std::string doc = nfe::limparCnpjCpf(valor);
        if (doc.empty()) return;
        const bool cpf = doc.size() <= 11 && doc.find_first_not_of("0123456789") == std::string::npos;
        (*m_atual)[cpf ? "CPF" : "CNPJ"] = doc;
    }

    template <class F> void grupo(const char* tag, const char*, bool escrever, F&& corpo) {
        if (!escrever) return;
        ordered_json objeto = ordered_json::object();
        ordered_json* anterior = m_atual;
        m_atual = &objeto;
        corpo();
        m_atual = anterior;
        (*m_atual)[tag] = std::move(objeto);
    }

    template <class T, class F> void lista(const char* tag, const char*, std::vector<T>& itens, F&& corpo) {
        if (itens.empty()) return;
        ordered_json lista = ordered_json::array();
        ordered_json* anterior = m_atual;
        for (T& item : itens) {
            ordered_json objeto = ordered_json::object();
            if constexpr (requires { item.nItem; }) objeto["nItem"] = item.nItem;
            if constexpr (requires { item.xCampo; }) objeto["xCampo"] = item.xCampo;
            m_atual = &objeto;
            corpo(item);
            lista.push_back(std::move(objeto));
        }
        m_atual = anterior;
        (*m_atual)[tag] = std::move(lista);
    }

private:
    ordered_json* m_atual;
};

} // namespace

ordered_json nfeParaJson(nfe::TNFe& nfe) {
    ordered_json j = ordered_json::object();
    nfe::campos::Regras regras;
    regras.modelo = nfe.Ide.modelo;
    regras.versao = nfe.infNFe.versao;
    regras.tpAmb = nfe.Ide.tpAmb;
    ordered_json inf = ordered_json::object();
    inf["Id"] = nfe.infNFe.ID;
    inf["versao"] = nfe.infNFe.versao.toFixedString(2);
    EscritorJson escritor(inf);
    nfe::campos::infNFe(escritor, nfe, regras);
    j["infNFe"] = std::move(inf);
    if (!nfe.infNFeSupl.qrCode.empty()) {
        j["infNFeSupl"] = {{"qrCode", nfe.infNFeSupl.qrCode}, {"urlChave", nfe.infNFeSupl.urlChave}};
    }
    if (!nfe.signature.DigestValue.empty()) {
        j["Signature"] = {{"URI", nfe.signature.URI},
                          {"DigestValue", nfe.signature.DigestValue},
                          {"SignatureValue", nfe.signature.SignatureValue},
                          {"X509Certificate", nfe.signature.X509Certificate}};
    }
    if (!nfe.procNFe.nProt.empty() || !nfe.procNFe.chNFe.empty()) {
        ordered_json prot = ordered_json::object();
        EscritorJson p(prot);
        regras.versao = nfe.infNFe.versao;
        nfe::campos::protNFe(p, nfe.procNFe, regras);
        j["procNFe"] = std::move(prot);
    }
    if (!nfe.retEvento.XML.empty()) {
        const nfe::TRetEvento& e = nfe.retEvento;
        j["retEvento"] = {
            {"tpAmb", e.tpAmb},
            {"verAplic", e.verAplic},
            {"cOrgao", e.cOrgao},
            {"cStat", e.cStat},
            {"xMotivo", e.xMotivo},
            {"chNFe", e.chNFe},
            {"tpEvento", e.tpEvento},
            {"xEvento", e.xEvento},
            {"nSeqEvento", e.nSeqEvento},
            {"dhRegEvento", e.dhRegEvento.isZero() ? ordered_json(nullptr) : ordered_json(e.dhRegEvento.toIso())},
            {"nProt", e.nProt}};
    }
    return j;
}

} // namespace quillet::tool
