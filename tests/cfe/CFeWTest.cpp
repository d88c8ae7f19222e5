#include "cfe/CFeW.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace quillet::cfe;
using namespace quillet::cfe::teste;
using namespace quillet;

namespace {

// Outcome of one run, copied out of the writer so that it can be used after the writer is gone. ok
// is what gerarXml returned; alerts explain why it was false.
struct Escrito {
    bool ok;
    std::string xml;
    std::vector<std::string> alertas;
};

// The option has to be set before gerarXml, which reads it while writing. The coupon is taken by
// non-const reference because the writer may update it, so a test that calls this twice on one
// model sees the effects of the first call.
Escrito escrever(TCFe& cfe, bool apenasTagsAplicacao, TTagAssinatura assinatura = TTagAssinatura::taSomenteSeAssinada) {
    TCFeW w(cfe);
    w.opcoes().GerarTagAssinatura = assinatura;
    const bool ok = w.gerarXml(apenasTagsAplicacao);
    return {ok, w.gerador().arquivoFormatoXML(), w.gerador().listaDeAlertas()};
}

bool contem(const std::string& s, const std::string& parte) {
    return s.find(parte) != std::string::npos;
}

std::string alertasComo(const std::vector<std::string>& alertas) {
    std::string s;
    for (const auto& a : alertas)
        s += a + "\n";
    return s;
}

} // namespace

TEST(CFeW, SaleDataHoldsOnlyWhatTheApplicationProvides) {
    TCFe cfe = vendaSimples();
    const Escrito e = escrever(cfe, true);
    EXPECT_TRUE(e.ok) << alertasComo(e.alertas);
    // Compared as a whole, because element order, padding and omissions all matter: till number 1
    // becomes 001, quantities get four decimals, prices two. Optional amounts that are zero are
    // left out, yet vCFeLei12741 is written as 0.00, and so is an empty dest.
    EXPECT_EQ(e.xml,
              "<CFe><infCFe versaoDadosEnt=\"0.07\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT</signAC>"
              "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>08723218000186</CNPJ><IE>111111111111</IE>"
              "<indRatISSQN>N</indRatISSQN></emit><dest></dest><det nItem=\"1\"><prod><cProd>001</cProd>"
              "<xProd>PAO DE QUEIJO</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
              "<vUnCom>3.50</vUnCom><indRegra>A</indRegra></prod><imposto><ICMS><ICMSSN102><Orig>0</Orig>"
              "<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS>"
              "</PISOutr></PIS><COFINS><COFINSOutr><CST>99</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS>"
              "</COFINSOutr></COFINS></imposto></det><total><vCFeLei12741>0.00</vCFeLei12741></total><pgto><MP>"
              "<cMP>01</cMP><vMP>7.00</vMP><cAdmC>999</cAdmC></MP></pgto><infAdic><infCpl>Volte sempre</infCpl>"
              "</infAdic></infCFe></CFe>");
    // The file name is the key followed by "-cfe.xml"; sale data has no key yet, so only the
    // suffix remains.
    EXPECT_EQ(TCFeW(cfe).obterNomeArquivo(), "-cfe.xml");
}

TEST(CFeW, NonZeroOptionalAmountsAppear) {
    TCFe cfe = vendaSimples();
    TProd& p = cfe.Det[0].Prod;
    p.vDesc = dinheiro(0.5);
    p.vOutro = dinheiro(0.25);
    p.cEAN = "7891234567895";
    // Three decimals go in and two come out: 1.234 is written as 1.23, ahead of the ICMS group.
    cfe.Det[0].Imposto.vItem12741 = dinheiro(1.234);
    const Escrito e = escrever(cfe, true);
    EXPECT_TRUE(contem(e.xml, "<cEAN>7891234567895</cEAN>"));
    EXPECT_TRUE(contem(e.xml, "<vDesc>0.50</vDesc><vOutro>0.25</vOutro>"));
    EXPECT_TRUE(contem(e.xml, "<imposto><vItem12741>1.23</vItem12741><ICMS>"));
}

