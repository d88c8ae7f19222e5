// The canonical form written straight from the tree against libxml2's canonicaliser, element by
// element, on the documents the program signs and reads and on the constructs that make the
// canonical form differ from the bytes (escapes, attribute order, inherited namespaces, CDATA,
// comments) or send the subtree to libxml2 (DTD, entities, processing instructions, namespaces
// declared inside, attributes in a namespace).
#include "Apoio.h"

#include "base/FileIO.h"
#include "nfe/Assinador.h"
#include "nfe/detalhe/LibXml.h"

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

void elementos(xmlNode* no, std::vector<xmlNode*>& saida) {
    for (xmlNode* c = no; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        saida.push_back(c);
        elementos(c->children, saida);
    }
}

// Every element's canonical form, alone and, for a parent of a signature, without it (the
// enveloped-signature transform), compared with libxml2's; returns how many were compared.
int compararTodos(const std::string& xml) {
    detalhe::DocPtr doc = detalhe::lerDocumento(xml);
    EXPECT_TRUE(doc) << xml.substr(0, 200);
    if (!doc) return 0;
    std::vector<xmlNode*> todos;
    elementos(xmlDocGetRootElement(doc.get()), todos);
    int n = 0;
    for (xmlNode* e : todos) {
        SCOPED_TRACE(reinterpret_cast<const char*>(e->name));
        xmlNode* assinatura = detalhe::filho(e, "Signature", detalhe::kNsDsig);
        for (xmlNode* excluido : {static_cast<xmlNode*>(nullptr), assinatura}) {
            const std::string direto = detalhe::canonizar(doc.get(), e, excluido);
            const std::string libxml = detalhe::canonizarComLibXml(doc.get(), e, excluido);
            EXPECT_EQ(direto, libxml);
            ++n;
            if (!assinatura) break;
        }
    }
    return n;
}

const Certificado& certificado() {
    static const Certificado c = Certificado::carregarPfx(certificados().aes(), kSenha).value();
    return c;
}

} // namespace

TEST(Canonico, DocumentosAssinadosELidos) {
    std::vector<std::string> documentos;
    for (const int modelo : {55, 65}) {
        TNFeComponent c;
        c.Configuracoes.RetirarAcentos = false;
        NotaFiscal& n = c.NotasFiscais.Add();
        if (modelo == 65) {
            preencherNFCe(n.NFe);
        } else {
            preencherNFe(n.NFe);
        }
        n.NFe.Det[0].Prod.xProd = "Pão de queijo \"mineiro\" & cia <especial> d'água";
        n.NFe.InfAdic.infCpl = "Operação: ç ã é ü; aspas ' e \" e & e < e >";
        documentos.push_back(assinarXml(n.GerarXML(), "infNFe", certificado()).value());
    }
    documentos.push_back(
        assinarXml(envEventoCancelamento("35261212345678000195650010000000421420000009", 2), "infEvento", certificado())
            .value());
    for (const char* amostra : {"nfeProc-55-PR-hom-2017.xml", "retEnviNFe-65-RS-hom-2022.xml"})
        documentos.push_back(base::readFileBytes(std::string(QUILLET_TEST_DATA) + "/nfe/" + amostra));
    for (const std::string& d : documentos) {
        SCOPED_TRACE(d.substr(0, 120));
        EXPECT_GT(compararTodos(d), 10);
    }
}

TEST(Canonico, ConstrucoesQueMudamAFormaCanonica) {
    const char* casos[] = {
        // Escapes in text and attributes, attribute order, an empty element, CDATA, a comment.
        "<a xmlns=\"urn:x\" z=\"1\" b=\"&quot;&amp;&lt;&gt;'&#9;&#10;&#13;\" m=\"\"><b>x &amp; y &lt; z &gt; w&#13;"
        "\r\n</b><c/><d><![CDATA[<&>]]></d><!-- fora --><e>ção</e></a>",
        // Prefixed namespaces in scope at the apex, unused ones too; elements with a prefix.
        "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:z=\"urn:z\" xmlns=\"urn:nfe\">"
        "<z:q><p>1</p></z:q><s a=\"1\"/></r>",
        // No default namespace at all.
        "<r><s a=\"2\" b=\"1\">t</s></r>",
        // Into libxml2: a namespace declared inside, an empty default, attributes in a namespace,
        // xml:lang inherited, a processing instruction, an entity from a DTD (which libxml2 does
        // not canonicalise either: both give nothing, and nothing is signed).
        "<r xmlns=\"urn:a\"><s xmlns=\"urn:b\"><t/></s><u xmlns=\"\"><v/></u></r>",
        "<r xmlns:p=\"urn:p\"><s p:a=\"1\" b=\"2\"/></r>",
        "<r xml:lang=\"pt-BR\"><s><t>x</t></s></r>",
        "<r><s><?pi dados?></s></r>",
        "<!DOCTYPE r [<!ENTITY e \"valor\">]><r><s>&e;</s><t a=\"&e;\"/></r>",
    };
    for (const char* xml : casos) {
        SCOPED_TRACE(xml);
        EXPECT_GT(compararTodos(xml), 1);
    }
}
