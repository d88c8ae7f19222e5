// The payment methods the ERP names in its own words, as the documents declare them, and the IBPT
// table the approximate taxes come from.
#include "dfe/MeiosPagamento.h"
#include "dfe/TabelaIbpt.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(MeiosPagamento, TheErpsWordsGiveTheLayoutsCode) {
    const struct {
        const char* texto;
        const char* tPag;
        bool cartao;
    } casos[] = {
        {"DINHEIRO", "01", false},
        {"Espécie", "01", false},
        {"CHEQUE PRE", "02", false},
        {"CARTAO CREDITO", "03", true},
        {"Cartão de Crédito", "03", true},
        {"cartao/credito", "03", true},
        {"credito", "03", true}, // the MF-e's loader only knows CREDITO in capitals; the document knows better
        {"CARTAO DEBITO", "04", true},
        {"CREDIARIO", "05", false},
        {"CREDITO LOJA", "05", false},
        {"VALE ALIMENTACAO", "10", false},
        {"VR", "11", false},
        {"Vale Refeição", "11", false},
        {"VALE PRESENTE", "12", false},
        {"VALE COMBUSTIVEL", "13", false},
        {"BOLETO BANCARIO", "15", false},
        {"DEPOSITO", "16", false},
        {"PIX", "17", true},
        {"Pix QR dinâmico", "17", true},
        {"PIX ESTATICO", "20", false},
        {"TRANSFERENCIA", "18", false},
        {"CARTEIRA DIGITAL", "18", false},
        {"CASHBACK", "19", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const dfe::MeioPagamento m = dfe::meioDePagamento(c.texto);
        EXPECT_EQ(m.tPag, c.tPag);
        EXPECT_EQ(m.grupoCartao, c.cartao);
        EXPECT_EQ(m.xPag, "");
    }
    // What has no code is "Outros" with the ERP's words, at most 60 characters.
    EXPECT_EQ(dfe::meioDePagamento("FIADO").tPag, "99");
    EXPECT_EQ(dfe::meioDePagamento("  FIADO  ").xPag, "FIADO");
    EXPECT_EQ(dfe::meioDePagamento(std::string(80, 'Z')).xPag, std::string(60, 'Z'));
    EXPECT_EQ(dfe::meioDePagamento("X").xPag, "Outros");
    // Words, not letters: "VAREJO" is no VA (vale-alimentação).
    EXPECT_EQ(dfe::meioDePagamento("VAREJO").tPag, "99");
}

TEST(TabelaIbpt, ReadsThePublishedLayoutAndRefusesAnother) {
    const std::string cabecalho = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                                  "vigenciainicio;vigenciafim;chave;versao;fonte\r\n";
    const auto t =
        dfe::TabelaIbpt::ler("\xEF\xBB\xBF" + cabecalho +
                             "10063021;;0;Arroz;13.45;15.45;18.00;0.00;01/01/2026;31/12/2026;K1;26.1.A;IBPT\r\n"
                             "10063021;01;0;Arroz EX;1.00;2.00;3.00;4.00;01/01/2026;31/12/2026;K1;26.1.A;IBPT\r\n"
                             "0107;;1;Servico;5.00;5.00;0;2.00;01/01/2026;31/12/2026;K1;26.1.A;IBPT\n");
    ASSERT_TRUE(t) << t.error();
    ASSERT_NE(t->aliquotas("10063021"), nullptr);
    EXPECT_DOUBLE_EQ(t->aliquotas("10063021")->federalNacional, 13.45);
    EXPECT_DOUBLE_EQ(t->aliquotas("10063021")->federalImportado, 15.45);
    EXPECT_DOUBLE_EQ(t->aliquotas("10063021", "01")->municipal, 4.00);
    EXPECT_DOUBLE_EQ(t->aliquotas("10063021", "02")->estadual, 18.00) << "an exception it lacks: the NCM's own";
    EXPECT_EQ(t->aliquotas("0107"), nullptr) << "services are not goods";
    EXPECT_EQ(t->chave(), "K1");
    EXPECT_EQ(t->versao(), "26.1.A");
    EXPECT_EQ(t->vigenciaFim().toIso().substr(0, 10), "2026-12-31");

    for (const std::string& ruim :
         {std::string("ncm;aliquota\r\n1;2\r\n"), cabecalho + "10063021;;0;Arroz;treze;15.45;18;0;;;K;V;F\r\n",
          cabecalho + "10063021;;0;Arroz\r\n", std::string()}) {
        SCOPED_TRACE(ruim);
        EXPECT_FALSE(dfe::TabelaIbpt::ler(ruim));
    }
}

// The table is the state's, the newest version by name, read again when it changes.
TEST(TabelaIbpt, TheFolderGivesTheStatesNewestTable) {
    test::TempDir dir;
    const std::string cabecalho = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                                  "vigenciainicio;vigenciafim;chave;versao;fonte\r\n";
    auto linha = [](const char* estadual) {
        return std::string("10063021;;0;Arroz;13.45;15.45;") + estadual + ";0;01/01/2026;31/12/2027;K;V;IBPT\r\n";
    };
    EXPECT_FALSE(dfe::TabelaIbpt::daPasta(dir.path(), "SP").tabela);
    test::writeFile(dir.path() / "TabelaIBPTaxSP26.1.A.csv", cabecalho + linha("18"));
    test::writeFile(dir.path() / "TabelaIBPTaxSP26.2.A.csv", cabecalho + linha("19"));
    test::writeFile(dir.path() / "TabelaIBPTaxRJ26.9.A.csv", cabecalho + linha("20"));
    auto b = dfe::TabelaIbpt::daPasta(dir.path(), "SP");
    ASSERT_TRUE(b.tabela) << b.aviso;
    EXPECT_EQ(b.arquivo.filename(), "TabelaIBPTaxSP26.2.A.csv");
    EXPECT_DOUBLE_EQ(b.tabela->aliquotas("10063021")->estadual, 19);
    test::writeFile(dir.path() / "TabelaIBPTaxSP26.2.A.csv", cabecalho + linha("17.5") + linha("17.5"));
    b = dfe::TabelaIbpt::daPasta(dir.path(), "SP");
    ASSERT_TRUE(b.tabela);
    EXPECT_DOUBLE_EQ(b.tabela->aliquotas("10063021")->estadual, 17.5);
    EXPECT_TRUE(dfe::TabelaIbpt::daPasta(dir.path(), "MG").aviso.find("TabelaIBPTaxMG") != std::string::npos);
}