TEST(CFeW, FuelUsesTruncationAndThreeDecimals) {
    TCFe cfe = vendaSimples();
    TProd& p = cfe.Det[0].Prod;
    p.EhCombustivel = true;
    // Fuel prices take three decimals, so 4.9995 is written as 5.000; other goods take two, so
    // 4.995 becomes 5.00. The text is rounded in both cases, although fuel is marked with T for
    // truncation.
    p.vUnCom = 4.9995;
    EXPECT_TRUE(contem(escrever(cfe, true).xml, "<vUnCom>5.000</vUnCom><indRegra>T</indRegra>"));
    // The writer stores the rule in the model as well, deriving it from EhCombustivel. A value the
    // caller puts in indRegra does not survive when it disagrees.
    EXPECT_EQ(p.indRegra, xml::TindRegra::irTruncamento);
    p.EhCombustivel = false;
    p.vUnCom = 4.995;
    EXPECT_TRUE(contem(escrever(cfe, true).xml, "<vUnCom>5.00</vUnCom><indRegra>A</indRegra>"));
    EXPECT_EQ(p.indRegra, xml::TindRegra::irArredondamento);
}

TEST(CFeW, MissingSignatureOfTheApplicationFailsWithItsAlert) {
    TCFe cfe = vendaSimples();
    cfe.ide.signAC.clear();
    const Escrito e = escrever(cfe, true);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(contem(e.xml, "<signAC/><numeroCaixa>001</numeroCaixa>"));
    ASSERT_EQ(e.alertas.size(), 1u);
    EXPECT_EQ(e.alertas[0],
              "TAG:<CFe><ide> ID:B12/signAC(Assinatura do Aplicativo Comercial) - Nenhum valor informado.");
}

