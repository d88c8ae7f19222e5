#include "nfe/NFeW.h"

#include "nfe/Cnpj.h"
#include "nfe/FusoHorario.h"
#include "nfe/NFeCampos.h"
#include "xml/TextoXML.h"

#include <type_traits>

namespace quillet::nfe {
namespace {

using xml::kMsgConteudoInvalido;
using xml::TTipoCampo;

constexpr std::string_view kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// Walks the element list of NFeCampos.h and writes it through the engine.
class Escritor {
public:
    static constexpr bool kEscreve = true;

    explicit Escritor(xml::TGerador& g) : m_g(g) {}

    template <class T>
    void campo(TTipoCampo tipo, const char* id, const char* tag, int min, int max, int ocorrencias, T& valor,
               const char* descricao) {
        if constexpr (std::is_same_v<T, std::string>) {
            m_g.wCampo(tipo, id, tag, min, max, ocorrencias, xml::Valor(valor), descricao);
        } else if constexpr (std::is_same_v<T, int>) {
            m_g.wCampo(tipo, id, tag, min, max, ocorrencias, xml::Valor(static_cast<std::int64_t>(valor)), descricao);
        } else {
            m_g.wCampo(tipo, id, tag, min, max, ocorrencias, xml::Valor(valor), descricao);
        }
    }

    void dataHora(const char* id, const char* tag, int ocorrencias, DataHora& valor, const char* descricao) {
        if (ocorrencias < 0) return;
        m_g.wCampo(TTipoCampo::tcStr, id, tag, 25, 25, ocorrencias, xml::Valor(dataHoraComFuso(valor)), descricao);
    }

    template <class E, class ParaTexto, class ParaMembro>
    void codigo(const char* id, const char* tag, int min, int max, int ocorrencias, E& valor, ParaTexto paraTexto,
                ParaMembro, const char* descricao) {
        m_g.wCampo(TTipoCampo::tcStr, id, tag, min, max, ocorrencias, xml::Valor(paraTexto(valor)), descricao);
    }

    // CNPJ (alphanumeric allowed) or CPF by the number of characters: up to 11 digits is a CPF.
    void cnpjCpf(const char* idCnpj, const char* idCpf, std::string& valor, bool obrigatorio) {
        std::string doc = limparCnpjCpf(valor);
        const bool temLetra = doc.find_first_not_of("0123456789") != std::string::npos;
        const int ocorrencias = obrigatorio ? 1 : 0;
        if (!doc.empty() && doc.size() <= 11 && !temLetra) {
            doc.insert(0, 11 - doc.size(), '0');
            m_g.wCampo(TTipoCampo::tcStr, idCpf, "CPF", 11, 11, ocorrencias, xml::Valor(doc), "CPF");
            if (!validarCpf(doc)) m_g.wAlerta(idCpf, "CPF", "CPF", kMsgConteudoInvalido);
            return;
        }
        if (!doc.empty() && doc.size() < 14) doc.insert(0, 14 - doc.size(), '0');
        m_g.wCampo(TTipoCampo::tcStr, idCnpj, "CNPJ", 0, 14, ocorrencias, xml::Valor(doc), "CNPJ");
        if (!doc.empty() && !validarCnpj(doc)) m_g.wAlerta(idCnpj, "CNPJ", "CNPJ", kMsgConteudoInvalido);
    }

    template <class F> void grupo(const char* tag, const char* id, bool escrever, F&& corpo) {
        if (!escrever) return;
        m_g.wGrupo(tag, id);
        corpo();
        m_g.wGrupo(std::string("/") + tag);
    }

    template <class T, class F> void lista(const char* tag, const char* id, std::vector<T>& itens, F&& corpo) {
        for (T& item : itens) {
            std::string abre = tag;
            if constexpr (requires { item.nItem; }) abre += " nItem=\"" + std::to_string(item.nItem) + "\"";
            if constexpr (requires { item.xCampo; }) abre += " xCampo=\"" + xml::escaparAtributo(item.xCampo) + "\"";
            m_g.wGrupo(abre, id);
            corpo(item);
            m_g.wGrupo(std::string("/") + tag);
        }
    }

private:
    xml::TGerador& m_g;
};

} // namespace

bool TNFeW::gerarXml() {
    m_gerador.limpar();
    auto& o = m_gerador.opcoes();
    o.retirarAcentos = m_opcoes.RetirarAcentos;
    o.retirarEspacos = m_opcoes.RetirarEspacos;
    o.formatoAlerta = m_opcoes.FormatoAlerta;
    o.identarXML = false;
    m_gerador.setIgnorarTagNivel("|nfeProc|NFe xmlns|infNFe versao|obsCont|obsFisco|");

    campos::Regras regras;
    regras.modelo = m_nfe.Ide.modelo;
    regras.versao = m_nfe.infNFe.versao;
    regras.tpAmb = m_nfe.Ide.tpAmb;
    regras.forcarTag938 = m_opcoes.ForcarGerarTagRejeicao938;

    const std::string versao = m_nfe.infNFe.versao.toFixedString(2);
    const bool processada = !m_nfe.procNFe.nProt.empty();
    if (processada) m_gerador.wGrupo("nfeProc versao=\"" + versao + "\" xmlns=\"" + std::string(kNsNFe) + "\"");
    m_gerador.wGrupo("NFe xmlns=\"" + std::string(kNsNFe) + "\"");
    m_gerador.wGrupo("infNFe versao=\"" + versao + "\" Id=\"" + xml::escaparAtributo(m_nfe.infNFe.ID) + "\"", "A01");
    Escritor escritor(m_gerador);
    campos::infNFe(escritor, m_nfe, regras);
    m_gerador.wGrupo("/infNFe");

    if (!m_nfe.infNFeSupl.qrCode.empty()) {
        m_gerador.wGrupo("infNFeSupl", "ZX01");
        const std::string& qr = m_nfe.infNFeSupl.qrCode;
        if (qr.find("?p=") == std::string::npos) {
            m_gerador.wCampo(TTipoCampo::tcStr, "ZX02", "qrCode", 100, 600, 1, xml::Valor("<![CDATA[" + qr + "]]>"),
                             "Texto com o QR-Code impresso no DANFE NFC-e", false);
        } else {
            m_gerador.wCampo(TTipoCampo::tcStr, "ZX02", "qrCode", 100, 600, 1, xml::Valor(qr),
                             "Texto com o QR-Code impresso no DANFE NFC-e");
        }
        if (regras.desde(400)) {
            m_gerador.wCampo(TTipoCampo::tcStr, "ZX03", "urlChave", 21, 85, 1, xml::Valor(m_nfe.infNFeSupl.urlChave),
                             "Texto com a URL de consulta por chave de acesso");
        }
        m_gerador.wGrupo("/infNFeSupl");
    }

    const xml::TSignature& s = m_nfe.signature;
    if (!s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty()) {
        xml::TSignature bloco;
        bloco.assign(s);
        bloco.URI = "#" + m_nfe.infNFe.ID;
        (void)bloco.gerarXML();
        m_gerador.wTexto(bloco.gerador().arquivoFormatoXML());
    }
    m_gerador.wGrupo("/NFe");

    if (processada) {
        m_gerador.wGrupo("protNFe versao=\"" + versao + "\"", "PR01");
        m_gerador.wGrupo("infProt", "PR04");
        campos::protNFe(escritor, m_nfe.procNFe, regras);
        m_gerador.wGrupo("/infProt");
        m_gerador.wGrupo("/protNFe");
        m_gerador.wGrupo("/nfeProc");
    }
    return m_gerador.listaDeAlertas().empty();
}

} // namespace quillet::nfe
