#include "xml/Signature.h"

#include "xml/TextoXML.h"

namespace quillet::xml {

void TSignature::clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

// Only the four values are copied; this object keeps its own writer, so gerarXML must run again
// before gerador() reflects them.
void TSignature::assign(const TSignature& outra) {
    URI = outra.URI;
    DigestValue = outra.DigestValue;
    SignatureValue = outra.SignatureValue;
    X509Certificate = outra.X509Certificate;
}

bool TSignature::gerarXML(bool identarXML, int tamanhoIdentacao, int nivelIdentacao) {
    m_gerador.limpar();
    auto& o = m_gerador.opcoes();
    o.tagVaziaNoFormatoResumido = false;
    o.identarXML = identarXML;
    o.tamanhoIdentacao = tamanhoIdentacao;
    o.nivelIdentacao = nivelIdentacao;

    constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    auto g = [this](std::string_view tag, std::string_view id) { m_gerador.wGrupo(tag, id); };
    auto vazio = [this](std::string_view tag, std::string_view id) {
        m_gerador.wGrupo(std::string(tag) + " /", id, false);
    };

    g("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"", "XS01");
    g("SignedInfo", "XS02");
    vazio(std::string("CanonicalizationMethod Algorithm=\"").append(kC14N) + "\"", "XS03");
    vazio("SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"", "XS05");
    g("Reference URI=\"" + escaparAtributo(URI) + "\"", "XS07");
    g("Transforms", "XS10");
    vazio("Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"", "XS11");
    vazio(std::string("Transform Algorithm=\"").append(kC14N) + "\"", "XS13");
    g("/Transforms", "");
    vazio("DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"", "XS15");
    m_gerador.wCampo(TTipoCampo::tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
    g("/Reference", "");
    g("/SignedInfo", "");
    m_gerador.wCampo(TTipoCampo::tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
    g("KeyInfo", "XS19");
    g("X509Data", "XS20");
    m_gerador.wCampo(TTipoCampo::tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate",
                     false);
    g("/X509Data", "");
    g("/KeyInfo", "");
    g("/Signature", "");
    return m_gerador.listaDeAlertas().empty();
}

} // namespace quillet::xml
