#include "Apoio.h"

#include "nfe/NFeR.h"
#include "nfe/NFeW.h"

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

std::string dado(const char* nome) {
    return test::readFile(std::string(QUILLET_TEST_DATA) + "/nfe/" + nome);
}

std::string escrever(TNFe& nfe) {
    TNFeW w(nfe, {});
    (void)w.gerarXml();
    return w.gerador().arquivoFormatoXML();
}

} // namespace

TEST(NFeR, LeOQueOEscritorEscreve) {
    for (const int modelo : {55, 65}) {
        SCOPED_TRACE(modelo);
        TNFe original;
        if (modelo == 55) {
            preencherNFe(original, 4);
            original.Det[1].Prod.arma.push_back({1, "SER123", "CANO9", "Pistola calibre .380"});
            original.Det[2].Imposto.ICMSUFDest = {Money::fromRaw(1000000),
                                                  {},
                                                  {},
                                                  Money::fromRaw(180000),
                                                  Money::fromRaw(120000),
                                                  Money::fromRaw(1000000),
                                                  {},
                                                  Money::fromRaw(60000),
                                                  {}};
            original.Ide.NFref.push_back({});
            original.Ide.NFref[0].RefECF = {"2C", 1, 123456};
            original.Cobr.Fat = {"001", Money::fromRaw(3000000), {}, Money::fromRaw(3000000)};
            original.Cobr.Dup.push_back(
                {"001", base::DateTime::fromDate(2027, 1, 15).value(), Money::fromRaw(3000000)});
            original.InfAdic.obsCont.push_back({"Vendedor", "Maria"});
        } else {
            preencherNFCe(original, 3);
            original.Dest.CNPJCPF = "12345678909";
            original.Det[0].Imposto.ICMS.CSOSN = xml::TCSOSNIcms::csosn900;
            original.Det[0].Imposto.ICMS.vBC = Money::fromRaw(70000);
            original.Det[0].Imposto.ICMS.pICMS = Money::fromRaw(180000);
            original.Det[0].Imposto.ICMS.vICMS = Money::fromRaw(12600);
        }
        original.infNFe.ID = modelo == 55 ? "NFe35261212345678000195550010000012341000000010"
                                          : "NFe35261212345678000195650010000000421420000009";
        const std::string xml = escrever(original);
        TNFe lido;
        ASSERT_TRUE(TNFeR(lido).lerXml(xml));
        // What was read writes back to the same text: every field went through.
        EXPECT_EQ(escrever(lido), xml);
        EXPECT_EQ(lido.Det.size(), original.Det.size());
        EXPECT_EQ(lido.Det.back().nItem, static_cast<int>(original.Det.size()));
        EXPECT_EQ(lido.Ide.dhEmi, original.Ide.dhEmi);
    }
}

TEST(NFeR, NfeProcAutorizadoDeReferencia) {
    TNFeComponent c;
    ASSERT_TRUE(c.NotasFiscais.LoadFromString(dado("nfeProc-55-PR-hom-2017.xml")).value());
    ASSERT_EQ(c.NotasFiscais.Count(), 1u);
    const TNFe& n = c.NotasFiscais.Items(0).NFe;
    EXPECT_EQ(n.infNFe.ID, "NFe41170706117473000150550010000463202612756525");
    EXPECT_EQ(n.Ide.nNF, 46320);
    EXPECT_EQ(n.Emit.CNPJCPF, "06117473000150");
    EXPECT_EQ(n.Emit.EnderEmit.nro, "01500");
    EXPECT_FALSE(n.Det.empty());
    EXPECT_EQ(n.procNFe.nProt, "141170000487910");
    EXPECT_EQ(n.procNFe.chNFe, "41170706117473000150550010000463202612756525");
    EXPECT_EQ(n.procNFe.cStat, 100);
    EXPECT_FALSE(n.signature.DigestValue.empty());
    // Kept exactly as read.
    EXPECT_EQ(c.NotasFiscais.Items(0).XMLOriginal,
              dado("nfeProc-55-PR-hom-2017.xml").substr(0, c.NotasFiscais.Items(0).XMLOriginal.size()));
    EXPECT_EQ(c.NotasFiscais.Items(0).XMLAssinado, c.NotasFiscais.Items(0).XMLOriginal);
}