TEST(CFeW, StateRegistrationIsCheckedOnItsDigits) {
    struct Caso {
        const char* ie;
        const char* escrito;
        // A null pointer means that the case must raise no alert.
        const char* alerta;
    };
    // Punctuation is dropped before checking, so "123.456.789" gives nine digits and passes.
    // Fifteen digits are too many but are written anyway. "ISENTO" contains no digit, so nothing
    // is left and it counts as missing.
    const Caso casos[] = {
        {"123.456.789", "<IE>123456789</IE>", nullptr},
        {"123456789012345", "<IE>123456789012345</IE>", "Tamanho maior que o máximo permitido [123456789012345]"},
        {"ISENTO", "<IE/>", "Nenhum valor informado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ie);
        TCFe cfe = vendaSimples();
        cfe.Emit.IE = c.ie;
        const Escrito e = escrever(cfe, true);
        EXPECT_TRUE(contem(e.xml, c.escrito)) << e.xml;
        if (c.alerta == nullptr) {
            EXPECT_TRUE(e.alertas.empty()) << alertasComo(e.alertas);
        } else {
            ASSERT_EQ(e.alertas.size(), 1u);
            EXPECT_TRUE(contem(e.alertas[0], std::string("ID:C12/IE(Inscrição Estadual) - ") + c.alerta));
        }
    }
}

TEST(CFeW, IcmsGroupFollowsTheIssuerRegime) {
    using enum xml::TCSTIcms;
    using enum xml::TCSOSNIcms;
    struct Caso {
        xml::TRegTrib regime;
        xml::TCSTIcms cst;
        xml::TCSOSNIcms csosn;
        bool completo;
        const char* icms;
    };
    const Caso casos[] = {
        {xml::TRegTrib::RTRegimeNormal, cst00, csosnVazio, false,
         "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"},
        {xml::TRegTrib::RTRegimeNormal, cst90, csosnVazio, true,
         "<ICMS><ICMS00><Orig>0</Orig><CST>90</CST><pICMS>18.00</pICMS><vICMS>0.63</vICMS></ICMS00></ICMS>"},
        {xml::TRegTrib::RTRegimeNormal, cst60, csosnVazio, false,
         "<ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>"},
        {xml::TRegTrib::RTRegimeNormal, cst10, csosn102, false, "<ICMS></ICMS>"},
        {xml::TRegTrib::RTSimplesNacional, cst00, csosn500, false,
         "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS>"},
        {xml::TRegTrib::RTSimplesNacional, cst00, csosn900, false,
         "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>18.00</pICMS></ICMSSN900></ICMS>"},
        {xml::TRegTrib::RTSimplesNacional, cst00, csosn101, false, "<ICMS></ICMS>"},
    };
    for (const auto& c : casos) {
        TCFe cfe = vendaSimples();
        cfe.Emit.cRegTrib = c.regime;
        TICMS& icms = cfe.Det[0].Imposto.ICMS;
        icms.CST = c.cst;
        icms.CSOSN = c.csosn;
        icms.pICMS = dinheiro(18);
        icms.vICMS = dinheiro(0.63);
        EXPECT_TRUE(contem(escrever(cfe, !c.completo).xml, c.icms)) << c.icms;
    }
}

TEST(CFeW, PisAndCofinsGroupsFollowTheirCodes) {
    using enum xml::TCstPis;
    struct Caso {
        xml::TCstPis cst;
        bool quantidade, valor;
        const char* pis;
    };
    const Caso casos[] = {
        {pis01, false, true, "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"},
        {pis03, true, false,
         "<PIS><PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISQtde></PIS>"},
        {pis07, true, true, "<PIS><PISNT><CST>07</CST></PISNT></PIS>"},
        {pis49, true, true, "<PIS><PISSN><CST>49</CST></PISSN></PIS>"},
        {pis50, false, true, "<PIS><PISOutr><CST>50</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISOutr></PIS>"},
        {pis99, true, false,
         "<PIS><PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr></PIS>"},
    };
    for (const auto& c : casos) {
        TCFe cfe = vendaSimples();
        TPIS& pis = cfe.Det[0].Imposto.PIS;
        pis.CST = c.cst;
        if (c.valor) pis.vBC = dinheiro(10), pis.pPIS = dinheiro(0.0165);
        if (c.quantidade) pis.qBCProd = dinheiro(2), pis.vAliqProd = dinheiro(0.5);
        const Escrito e = escrever(cfe, true);
        EXPECT_TRUE(contem(e.xml, c.pis)) << c.pis << "\n" << e.xml;
        EXPECT_TRUE(e.ok) << alertasComo(e.alertas);
    }

    TCFe cfe = vendaSimples();
    TCOFINS& cofins = cfe.Det[0].Imposto.COFINS;
    cofins.vBC = dinheiro(10);
    cofins.qBCProd = dinheiro(2);
    const Escrito e = escrever(cfe, false);
    EXPECT_TRUE(contem(e.xml, "<COFINSOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.0000</vAliqProd>"
                              "<vCOFINS>0.00</vCOFINS></COFINSOutr>"));
    EXPECT_TRUE(contem(alertasComo(e.alertas),
                       "ID:S06/COFINSOutr(Grupo PIS outras operações) - As TAG <vBC> e <pCOFINS> não podem ser "
                       "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."));
}

TEST(CFeW, SubstitutionGroupsOnlyWithAmounts) {
    TCFe cfe = vendaSimples();
    // This also rules out vPISST in the totals, since that name contains the text searched for.
    EXPECT_FALSE(contem(escrever(cfe, false).xml, "PISST"));
    TImposto& imp = cfe.Det[0].Imposto;
    imp.PISST.vBc = dinheiro(10);
    imp.PISST.pPis = dinheiro(0.0165);
    imp.PISST.vPIS = dinheiro(0.17);
    imp.COFINSST.qBCProd = dinheiro(3);
    imp.COFINSST.vAliqProd = dinheiro(0.1);
    // The full coupon includes vPIS because it is 0.17 but leaves out the COFINS amount, which is
    // zero. Sale data, checked last, omits vPIS despite its value.
    const std::string xml = escrever(cfe, false).xml;
    EXPECT_TRUE(contem(xml, "<PISST><vBC>10.00</vBC><pPIS>0.0165</pPIS><vPIS>0.17</vPIS></PISST>"));
    EXPECT_TRUE(contem(xml, "<COFINSST><qBCProd>3.0000</qBCProd><vAliqProd>0.1000</vAliqProd></COFINSST>"));
    EXPECT_TRUE(contem(escrever(cfe, true).xml, "<PISST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISST>"));
}

TEST(CFeW, ServiceItemsCarryIssqnInsteadOfIcms) {
    TCFe cfe = vendaSimples();
    TISSQN& iss = cfe.Det[0].Imposto.ISSQN;
    // The nature of operation alone is enough to suppress ICMS but not to produce an ISSQN group;
    // that appears once the amounts are given as well.
    iss.cNatOp = 1;
    EXPECT_TRUE(contem(escrever(cfe, true).xml, "<imposto><PIS>")); // neither ICMS nor ISSQN
    iss.vAliq = dinheiro(5);
    iss.vBC = dinheiro(7);
    iss.cMunFG = 3550308;
    iss.cListServ = "01.01";
    const Escrito e = escrever(cfe, true);
    // The base of 7 is missing because sale data leaves it to be computed. The rate is padded to
    // three whole digits, 005.00, and the nature code to two.
    EXPECT_TRUE(contem(e.xml, "<imposto><ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>005.00</vAliq>"
                              "<cMunFG>3550308</cMunFG><cListServ>01.01</cListServ><cNatOp>01</cNatOp>"
                              "<indIncFisc>2</indIncFisc></ISSQN><PIS>"))
        << e.xml;
    EXPECT_TRUE(e.ok) << alertasComo(e.alertas);

    // Only the last digit differs from the code accepted above. It is a check digit, so this is
    // enough to make the municipality invalid.
    iss.cMunFG = 3550307;
    TCFeW w(cfe);
    w.opcoes().ValidarListaServicos = true;
    // The model is changed after the writer was built and the alert still sees the new value: the
    // writer works on the caller's coupon, not on a copy.
    iss.cListServ = "03.01";
    // Both faults are reported in one run, so the writer does not stop at the first.
    EXPECT_FALSE(w.gerarXml(true));
    const std::string alertas = alertasComo(w.gerador().listaDeAlertas());
    EXPECT_TRUE(contem(alertas, "ID:U06/cMunFG(Código do Município FG) - Conteúdo inválido."));
    EXPECT_TRUE(contem(alertas, "ID:U07/cListServ(Lista Prestação de Serviços) - Conteúdo inválido."));
}

TEST(CFeW, FullCouponWritesTotalsTheMfeFills) {
    TCFe cfe = vendaSimples();
    cfe.infCFe.ID = "35200108723218000186599000040190000215133409";
    // One non-zero amount is enough to bring out the whole ISSQNtot group with its other fields as
    // 0.00. ICMSTot has no amount at all and is left out.
    cfe.Total.ISSQNtot.vPISST = dinheiro(2);
    cfe.Total.vCFe = dinheiro(7);
    const std::string xml = escrever(cfe, false).xml;
    // The prefix that reading removes is put back in front of the key, and versaoSB is padded to
    // six digits.
    EXPECT_TRUE(contem(xml, "<infCFe versao=\"0.00\" versaoDadosEnt=\"0.07\" versaoSB=\"000000\" "
                            "Id=\"CFe35200108723218000186599000040190000215133409\">"));
    EXPECT_FALSE(contem(xml, "<ICMSTot>"));
    EXPECT_TRUE(contem(xml, "<total><vCFe>7.00</vCFe><ISSQNtot><vBC>0.00</vBC><vISS>0.00</vISS><vPIS>0.00</vPIS>"
                            "<vCOFINS>0.00</vCOFINS><vPISST>2.00</vPISST><vCOFINSST>0.00</vCOFINSST></ISSQNtot>"));
    EXPECT_TRUE(contem(xml, "<vTroco>0.00</vTroco></pgto>"));
    // cRegTrib and the address element belong to the full coupon only; the sale data checked in
    // the first test has neither.
    EXPECT_TRUE(contem(xml, "<emit><CNPJ>08723218000186</CNPJ><enderEmit></enderEmit><IE>111111111111</IE>"
                            "<cRegTrib>1</cRegTrib><indRatISSQN>N</indRatISSQN>"));
    EXPECT_EQ(TCFeW(cfe).obterNomeArquivo(), "35200108723218000186599000040190000215133409-cfe.xml");
}

TEST(CFeW, LayoutDecidesCestAndWhereTheNotesGo) {
    TCFe cfe = vendaSimples();
    cfe.Det[0].Prod.CEST = "1234567";
    // Both lists are filled so that each layout has a wrong one to pick. Layout 0.07 writes the
    // list under infAdic, 0.08 the one at coupon level, and the other is silently ignored.
    cfe.InfAdic.obsFisco.push_back({"xCampo07", "nota 0.07"});
    cfe.obsFisco.push_back({"xCampo08", "nota 0.08"});

    std::string xml = escrever(cfe, false).xml;
    EXPECT_FALSE(contem(xml, "CEST"));
    EXPECT_TRUE(contem(xml, "<obsFisco xCampo=\"xCampo07\"><xTexto>nota 0.07</xTexto></obsFisco></infAdic></infCFe>"));
    EXPECT_FALSE(contem(xml, "xCampo08"));

    // Raw 800 is 0.08. The deciding field is versaoDadosEnt, as versao is left at zero throughout.
    cfe.infCFe.versaoDadosEnt = Money::fromRaw(800);
    xml = escrever(cfe, false).xml;
    EXPECT_TRUE(contem(xml, "<NCM>19059090</NCM><CEST>1234567</CEST>"));
    EXPECT_TRUE(contem(xml, "</infAdic><obsFisco xCampo=\"xCampo08\"><xTexto>nota 0.08</xTexto></obsFisco></infCFe>"));
    EXPECT_FALSE(contem(xml, "xCampo07"));

    xml = escrever(cfe, true).xml; // the notes are the tax authority's: never in the sale data
    EXPECT_FALSE(contem(xml, "obsFisco"));
}

TEST(CFeW, CountsAndNoteRulesRaiseAlertsButWriteEverything) {
    TCFe cfe = vendaSimples();
    for (int i = 2; i <= 501; ++i) {
        cfe.Det.push_back(cfe.Det[0]);
        cfe.Det.back().nItem = i;
    }
    for (int i = 0; i < 10; ++i)
        cfe.Pagto.Items.push_back(cfe.Pagto.Items[0]);
    cfe.InfAdic.obsFisco.assign(11, {"campo", "texto"});
    cfe.InfAdic.obsFisco[0].xCampo = "   ";
    cfe.InfAdic.obsFisco[1].xCampo = std::string(21, 'c');
    const Escrito e = escrever(cfe, false);
    const std::string alertas = alertasComo(e.alertas);
    EXPECT_TRUE(contem(e.xml, "<det nItem=\"501\">"));
    EXPECT_TRUE(contem(
        alertas, "ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 500."));
    EXPECT_TRUE(contem(alertas, "ID:WA02/MP(Grupo de informações sobre Pagamento do CFe) - Número de ocorrências maior "
                                "que o máximo permitido - Máximo 10."));
    EXPECT_TRUE(contem(alertas, "ID:Z03/obsFisco(Observações de interesse do fisco) - Número de ocorrências"));
    EXPECT_TRUE(contem(alertas, "ID:Z04/xCampo(Identificação do Campo) - Nenhum valor informado."));
    EXPECT_TRUE(contem(alertas, "ID:Z04/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."));
}

TEST(CFeW, DeliveryAddressOnlyWhenGivenAndChecked) {
    TCFe cfe = vendaSimples();
    EXPECT_FALSE(contem(escrever(cfe, true).xml, "entrega"));
    // A few filled fields bring in the whole group: the missing district and city appear as empty
    // elements, the number 7 is padded to 007, and the unknown state XX is written but reported.
    cfe.Entrega.xLgr = "RUA B";
    cfe.Entrega.nro = "7";
    cfe.Entrega.UF = "XX";
    const Escrito e = escrever(cfe, true);
    EXPECT_TRUE(contem(e.xml, "<entrega><xLgr>RUA B</xLgr><nro>007</nro><xBairro/><xMun/><UF>XX</UF></entrega>"));
    EXPECT_TRUE(contem(alertasComo(e.alertas), "ID:G07/UF(Sigla da UF) - Conteúdo inválido."));
}

TEST(CFeW, SignatureBlockFollowsTheOption) {
    TCFe cfe = vendaSimples();
    cfe.infCFe.ID = "35200108723218000186599000040190000215133409";
    EXPECT_FALSE(contem(escrever(cfe, true).xml, "Signature"));
    // With this option an unsigned coupon does get the block, placed after infCFe; the default
    // used in the line above leaves it out.
    EXPECT_TRUE(contem(escrever(cfe, true, TTagAssinatura::taSomenteParaNaoAssinada).xml, "</infCFe><Signature"));
    // With these three values filled in, the coupon counts as signed and the default option writes
    // the block.
    cfe.signature.DigestValue = "d";
    cfe.signature.SignatureValue = "s";
    cfe.signature.X509Certificate = "c";
    const std::string xml = escrever(cfe, false).xml;
    EXPECT_TRUE(contem(xml, "</infCFe><Signature xmlns="));
    EXPECT_TRUE(contem(xml, "<Reference URI=\"#CFe35200108723218000186599000040190000215133409\">"));
    EXPECT_TRUE(xml.ends_with("</X509Data></KeyInfo></Signature></CFe>"));
    // The reference is derived from the key and stored in the model during writing; the test never
    // sets it.
    EXPECT_EQ(cfe.signature.URI, "#CFe35200108723218000186599000040190000215133409");
    EXPECT_FALSE(contem(escrever(cfe, false, TTagAssinatura::taNunca).xml, "Signature"));
}

TEST(CFeW, AttributeValuesFromTheModelAreEscaped) {
    TCFe cfe = vendaSimples();
    cfe.Det[0].Prod.obsFiscoDet.push_back({"a\"><x>", "texto"});
    const std::string xml = escrever(cfe, true).xml;
    EXPECT_TRUE(
        contem(xml, "<obsFiscoDet xCampoDet=\"a&quot;&gt;&lt;x&gt;\"><xTextoDet>texto</xTextoDet></obsFiscoDet>"));
}

TEST(CFeW, IndentsWhenAsked) {
    TCFe cfe = vendaSimples();
    TCFeW w(cfe);
    // Must be set before gerarXml. Each level is then indented by three spaces, and lines end in
    // CR LF, including the last one.
    w.gerador().opcoes().identarXML = true;
    w.gerarXml(true);
    const std::string& xml = w.gerador().arquivoFormatoXML();
    EXPECT_TRUE(xml.starts_with("<CFe>\r\n   <infCFe versaoDadosEnt=\"0.07\">\r\n      <ide>\r\n         <CNPJ>"));
    EXPECT_TRUE(xml.ends_with("   </infCFe>\r\n</CFe>\r\n"));
}
