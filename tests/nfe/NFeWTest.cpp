#include "Apoio.h"

#include "nfe/FusoHorario.h"
#include "nfe/NFeR.h"
#include "nfe/NFeW.h"
#include "support/Processo.h"

#include <cstdlib>
#include <ctime>
#include <optional>

using namespace quillet;
using namespace quillet::nfe;
using namespace quillet::nfe::teste;

namespace {

std::string escrever(TNFe& nfe, TNFeWOpcoes opcoes = {}) {
    TNFeW w(nfe, opcoes);
    (void)w.gerarXml();
    return w.gerador().arquivoFormatoXML();
}

TNFe nfce() {
    TNFe n;
    preencherNFCe(n);
    n.infNFe.ID = "NFe35261212345678000195650010000000421420000009";
    return n;
}

using test::FusoDoTeste;

} // namespace

TEST(NFeW, OrdemDosGruposEVazios) {
    TNFe n;
    preencherNFe(n);
    n.infNFe.ID = "NFe35261212345678000195550010000012341000000010";
    const std::string xml = escrever(n);
    std::size_t ultimo = 0;
    for (const char* grupo : {"<ide>", "<emit>", "<dest>", "<det nItem=\"1\">", "<det nItem=\"3\">", "<total>",
                              "<transp>", "<pag>", "<infAdic>", "<infRespTec>", "</infNFe>"}) {
        const std::size_t p = xml.find(grupo);
        ASSERT_NE(p, std::string::npos) << grupo;
        EXPECT_GT(p, ultimo) << grupo;
        ultimo = p;
    }
    EXPECT_TRUE(xml.starts_with("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe"));
    for (const char* ausente : {"<avulsa>", "<retirada>", "<entrega>", "<cobr>", "<infIntermed>", "<exporta>",
                                "<compra>", "<infNFeSupl>", "<Signature", "<nfeProc"}) {
        EXPECT_EQ(xml.find(ausente), std::string::npos) << ausente;
    }
    // The tax-reform groups are written because the issuer filled them, item and totals.
    EXPECT_NE(xml.find("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>100.00</vBC>"),
              std::string::npos);
    EXPECT_NE(xml.find("<IBSCBSTot><vBCIBSCBS>300.00</vBCIBSCBS>"), std::string::npos);
    // ...and not when it did not.
    for (auto& d : n.Det)
        d.Imposto.IBSCBS.CST.clear();
    const std::string sem = escrever(n);
    EXPECT_EQ(sem.find("IBSCBS"), std::string::npos);
    // The layout before 4.00 has no pag, infIntermed or infRespTec for model 55.
    n.infNFe.versao = Money::fromRaw(31000);
    n.infIntermed = {"11222333000181", "loja-1"};
    const std::string v310 = escrever(n);
    for (const char* ausente : {"<pag>", "<infIntermed>", "<infRespTec>"})
        EXPECT_EQ(v310.find(ausente), std::string::npos) << ausente;
    n.infNFe.versao = Money::fromRaw(40000);
    EXPECT_NE(escrever(n).find("<infIntermed><CNPJ>11222333000181</CNPJ><idCadIntTran>loja-1</idCadIntTran>"),
              std::string::npos);
}

TEST(NFeW, RegrasDoModelo65) {
    TNFe n = nfce();
    std::string xml = escrever(n);
    // No consumer document: no dest. Zero PIS and COFINS of CST 01: left out.
    EXPECT_EQ(xml.find("<dest>"), std::string::npos);
    EXPECT_EQ(xml.find("<PIS>"), std::string::npos);
    EXPECT_EQ(xml.find("<COFINS>"), std::string::npos);
    EXPECT_EQ(xml.find("<dhSaiEnt>"), std::string::npos);
    EXPECT_NE(xml.find("<detPag><tPag>03</tPag><vPag>5.00</vPag><card><tpIntegra>2</tpIntegra><tBand>99</tBand>"
                       "</card></detPag>"),
              std::string::npos);

    // A CPF brings dest, without enderDest while xLgr is empty; CST 99 keeps PIS.
    n.Dest.CNPJCPF = "123.456.789-09";
    n.Dest.xNome = "Consumidor";
    n.Det[0].Imposto.PIS.CST = xml::TCstPis::pis99;
    xml = escrever(n);
    EXPECT_NE(xml.find("<dest><CPF>12345678909</CPF><xNome>Consumidor</xNome><indIEDest>9</indIEDest></dest>"),
              std::string::npos);
    EXPECT_NE(xml.find("<PIS><PISOutr><CST>99</CST>"), std::string::npos);
    n.Dest.EnderDest.xLgr = "Rua A";
    n.Dest.EnderDest.nro = "1";
    n.Dest.EnderDest.xBairro = "Centro";
    n.Dest.EnderDest.cMun = 3550308;
    n.Dest.EnderDest.xMun = "Sao Paulo";
    n.Dest.EnderDest.UF = "SP";
    EXPECT_NE(escrever(n).find("<enderDest><xLgr>Rua A</xLgr>"), std::string::npos);

    // A foreign consumer: idEstrangeiro, even empty, when UF is EX.
    TNFe estrangeiro = nfce();
    estrangeiro.Dest.EnderDest.UF = "EX";
    EXPECT_NE(escrever(estrangeiro).find("<dest><idEstrangeiro/>"), std::string::npos);
}

