#include "Apoio.h"

#include "nfe/Assinador.h"
#include "nfe/Textos.h"

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

const Certificado& certificado() {
    static const Certificado c = Certificado::carregarPfx(certificados().aes(), kSenha).value();
    return c;
}

// The unsigned text of a test document as the writer makes it.
std::string documento(int modelo, bool acentos = false) {
    TNFeComponent c;
    c.Configuracoes.RetirarAcentos = !acentos;
    NotaFiscal& n = c.NotasFiscais.Add();
    if (modelo == 65) {
        preencherNFCe(n.NFe);
    } else {
        preencherNFe(n.NFe);
    }
    if (acentos) {
        n.NFe.Det[0].Prod.xProd = "Pão de queijo \"mineiro\" & cia <especial> d'água";
        n.NFe.InfAdic.infCpl = "Operação com acentuação: ç ã é ü; aspas ' e \" e & e <";
    }
    return n.GerarXML();
}

std::string entre(const std::string& texto, const std::string& de, const std::string& ate) {
    const auto i = texto.find(de);
    const auto f = texto.find(ate, i);
    return i == std::string::npos || f == std::string::npos ? std::string() : texto.substr(i, f + ate.size() - i);
}

} // namespace

TEST(Assinatura, AssinadoConfereAquiENoXmlsec1) {
    for (const int modelo : {55, 65}) {
        for (const bool acentos : {false, true}) {
            SCOPED_TRACE(std::to_string(modelo) + (acentos ? " com acentos" : ""));
            const std::string xml = documento(modelo, acentos);
            auto assinado = assinarXml(xml, "infNFe", certificado());
            ASSERT_TRUE(assinado) << assinado.error();
            // The signature is the last child of NFe; infNFe is untouched.
            EXPECT_TRUE(assinado->ends_with("</Signature></NFe>"));
            EXPECT_EQ(entre(*assinado, "<infNFe", "</infNFe>"), entre(xml, "<infNFe", "</infNFe>"));
            EXPECT_EQ(assinado->find('\n'), std::string::npos);
            if (acentos) {
                EXPECT_NE(assinado->find("Pão de queijo &quot;mineiro&quot; &amp; cia &lt;especial"),
                          std::string::npos);
            }

            auto nossas = verificarAssinaturas(*assinado);
            ASSERT_TRUE(nossas) << nossas.error();
            ASSERT_EQ(nossas->size(), 1u);
            EXPECT_EQ((*nossas)[0].elemento, "infNFe");
            const Saida xmlsec = verificarComXmlsec(*assinado);
            EXPECT_EQ(xmlsec.status, 0) << xmlsec.texto;
            const Saida xmllint = validarComXmllint(*assinado);
            EXPECT_EQ(xmllint.status, 0) << xmllint.texto;
        }
    }
}

TEST(Assinatura, UmByteAlteradoNoInfNFeFalha) {
    const std::string assinado = assinarXml(documento(55), "infNFe", certificado()).value();
    struct Alteracao {
        std::string de, para;
    };
    for (const Alteracao& a : {Alteracao{"<vProd>100.00</vProd>", "<vProd>100.01</vProd>"},
                               Alteracao{"<xNome>CLIENTE", "<xNome>CLIENTF"}, Alteracao{"<nNF>1234<", "<nNF>1235<"}}) {
        SCOPED_TRACE(a.para);
        std::string alterado = assinado;
        alterado.replace(alterado.find(a.de), a.de.size(), a.para);
        auto nossas = verificarAssinaturas(alterado);
        ASSERT_FALSE(nossas);
        EXPECT_NE(nossas.error().find("infNFe"), std::string::npos) << nossas.error();
        EXPECT_NE(nossas.error().find(textos::kResumoNaoConfere), std::string::npos) << nossas.error();
        EXPECT_NE(verificarComXmlsec(alterado).status, 0);
    }
    // A changed SignatureValue is caught as such.
    std::string valor = assinado;
    const auto p = valor.find("<SignatureValue>") + 20;
    valor[p] = valor[p] == 'A' ? 'B' : 'A';
    auto r = verificarAssinaturas(valor);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(textos::kValorAssinaturaNaoConfere), std::string::npos) << r.error();
}

TEST(Assinatura, AssinarDuasVezesTrocaAAssinaturaEMantemOsBytes) {
    const std::string xml = documento(65);
    const std::string uma = assinarXml(xml, "infNFe", certificado()).value();
    const std::string duas = assinarXml(uma, "infNFe", certificado()).value();
    EXPECT_EQ(uma, duas); // RSA PKCS #1 v1.5 is deterministic: same document, same signature
    std::size_t n = 0;
    for (auto p = duas.find("<Signature "); p != std::string::npos; p = duas.find("<Signature ", p + 1))
        ++n;
    EXPECT_EQ(n, 1u);
    // With another key the old signature is replaced, not kept beside the new one.
    const Certificado outro = Certificado::carregarPfx(certificados().soCampo(), kSenha).value();
    const std::string trocada = assinarXml(uma, "infNFe", outro).value();
    EXPECT_EQ(trocada.find("<Signature "), trocada.rfind("<Signature "));
    EXPECT_TRUE(verificarAssinaturas(trocada));
}

