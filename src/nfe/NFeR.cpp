#include "nfe/NFeR.h"

#include "base/TextHelpers.h"
#include "nfe/NFeCampos.h"
#include "xml/Leitor.h"
#include "xml/TextoXML.h"

#include <type_traits>

namespace quillet::nfe {
namespace {

using xml::TTipoCampo;

// Walks the element list of NFeCampos.h and reads what the document holds, with the engine's
// search rules (TLeitor) applied to views of the one document text: a group is the view between
// its first start tag and its first end tag inside the group above, a field the first one of its
// name inside the group being visited. Nothing is copied but the values read.
class Leitor {
public:
    static constexpr bool kEscreve = false;

    explicit Leitor(std::string_view grupo) : m_grupo(grupo) {}

    template <class T> void campo(TTipoCampo tipo, const char*, const char* tag, int, int, int, T& valor, const char*) {
        const std::string_view bruto = xml::TLeitor::conteudoDe(m_grupo, tag);
        if constexpr (std::is_same_v<T, std::string>) {
            valor = bruto.empty() ? std::string() : xml::reverterFiltroTextoXML(bruto);
        } else {
            if (bruto.empty()) return; // absent: the default stays
            if constexpr (std::is_same_v<T, int>) {
                valor = base::parseInteger(xml::somenteNumeros(bruto)).value_or(0);
            } else if constexpr (std::is_same_v<T, base::Money>) {
                valor = base::Money::fromDoubleOrZero(xml::lerNumeroDecimal(bruto).value_or(0.0));
            } else if constexpr (std::is_same_v<T, double>) {
                valor = xml::lerNumeroDecimal(bruto).value_or(0.0);
            } else {
                valor = std::get<base::DateTime>(xml::TLeitor::campoDe(m_grupo, tipo, tag).variante());
            }
        }
    }

    void dataHora(const char*, const char* tag, int, base::DateTime& valor, const char*) {
        valor = std::get<base::DateTime>(xml::TLeitor::campoDe(m_grupo, TTipoCampo::tcDatHor, tag).variante());
    }

    template <class E, class ParaTexto, class ParaMembro>
    void codigo(const char*, const char* tag, int, int, int, E& valor, ParaTexto, ParaMembro paraMembro, const char*) {
        const std::string_view texto = xml::TLeitor::conteudoDe(m_grupo, tag);
        if (!texto.empty()) valor = paraMembro(texto, nullptr);
    }

    void cnpjCpf(const char*, const char*, std::string& valor, bool) {
        std::string_view numero = xml::TLeitor::conteudoDe(m_grupo, "CNPJ");
        if (numero.empty()) numero = xml::TLeitor::conteudoDe(m_grupo, "CPF");
        valor = xml::reverterFiltroTextoXML(numero);
    }

    template <class F> void grupo(const char* tag, const char*, bool, F&& corpo) {
        const std::string_view achado = xml::TLeitor::extrairGrupo(m_grupo, tag);
        if (achado.empty()) return;
        const std::string_view acima = m_grupo;
        m_grupo = achado;
        corpo();
        m_grupo = acima;
    }

    // The items of a list, walked once over the group above: each item starts at the first
    // "<tag>" or "<tag " after the end of the previous one and ends at its first "</tag>".
    template <class T, class F> void lista(const char* tag, const char*, std::vector<T>& itens, F&& corpo) {
        const std::string_view acima = m_grupo;
        const std::string fecha = std::string("</") + tag + ">";
        std::size_t pos = 0;
        for (;;) {
            const std::string_view item = xml::TLeitor::extrairGrupo(acima.substr(pos), tag);
            if (item.empty()) break;
            const std::size_t inicio = static_cast<std::size_t>(item.data() - acima.data());
            pos = inicio + item.size();
            if (!item.ends_with(fecha)) break; // a start without its end: the rest is not a list item
            T& novo = itens.emplace_back();
            m_grupo = item;
            if constexpr (requires { novo.nItem; }) {
                novo.nItem = base::parseInteger(base::trim(xml::TLeitor::atributoDe(item, "nItem"))).value_or(0);
            }
            if constexpr (requires { novo.xCampo; }) novo.xCampo = xml::TLeitor::atributoDe(item, "xCampo");
            corpo(novo);
        }
        m_grupo = acima;
    }

private:
    std::string_view m_grupo;
};

} // namespace

bool TNFeR::lerXml(std::string_view documento) {
    const std::string_view infNFe = xml::TLeitor::extrairGrupo(documento, "infNFe");
    if (infNFe.empty()) return false;
    // The attributes of the start tag only, not of the groups inside.
    const std::string_view inicio = infNFe.substr(0, infNFe.find('>') + 1);
    m_nfe.infNFe.ID = xml::TLeitor::atributoDe(inicio, "Id");
    if (const auto v = xml::lerNumeroDecimal(xml::TLeitor::atributoDe(inicio, "versao")))
        m_nfe.infNFe.versao = Money::fromDoubleOrZero(*v);

    campos::Regras regras;
    regras.versao = m_nfe.infNFe.versao;
    Leitor leitor(infNFe);
    campos::infNFe(leitor, m_nfe, regras);

    const std::size_t fimInfNFe = static_cast<std::size_t>(infNFe.data() - documento.data()) + infNFe.size();
    xml::TLeitor l;
    l.setArquivo(std::string(documento.substr(fimInfNFe)));

    if (!l.rExtrai(1, "infNFeSupl").empty()) {
        m_nfe.infNFeSupl.qrCode = l.rCampoStr("qrCode");
        m_nfe.infNFeSupl.urlChave = l.rCampoStr("urlChave");
    }
    // The document's own signature, not one of an event or a protocol that may follow it.
    const std::size_t fimNFe = documento.find("</NFe>", fimInfNFe);
    const std::string_view nfe = fimNFe == std::string_view::npos ? documento : documento.substr(0, fimNFe);
    if (const std::size_t s = nfe.find("<Signature", fimInfNFe); s != std::string_view::npos) {
        l.setGrupo(std::string(nfe.substr(s)));
        m_nfe.signature.URI = l.rAtributo("URI");
        m_nfe.signature.DigestValue = l.rCampoStr("DigestValue");
        m_nfe.signature.SignatureValue = l.rCampoStr("SignatureValue");
        m_nfe.signature.X509Certificate = l.rCampoStr("X509Certificate");
    }

    if (const std::string_view prot =
            xml::TLeitor::extrairGrupo(xml::TLeitor::extrairGrupo(documento, "protNFe"), "infProt");
        !prot.empty()) {
        Leitor leitorProt(prot);
        campos::protNFe(leitorProt, m_nfe.procNFe, regras);
    }

    const std::size_t inicioEvento = documento.find("<retEvento", fimInfNFe);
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