TEST(NFeW, SubstitutoSegundoAConfiguracao) {
    TNFe n = nfce();
    n.Emit.CRT = 3;
    n.Det[0].Imposto.ICMS.CST = xml::TCSTIcms::cst60;
    n.Det[0].Imposto.ICMS.vBCSTRet = Money::fromRaw(100000);
    n.Det[0].Imposto.ICMS.pST = Money::fromRaw(180000);
    n.Det[0].Imposto.ICMS.vICMSSTRet = Money::fromRaw(18000);
    struct Caso {
        TForcarGeracaoTag regra;
        int tpAmb;
        bool escrito;
    };
    const Caso casos[] = {
        {TForcarGeracaoTag::fgtNunca, 1, false},
        {TForcarGeracaoTag::fgtSempre, 1, true},
        {TForcarGeracaoTag::fgtSomenteProducao, 1, true},
        {TForcarGeracaoTag::fgtSomenteProducao, 2, false},
        {TForcarGeracaoTag::fgtSomenteHomologacao, 2, true},
        {TForcarGeracaoTag::fgtSomenteHomologacao, 1, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.regra) * 10 + c.tpAmb);
        n.Ide.tpAmb = c.tpAmb;
        TNFeWOpcoes o;
        o.ForcarGerarTagRejeicao938 = c.regra;
        const std::string xml = escrever(n, o);
        EXPECT_EQ(xml.find("<vICMSSubstituto>0.00</vICMSSubstituto>") != std::string::npos, c.escrito);
        EXPECT_NE(xml.find("<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>10.00</vBCSTRet><pST>18.0000</pST>"),
                  std::string::npos);
    }
    // A value that is not zero is always written.
    n.Det[0].Imposto.ICMS.vICMSSubstituto = Money::fromRaw(5000);
    EXPECT_NE(escrever(n).find("<vICMSSubstituto>0.50</vICMSSubstituto>"), std::string::npos);
}

TEST(NFeW, QrCodeEmCdataSoSemInterrogacaoP) {
    TNFe n = nfce();
    n.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=3526&nVersao=100&tpAmb=2&cDest=&"
                          "dhEmi=323032362D31322D31355431303A31353A30302D30333A3030&vNF=14.00&vICMS=0.00";
    n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    std::string xml = escrever(n);
    EXPECT_NE(xml.find("</infNFe><infNFeSupl><qrCode><![CDATA[" + n.infNFeSupl.qrCode +
                       "]]></qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>"),
              std::string::npos);
    n.infNFeSupl.qrCode =
        "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000000421420000009|3|2";
    xml = escrever(n);
    EXPECT_NE(xml.find("<qrCode>" + n.infNFeSupl.qrCode + "</qrCode>"), std::string::npos);
    // Layout 3.10 has no urlChave.
    n.infNFe.versao = Money::fromRaw(31000);
    EXPECT_EQ(escrever(n).find("<urlChave>"), std::string::npos);
}

