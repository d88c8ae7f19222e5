#include "ChaveAcesso.h"
#include "Simulador.h"
#include "Vfpe.h"

namespace quillet::sim {
namespace {

using namespace teste;

TEST(ChaveAcesso, CheckDigitIsModulo11OfTheFirst43Digits) {
    // The key of an authorized coupon issued by a real device (8), and keys whose remainder
    // gives 10 and 11, which both become 0.
    EXPECT_EQ(digitoVerificador("3515070872321800018659900004019000021513340"), 8);
    EXPECT_TRUE(chaveValida("35150708723218000186599000040190000215133408"));
    int zeros = 0;
    for (int cNF = 0; cNF < 200; ++cNF) {
        const std::string chave = montarChave({35, 2026, 3, "53124786000115", 59, 900004019, 7, cNF});
        // Works the digit out a second time without calling digitoVerificador. The loop starts at
        // index 42 because index 43 holds the check digit itself.
        int soma = 0, peso = 2;
        for (int i = 42; i >= 0; --i) {
            soma += (chave[static_cast<std::size_t>(i)] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int resto = soma % 11;
        if (resto < 2) ++zeros;
        SCOPED_TRACE(chave);
        EXPECT_EQ(chave.back() - '0', resto < 2 ? 0 : 11 - resto);
    }
    EXPECT_GT(zeros, 0); // the remainders whose digit would be 10 or 11 were met
}

TEST(ChaveAcesso, KeyLayoutAndValidity) {
    // The punctuation of the CNPJ is dropped, and the number and cNF are padded to six digits: 7
    // becomes 000007 and 4321 becomes 004321.
    const std::string chave = montarChave({35, 2026, 3, "53.124.786/0001-15", 59, 900004019, 7, 4321});
    EXPECT_EQ(chave.substr(0, 43), "3526035312478600011559900004019000007004321");
    EXPECT_TRUE(chaveValida(chave));
    // Three ways to fail: 43 digits, a check digit one too high (9 wraps to 0), and the right
    // length of 44 but with letters in front.
    EXPECT_FALSE(chaveValida(chave.substr(0, 43)));
    EXPECT_FALSE(chaveValida(chave.substr(0, 43) + std::to_string((chave.back() - '0' + 1) % 10)));
    EXPECT_FALSE(chaveValida("CFe" + chave.substr(3)));
}

TEST(Vfpe, PaymentValueKeepsOnlyTheDecimalSeparator) {
    const std::pair<const char*, const char*> casos[] = {{"1.234,50", "1234,50"},
                                                         {"1,234.50", "1234.50"},
                                                         {"12,50", "12,50"},
                                                         {" 0.99 ", "0.99"},
                                                         {"1.234.567", "1234567"}};
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(valorSemMilhar(entrada), saida) << entrada;
}

TEST_F(IntegradorSim, RecordsTheRequestAsTheTillWroteIt) {
    // A payload holding "]]>" travels in two CDATA sections; values are escaped and Windows-1252.
    const std::string dados = dadosVenda() + "<!-- fim ]]> -->";
    const std::string bytes = requisicao("1234", "MF-e", "EnviarDadosVenda",
                                         {{"numeroSessao", "42", "int"},
                                          {"codigoDeAtivacao", "ação<&>1", "string"},
                                          {"dadosVenda", dados, "string", true},
                                          {"nrDocumento", "1234", "string"}});
    ASSERT_NE(bytes.find("]]]]><![CDATA[>"), std::string::npos);
    const RecordedRequest r = enviar("EnviarVenda1234.xml", bytes);
    EXPECT_EQ(r.fileName, "EnviarVenda1234.xml");
    EXPECT_EQ(r.bytes, bytes);
    EXPECT_EQ(r.readError, "");
    EXPECT_EQ(r.request.identificador, "1234");
    EXPECT_EQ(r.request.componente, "MF-e");
    EXPECT_EQ(r.request.metodo, "EnviarDadosVenda");
    EXPECT_EQ(r.request.parametro("codigoDeAtivacao"), "ação<&>1");
    EXPECT_EQ(r.request.parametro("dadosVenda"), dados);
    EXPECT_EQ(campos(r.retorno).at(1), "06000");
    // Taken out of the input folder, as the Integrador does: what waits there was not seen.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "Input"));

    const RecordedRequest p = enviar("EnviarPagamento.xml", pedidoPagamento("10,00"));
    ASSERT_EQ(p.request.construtor.size(), 1u);
    EXPECT_EQ(p.request.construtor[0].nome, "chaveAcessoValidador");
    EXPECT_EQ(p.request.parametro("OrigemPagamento"), "PEDIDO N- 1234");
}

TEST_F(IntegradorSim, TakesOnlyXmlFilesAndAnswersWhatItCannotServeWithAnError) {
    depositar(m_dir / "Input", "notas.txt", "não é requisição");
    test::writeFile(m_dir / "Input" / "EnviarVenda9.xml.tmp", pedidoVenda("9", "9", dadosVenda()));
    const struct {
        const char* nome;
        std::string arquivo, pedido, erro;
    } casos[] = {
        {"não é XML", "lixo.XML", "isto não é XML", "Arquivo de requisição inválido (lixo.XML): XML mal formado"},
        {"método desconhecido", "Consulta.xml", requisicao("7", "MF-e", "ConsultarSAT", {}),
         "Método desconhecido: ConsultarSAT"},
        {"componente errado", "Pagamento.xml", requisicao("8", "MF-e", "EnviarPagamento", {}),
         "O componente MF-e não tem o método EnviarPagamento"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const RecordedRequest r = enviar(c.arquivo, c.pedido);
        EXPECT_EQ(r.fileName, c.arquivo);
        EXPECT_EQ(textoEm(test::readFile(r.responseFile), {"Erro", "Valor"}), c.erro);
    }
    // An identifier is no path: the answer stays in the output folder.
    const RecordedRequest r = enviar("RespostaFiscal.xml", pedidoRespostaFiscal("../../fora"));
    EXPECT_EQ(r.responseFile.parent_path(), m_dir / "Output");
    EXPECT_TRUE(r.responseFile.filename().string().ends_with("-fora.xml")) << r.responseFile;
    EXPECT_EQ(textoEm(test::readFile(r.responseFile), {"Identificador", "Valor"}), "../../fora");

    // Nothing else was taken, and a file left as it is is not answered twice.
    EXPECT_FALSE(m_sim->waitHandled(m_enviados + 1, 200ms));
    EXPECT_EQ(m_sim->requests().size(), m_enviados);
}

} // namespace
} // namespace quillet::sim
