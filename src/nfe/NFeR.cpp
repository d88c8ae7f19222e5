#include "nfe/NFeR.h"

#include "base/TextHelpers.h"
#include "nfe/NFeCampos.h"
#include "xml/Leitor.h"

#include <type_traits>

namespace quillet::nfe {
namespace {

using xml::TTipoCampo;

// Walks the element list of NFeCampos.h and reads what the document holds. Each group is taken
// at the next level of the reader; fields are searched in the group being visited.
class Leitor {
public:
    static constexpr bool kEscreve = false;

    explicit Leitor(xml::TLeitor& l, int nivel) : m_l(l), m_nivel(nivel) { m_l.setGrupo(m_l.nivel(nivel)); }

    template <class T> void campo(TTipoCampo tipo, const char*, const char* tag, int, int, int, T& valor, const char*) {
        if constexpr (std::is_same_v<T, std::string>) {
            valor = m_l.rCampoStr(tag);
        } else {
            const std::string bruto = m_l.rCampoEsp(tag);
            if (bruto.empty()) return; // absent: the default stays
            if constexpr (std::is_same_v<T, int>) {
                valor = m_l.rCampoInt(tag);
            } else if constexpr (std::is_same_v<T, base::Money>) {
                valor = base::Money::fromDoubleOrZero(m_l.rCampoDecimal(tipo, tag));
            } else if constexpr (std::is_same_v<T, double>) {
                valor = m_l.rCampoDecimal(tipo, tag);
            } else {
                valor = m_l.rCampoData(tipo, tag);
            }
        }
    }

    void dataHora(const char*, const char* tag, int, base::DateTime& valor, const char*) {
        valor = m_l.rCampoData(TTipoCampo::tcDatHor, tag);
    }

    template <class E, class ParaTexto, class ParaMembro>
    void codigo(const char*, const char* tag, int, int, int, E& valor, ParaTexto, ParaMembro paraMembro, const char*) {
        const std::string texto = m_l.rCampoStr(tag);
        if (!texto.empty()) valor = paraMembro(texto, nullptr);
    }

    void cnpjCpf(const char*, const char*, std::string& valor, bool) { valor = m_l.rCampoCNPJCPF(); }

    template <class F> void grupo(const char* tag, const char*, bool, F&& corpo) {
        if (m_nivel + 1 >= xml::TLeitor::kNiveis) return;
        if (m_l.rExtrai(m_nivel + 1, tag).empty()) {
            m_l.setGrupo(m_l.nivel(m_nivel));
            return;
        }
        ++m_nivel;
        corpo();
        --m_nivel;
        m_l.setGrupo(m_l.nivel(m_nivel));
    }

    // The items of a list, walked once over the group above: each item starts at the first
    // "<tag>" or "<tag " after the end of the previous one and ends at its first "</tag>".
    template <class T, class F> void lista(const char* tag, const char*, std::vector<T>& itens, F&& corpo) {
        if (m_nivel + 1 >= xml::TLeitor::kNiveis) return;
        const std::string& pai = m_l.nivel(m_nivel);
        const std::string fecha = std::string("</") + tag + ">";
        const std::string abre = std::string("<") + tag;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t fim = pai.find(fecha, pos);
            if (fim == std::string::npos) break;
            std::size_t inicio = pos;
            for (;;) {
                inicio = pai.find(abre, inicio);
                if (inicio == std::string::npos || inicio > fim) break;
                const char depois = pai[inicio + abre.size()];
                if (depois == '>' || depois == ' ') break;
                ++inicio;
            }
            if (inicio == std::string::npos || inicio > fim) break;
            m_l.setNivel(m_nivel + 1, pai.substr(inicio, fim + fecha.size() - inicio));
            pos = fim + fecha.size();
            T& item = itens.emplace_back();
            if constexpr (requires { item.nItem; }) {
                item.nItem = base::parseInteger(base::trim(m_l.rAtributo("nItem"))).value_or(0);
            }
            if constexpr (requires { item.xCampo; }) item.xCampo = m_l.rAtributo("xCampo");
            ++m_nivel;
            corpo(item);
            --m_nivel;
        }
        m_l.setGrupo(m_l.nivel(m_nivel));
    }

private:
    xml::TLeitor& m_l;
    int m_nivel;
};

} // namespace

bool TNFeR::lerXml(std::string_view documento) {
    xml::TLeitor l;
    l.setArquivo(std::string(documento));
    if (l.rExtrai(1, "infNFe").empty()) return false;
    m_nfe.infNFe.ID = l.rAtributo("Id");
    if (const auto v = xml::lerNumeroDecimal(l.rAtributo("versao"))) m_nfe.infNFe.versao = Money::fromDoubleOrZero(*v);

    campos::Regras regras;
    regras.versao = m_nfe.infNFe.versao;
    Leitor leitor(l, 1);
    campos::infNFe(leitor, m_nfe, regras);

    if (!l.rExtrai(1, "infNFeSupl").empty()) {
        m_nfe.infNFeSupl.qrCode = l.rCampoStr("qrCode");
        m_nfe.infNFeSupl.urlChave = l.rCampoStr("urlChave");
    }
    // The document's own signature, not one of an event or a protocol that may follow it.
    const std::size_t fimNFe = documento.find("</NFe>");
    const std::string_view nfe = fimNFe == std::string_view::npos ? documento : documento.substr(0, fimNFe);
    if (const std::size_t s = nfe.find("<Signature"); s != std::string_view::npos) {
        l.setGrupo(std::string(nfe.substr(s)));
        m_nfe.signature.URI = l.rAtributo("URI");
        m_nfe.signature.DigestValue = l.rCampoStr("DigestValue");
        m_nfe.signature.SignatureValue = l.rCampoStr("SignatureValue");
        m_nfe.signature.X509Certificate = l.rCampoStr("X509Certificate");
    }

    if (!l.rExtrai(1, "protNFe").empty() && !l.rExtrai(2, "infProt").empty()) {
        Leitor prot(l, 2);
        campos::protNFe(prot, m_nfe.procNFe, regras);
    }

    const std::size_t inicioEvento = documento.find("<retEvento");
    if (inicioEvento != std::string_view::npos) {
        const std::size_t fim = documento.find("</retEvento>", inicioEvento);
        if (fim != std::string_view::npos) {
            TRetEvento& e = m_nfe.retEvento;
            e.XML = std::string(documento.substr(inicioEvento, fim + 12 - inicioEvento));
            l.setArquivo(e.XML);
            if (!l.rExtrai(1, "infEvento").empty()) {
                e.tpAmb = l.rCampoInt("tpAmb");
                e.verAplic = l.rCampoStr("verAplic");
                e.cOrgao = l.rCampoInt("cOrgao");
                e.cStat = l.rCampoInt("cStat");
                e.xMotivo = l.rCampoStr("xMotivo");
                e.chNFe = l.rCampoStr("chNFe");
                e.tpEvento = l.rCampoStr("tpEvento");
                e.xEvento = l.rCampoStr("xEvento");
                e.nSeqEvento = l.rCampoInt("nSeqEvento");
                e.dhRegEvento = l.rCampoData(TTipoCampo::tcDatHor, "dhRegEvento");
                e.nProt = l.rCampoStr("nProt");
            }
        }
    }
    return true;
}

} // namespace quillet::nfe
