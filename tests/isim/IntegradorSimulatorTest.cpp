#include "ChaveAcesso.h"
#include "Simulador.h"

#include "base/TextHelpers.h"
#include "cfe/CFeCanc.h"
#include "xml/TextoXML.h"

#include <cstdio>
#include <tuple>

namespace quillet::sim {
namespace {

using namespace teste;

TEST_F(IntegradorSim, AuthorizesTheSaleWithTheDevicesDataTheKeyAndTheTotals) {
    const auto r = enviar("EnviarVenda1234.xml", pedidoVenda("1234", "42", dadosVenda()));
    const std::string xml = resposta(r);
    EXPECT_EQ(r.responseFile.parent_path(), m_dir / "Output");
    EXPECT_EQ(textoEm(xml, {"Identificador", "Valor"}), "1234");
    EXPECT_EQ(textoEm(xml, {"IntegradorResposta", "Codigo"}), "AP");
    EXPECT_EQ(textoEm(xml, {"Erro", "Valor"}), "");

    const std::string linha = retorno(r);
    // "000042|06000|0000|" is 6 + 5 + 4 digits and 3 bars, so the message starts at offset 18.
    EXPECT_EQ(linha.substr(18, 19), "Emitido com sucesso"); // where the till looks for it
    const auto f = campos(linha);
    // Stops the test here, because the fields below are read by index without a range check.
    ASSERT_EQ(f.size(), 12u) << linha;
    EXPECT_EQ(f[0], "000042");
    EXPECT_EQ(f[1], "06000");
    EXPECT_EQ(f[2], "0000");
    EXPECT_EQ(f[5], "Autorizado");

    const std::string documento = deBase64(f[6]);
    EXPECT_TRUE(documento.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>")) << documento.substr(0, 80);
    cfe::TCFe cupom;
    cupom.setXMLString(documento);
    const std::string& chave = cupom.infCFe.ID;
    ASSERT_TRUE(chaveValida(chave)) << chave;
    const auto dia = cupom.ide.dEmi().decode().value();
    char aamm[8], numero[8], cnf[8];
    std::snprintf(aamm, sizeof aamm, "%02d%02d", dia.year % 100, dia.month);
    std::snprintf(numero, sizeof numero, "%06d", cupom.ide.nCFe);
    std::snprintf(cnf, sizeof cnf, "%06d", cupom.ide.cNF);
    // The key is cut at fixed offsets: state 2, year and month 4, CNPJ 14, model 2, device serial
    // 9, coupon number 6, cNF 6 and one check digit, 44 in all.
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(2, 4), aamm);
    EXPECT_EQ(chave.substr(6, 14), "08723218000186"); // the issuer of the sale data
    EXPECT_EQ(chave.substr(20, 2), "59");
    EXPECT_EQ(chave.substr(22, 9), "900004019");
    // The fixture starts numbering at 41, so the first coupon of a test is 000041.
    EXPECT_EQ(chave.substr(31, 6), "000041");
    EXPECT_EQ(chave.substr(37, 6), cnf);
    EXPECT_EQ(chave.back() - '0', cupom.ide.cDV);
    EXPECT_EQ(cupom.ide.nCFe, 41);
    EXPECT_EQ(cupom.ide.modelo, 59);
    EXPECT_EQ(cupom.ide.tpAmb, xml::TTipoAmbiente::taHomologacao);
    EXPECT_EQ(cupom.ide.signAC, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    EXPECT_EQ(cupom.Emit.xNome, "MERCEARIA QUILLET DEMONSTRACAO LTDA");
    EXPECT_EQ(cupom.Emit.cRegTrib, xml::TRegTrib::RTSimplesNacional);
    EXPECT_FALSE(cupom.signature.SignatureValue.empty());

    // 2 × 3.50 = 7.00 and 3 × 1.99 − 0.50 = 5.47; the 1.00 off the subtotal splits 0.56 / 0.44.
    ASSERT_EQ(cupom.Det.size(), 2u);
    EXPECT_EQ(cupom.Det[0].Prod.vProd, reais(7.00));
    EXPECT_EQ(cupom.Det[1].Prod.vProd, reais(5.97));
    // Net of the item discount the lines are 7.00 and 5.47, together 12.47. 1.00 × 7.00 / 12.47
    // rounds to 0.56, which leaves 0.44 for the second.
    EXPECT_EQ(cupom.Det[0].Prod.vRatDesc, reais(0.56));
    EXPECT_EQ(cupom.Det[1].Prod.vRatDesc, reais(0.44));
    // vItem is net of both discounts: 7.00 − 0.56 = 6.44 and 5.97 − 0.50 − 0.44 = 5.03, which add
    // up to the 11.47 of vCFe.
    EXPECT_EQ(cupom.Det[0].Prod.vItem, reais(6.44));
    EXPECT_EQ(cupom.Det[1].Prod.vItem, reais(5.03));
    EXPECT_EQ(cupom.Total.ICMSTot.vProd, reais(12.97));
    // The item discount alone; the 1.00 off the subtotal shows in vCFe, 12.97 − 0.50 − 1.00.
    EXPECT_EQ(cupom.Total.ICMSTot.vDesc, reais(0.50));
    EXPECT_EQ(cupom.Total.vCFe, reais(11.47));
    EXPECT_EQ(cupom.Pagto.vTroco, reais(8.53));

    EXPECT_EQ(f[7], carimboDe(cupom.ide.dhEmi()));
    EXPECT_EQ(f[8], "CFe" + chave);
    EXPECT_EQ(f[9], "11.47");
    EXPECT_EQ(f[10], "12345678909");
    EXPECT_EQ(f[11], cupom.ide.assinaturaQRCODE);
    EXPECT_EQ(f[11].size(), 344u);
}

// The sale takes number 41 and its cancellation 42. The refused repeat uses up no number, so the
// next sale gets 43.
TEST_F(IntegradorSim, CancelsItsCouponOnceAndNumbersEveryDocument) {
    const cfe::TCFe cupom = vender("42");
    cfe::TCFeCanc pedido;
    cfe::cfe2CFeCanc(cupom, pedido);
    const std::string nome = "CancelaVenda" + cupom.infCFe.ID + ".xml";

    const auto r = enviar(nome, pedidoCancelamento("43", cupom.infCFe.ID, pedido.gerarXML(true)));
    const std::string linha = retorno(r);
    EXPECT_EQ(linha.substr(18, 27), "Cupom cancelado com sucesso");
    const auto f = campos(linha);
    ASSERT_EQ(f.size(), 12u) << linha;
    EXPECT_EQ(f[0], "000043");
    EXPECT_EQ(f[1], "07000");
    cfe::TCFeCanc canc;
    canc.setXMLString(deBase64(f[6]));
    // chCanc has the CFe prefix, while the ID of either document is the bare 44 digits.
    EXPECT_EQ(canc.infCFe.chCanc, "CFe" + cupom.infCFe.ID);
    EXPECT_TRUE(chaveValida(canc.infCFe.ID)) << canc.infCFe.ID;
    EXPECT_EQ(canc.infCFe.ID.substr(31, 6), "000042");
    EXPECT_EQ(canc.ide.nCFe, 42);
    // The cancellation repeats the sale's emission time here.
    EXPECT_EQ(canc.infCFe.dhEmi(), cupom.ide.dhEmi());
    EXPECT_EQ(canc.Emit.CNPJ, "08723218000186");
    EXPECT_EQ(canc.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(canc.Total.vCFe, reais(11.47));
    EXPECT_EQ(f[8], "CFe" + canc.infCFe.ID);
    EXPECT_EQ(f[9], "11.47");

    // Session 44 makes this a new request under the old file name. The coupon is already
    // cancelled, so the code is 07007 instead of 07000.
    const auto deNovo = campos(retorno(enviar(nome, pedidoCancelamento("44", cupom.infCFe.ID, pedido.gerarXML(true)))));
    EXPECT_EQ(deNovo.at(1), "07007");
    EXPECT_EQ(vender("45").ide.nCFe, 43);
}

TEST_F(IntegradorSim, RegistersAuthorizesAndAnswersACardPayment) {
    // The till rewrites EnviarPagamento.xml for every payment; each version is a new request.
    for (const auto& [valor, esperado, id] :
         {std::tuple{"1.234,50", "1234,50", "1"}, std::tuple{"1,234.50", "1234.50", "2"}}) {
        SCOPED_TRACE(valor);
        const std::string pagamento = resposta(enviar("EnviarPagamento.xml", pedidoPagamento(valor)));
        EXPECT_EQ(textoEm(pagamento, {"Identificador", "Valor"}), "321");
        EXPECT_EQ(textoEm(pagamento, {"IntegradorResposta", "Codigo"}), "AP");
        EXPECT_EQ(textoEm(pagamento, {"Resposta", "IdPagamento"}), id);

        const std::string status = resposta(enviar("VerificarStatusValidador.xml", pedidoStatus(id)));
        const std::string autorizacao = textoEm(status, {"Resposta", "CodigoAutorizacao"});
        EXPECT_EQ(autorizacao.size(), 6u);
        EXPECT_TRUE(xml::ehNumero(autorizacao)) << autorizacao;
        EXPECT_TRUE(base::parseInteger(textoEm(status, {"Resposta", "CodigoPagamento"})));
        EXPECT_EQ(textoEm(status, {"Resposta", "ValorPagamento"}), esperado);
        EXPECT_EQ(textoEm(status, {"Resposta", "IdFila"}), id);
        EXPECT_EQ(textoEm(status, {"Resposta", "UltimosQuatroDigitos"}).size(), 4u);
    }
    const std::string desconhecido = resposta(enviar("VerificarStatusValidador.xml", pedidoStatus("999")));
    EXPECT_EQ(textoEm(desconhecido, {"Resposta", "CodigoAutorizacao"}), "");
    EXPECT_NE(textoEm(desconhecido, {"Erro", "Valor"}), "");

    const std::string fiscal = retorno(enviar("RespostaFiscal.xml", pedidoRespostaFiscal("1234")));
    EXPECT_FALSE(fiscal.empty());
    EXPECT_LE(fiscal.size(), 10u);
}

} // namespace
} // namespace quillet::sim