TEST(Assinatura, FormaCanonicaDoElementoLidoNaoDoTexto) {
    // Indentation, an XML declaration, attributes in another order and single quotes: the digest
    // is computed on the parsed element, so the signature holds for anyone who parses the bytes.
    std::string xml = documento(55);
    std::string bonito = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '<' && i > 0 && xml[i + 1] != '/' && xml[i - 1] == '>') bonito += "\n  ";
        bonito += xml[i];
    }
    const auto p = bonito.find("versao=\"4.00\" Id=\"");
    bonito.replace(p, 13, "versao='4.00'");
    auto assinado = assinarXml(bonito, "infNFe", certificado());
    ASSERT_TRUE(assinado) << assinado.error();
    EXPECT_TRUE(assinado->starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_TRUE(verificarAssinaturas(*assinado));
    EXPECT_EQ(verificarComXmlsec(*assinado).status, 0);
    // Without a declaration in, none out.
    EXPECT_FALSE(assinarXml(xml, "infNFe", certificado())->starts_with("<?xml"));
}

TEST(Assinatura, ComentariosECdataNaoEnganamAEmenda) {
    // Text that looks like the parent's end tag, inside a comment, a CDATA section and an
    // attribute value, must not be taken for it when the signature is put into the bytes.
    std::string xml = documento(65);
    xml.replace(xml.find("<infAdic>"), 9, "<!-- </NFe> --><infAdic>");
    xml.replace(xml.find("<infCpl>Venda: 123"), 18, "<infCpl><![CDATA[ </NFe> <Signature> ]]>Venda: 123");
    xml.replace(xml.find("</infNFe>"), 9,
                "</infNFe><infNFeSupl><qrCode>https://x.test/?p=a</qrCode><urlChave>"
                "https://x.test/consulta</urlChave></infNFeSupl><!-- <Signature/> -->");
    auto assinado = assinarXml(xml, "infNFe", certificado());
    ASSERT_TRUE(assinado) << assinado.error();
    EXPECT_TRUE(assinado->ends_with("--><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                                    assinado->substr(assinado->find("<SignedInfo>"))));
    EXPECT_TRUE(verificarAssinaturas(*assinado));
    EXPECT_EQ(verificarComXmlsec(*assinado).status, 0);
    // A DOCTYPE is not something an NF-e carries: refused rather than guessed at.
    EXPECT_FALSE(assinarXml("<!DOCTYPE NFe>" + xml, "infNFe", certificado()));
}

TEST(Assinatura, EventoDeCancelamento) {
    const std::string chave = "35261212345678000195650010000000421420000009";
    const std::string um = assinarXml(envEventoCancelamento(chave), "infEvento", certificado()).value();
    EXPECT_NE(um.find("</infEvento><Signature"), std::string::npos);
    EXPECT_TRUE(um.ends_with("</Signature></evento></envEvento>"));
    EXPECT_EQ(verificarComXmlsec(um).status, 0) << verificarComXmlsec(um).texto;
    EXPECT_EQ(validarComXmllint(um, "envEventoCancNFe_v1.00.xsd", "Evento_Canc_v1.01").status, 0)
        << validarComXmllint(um, "envEventoCancNFe_v1.00.xsd", "Evento_Canc_v1.01").texto;

    const std::string dois = assinarXml(envEventoCancelamento(chave, 2), "infEvento", certificado()).value();
    auto verificadas = verificarAssinaturas(dois);
    ASSERT_TRUE(verificadas) << verificadas.error();
    ASSERT_EQ(verificadas->size(), 2u);
    EXPECT_EQ((*verificadas)[1].id, "ID110111" + chave + "02");
    // Both signatures hold for xmlsec1 too, and a change to the second event alone is caught:
    // each signature is checked, not only the first.
    EXPECT_EQ(test::contarAssinaturas(dois), 2);
    EXPECT_EQ(verificarComXmlsec(dois).status, 0) << verificarComXmlsec(dois).texto;
    std::string segundoAlterado = dois;
    const auto segundo = segundoAlterado.find("<nSeqEvento>2</nSeqEvento>");
    ASSERT_NE(segundo, std::string::npos);
    const auto justificativa = segundoAlterado.find("digitacao", segundo);
    segundoAlterado.replace(justificativa, 9, "digitaçao");
    EXPECT_FALSE(verificarAssinaturas(segundoAlterado));
    EXPECT_NE(verificarComXmlsec(segundoAlterado).status, 0) << verificarComXmlsec(segundoAlterado).texto;
}

TEST(Assinatura, Falhas) {
    EXPECT_TRUE(assinarXml("<NFe><infNFe", "infNFe", certificado()).error().starts_with(textos::kXmlMalFormado));
    EXPECT_TRUE(assinarXml("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", "infNFe", certificado())
                    .error()
                    .starts_with(textos::kElementoNaoEncontrado));
    // An element outside the NF-e namespace is not a document to sign.
    EXPECT_FALSE(assinarXml("<NFe><infNFe Id=\"NFe1\"/></NFe>", "infNFe", certificado()));
    EXPECT_EQ(verificarAssinaturas(documento(65)).error(), textos::kSemAssinatura);
    // A signature whose reference points nowhere.
    std::string assinado = assinarXml(documento(65), "infNFe", certificado()).value();
    assinado.replace(assinado.find("URI=\"#NFe"), 9, "URI=\"#XXX");
    auto r = verificarAssinaturas(assinado);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(textos::kReferenciaNaoEncontrada), std::string::npos) << r.error();
}