TEST(NFeW, FusoHorarioDoComputadorNoInstanteDaEmissao) {
    TNFe n = nfce();
    {
        FusoDoTeste fuso("BRT3"); // Brasília time, without daylight saving since 2019
        EXPECT_NE(escrever(n).find("<dhEmi>2026-12-15T10:15:00-03:00</dhEmi>"), std::string::npos);
    }
    {
        FusoDoTeste fuso("UTC0");
        EXPECT_NE(escrever(n).find("<dhEmi>2026-12-15T10:15:00+00:00</dhEmi>"), std::string::npos);
    }
    {
        FusoDoTeste fuso("IST-5:30"); // east of UTC, and not a whole hour
        EXPECT_EQ(fusoHorario(n.Ide.dhEmi), "+05:30");
    }
#ifndef _WIN32
    {
        // The offset of the instant written, not of the moment of writing: a date in the
        // daylight-saving period of 2018 keeps -02:00 today. (Only where the system keeps the
        // zones' history: Windows's C library applies today's rule to every year.)
        FusoDoTeste fuso("America/Sao_Paulo");
        EXPECT_EQ(fusoHorario(base::DateTime::fromParts({2018, 12, 1, 12, 0, 0, 0}).value()), "-02:00");
        EXPECT_EQ(fusoHorario(base::DateTime::fromParts({2018, 6, 1, 12, 0, 0, 0}).value()), "-03:00");
    }
#endif
}

// A date-time that carries its offset (the issuing state's, or the one a document was read with)
// is written with it whatever this computer's zone; read back, the offset stays, so a document of
// Manaus rewritten on a computer in UTC still says -04:00 (its QR code v1 and its reprint too).
TEST(NFeW, OFusoDoDocumentoValeSobreODoComputador) {
    TNFe n = nfce();
    n.Ide.dhEmi = DataHora(base::DateTime::fromParts({2026, 12, 15, 7, 28, 14, 0}).value(), -240);
    FusoDoTeste fuso("UTC0");
    const std::string xml = escrever(n);
    EXPECT_NE(xml.find("<dhEmi>2026-12-15T07:28:14-04:00</dhEmi>"), std::string::npos) << xml;

    TNFe lida;
    TNFeR(lida).lerXml(xml);
    EXPECT_EQ(lida.Ide.dhEmi.fuso, -240);
    EXPECT_EQ(dataHoraComFuso(lida.Ide.dhEmi), "2026-12-15T07:28:14-04:00");
    EXPECT_EQ(escrever(lida), xml);

    // The texts a document may hold.
    EXPECT_EQ(lerDataHoraComFuso("2026-12-15T07:28:14Z")->fuso, 0);
    EXPECT_EQ(lerDataHoraComFuso("2026-12-15T07:28:14.123-03:00")->fuso, -180);
    EXPECT_FALSE(lerDataHoraComFuso("2026-12-15T07:28:14").value().fuso);
    for (const char* ruim : {"2026-12-15T07:28:14-3:00", "2026-12-15T07:28:14+15:00", "2026-12-15", "ontem"})
        EXPECT_FALSE(lerDataHoraComFuso(ruim)) << ruim;
    // The instant it names, and the legal time of a state at an instant.
    const auto instante = instanteDe(lida.Ide.dhEmi);
    EXPECT_EQ(dataHoraComFuso(horaNaUf(instante, "SP")), "2026-12-15T08:28:14-03:00");
    EXPECT_EQ(dataHoraComFuso(horaNaUf(instante, "AC")), "2026-12-15T06:28:14-05:00");
    EXPECT_EQ(fusoDoCuf(13), -240);
    EXPECT_EQ(fusoDoCuf(35), -180);
}

TEST(NFeW, EscreverDuasVezesDaOMesmoTexto) {
    TNFe n;
    preencherNFe(n, 5);
    n.infNFe.ID = "NFe35261212345678000195550010000012341000000010";
    const std::string primeiro = escrever(n);
    EXPECT_EQ(escrever(n), primeiro);
}

TEST(NFeW, AlertasComOFormatoDaConfiguracao) {
    TNFe n = nfce();
    n.Emit.xNome.clear();
    n.Emit.CNPJCPF = "12345678000196";
    TNFeW w(n, {});
    EXPECT_FALSE(w.gerarXml());
    const auto& alertas = w.gerador().listaDeAlertas();
    ASSERT_EQ(alertas.size(), 2u);
    EXPECT_EQ(alertas[0], "TAG:<emit> ID:C02/CNPJ(CNPJ) - Conteúdo inválido.");
    EXPECT_EQ(alertas[1], "TAG:<emit> ID:C03/xNome(Razão social ou nome do emitente) - Nenhum valor informado.");
}