TEST(NFeR, VariosDocumentosProtocoloDe17DigitosEEventoAnexado) {
    TNFe a;
    preencherNFCe(a);
    a.infNFe.ID = "NFe35261212345678000195650010000000421420000009";
    a.procNFe = {1,
                 "SP_NFCE_PL_010",
                 "35261212345678000195650010000000421420000009",
                 base::DateTime::fromParts({2026, 12, 15, 10, 15, 30, 0}).value(),
                 "13526000000012345",
                 "",
                 100,
                 "Autorizado o uso da NF-e",
                 0,
                 ""};
    std::string proc = escrever(a);
    // Some emitters append the cancellation answer inside nfeProc.
    const std::string retEvento =
        "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><verAplic>SP_EVENTOS</verAplic><cOrgao>35</cOrgao>"
        "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>"
        "35261212345678000195650010000000421420000009</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento"
        "</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-15T11:00:00-03:00</dhRegEvento><nProt>"
        "13526000000099999</nProt></infEvento></retEvento>";
    proc.insert(proc.rfind("</nfeProc>"), retEvento);
    TNFe b;
    preencherNFe(b);
    b.infNFe.ID = "NFe35261212345678000195550010000012341000000010";
    const std::string texto = "<?xml version=\"1.0\"?>\r\n" + proc + "\r\n\r\n" + escrever(b) + "\n";

    TNFeComponent c;
    test::TempDir pasta;
    test::writeFile(pasta / "dois.xml", texto);
    ASSERT_TRUE(c.NotasFiscais.LoadFromFile(pasta / "dois.xml").value());
    ASSERT_EQ(c.NotasFiscais.Count(), 2u);
    const TNFe& lidoA = c.NotasFiscais.Items(0).NFe;
    EXPECT_EQ(lidoA.procNFe.nProt, "13526000000012345");
    EXPECT_EQ(lidoA.retEvento.cStat, 135);
    EXPECT_EQ(lidoA.retEvento.tpEvento, "110111");
    EXPECT_EQ(lidoA.retEvento.nProt, "13526000000099999");
    EXPECT_EQ(lidoA.retEvento.XML, retEvento);
    EXPECT_EQ(c.NotasFiscais.Items(0).XMLOriginal, "<?xml version=\"1.0\"?>\r\n" + proc);
    EXPECT_EQ(c.NotasFiscais.Items(1).NFe.Ide.modelo, 55);
    EXPECT_TRUE(c.NotasFiscais.Items(1).NFe.procNFe.nProt.empty());
    EXPECT_EQ(c.NotasFiscais.Items(1).NomeArq, (pasta / "dois.xml").string());

    // A second file is appended; the first document stays at position 0.
    ASSERT_TRUE(c.NotasFiscais.LoadFromString(dado("nfeProc-55-PR-hom-2017.xml")).value());
    EXPECT_EQ(c.NotasFiscais.Count(), 3u);
    EXPECT_EQ(c.NotasFiscais.Items(0).NFe.infNFe.ID, a.infNFe.ID);

    // A file whose last document cannot be read adds nothing, not the documents before it.
    std::string ruim = escrever(b);
    const auto dh = ruim.find("<dhEmi>") + 7;
    ruim.replace(dh, ruim.find("</dhEmi>") - dh, "ontem");
    test::writeFile(pasta / "ruim.xml", proc + escrever(b) + ruim);
    const auto falhou = c.NotasFiscais.LoadFromFile(pasta / "ruim.xml");
    ASSERT_FALSE(falhou);
    EXPECT_NE(falhou.error().find("ontem"), std::string::npos) << falhou.error();
    EXPECT_EQ(c.NotasFiscais.Count(), 3u);
    EXPECT_EQ(c.NotasFiscais.Items(2).NomeArq, "");
    EXPECT_FALSE(c.NotasFiscais.LoadFromString(ruim));
    EXPECT_EQ(c.NotasFiscais.Count(), 3u);

    TNFeComponent vazio;
    EXPECT_FALSE(vazio.NotasFiscais.LoadFromString("<qualquer/>").value());
    EXPECT_FALSE(vazio.NotasFiscais.LoadFromFile(pasta / "nao-existe.xml"));
}
