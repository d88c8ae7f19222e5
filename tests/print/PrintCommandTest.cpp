// quillet-tool print danfce and print danfe as a person runs them: the executable, the print
// module it loads, documents written by the nfe layer, the PDFs read back.
#include "NotasDeTeste.h"
#include "PdfReader.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace quillet::print::teste {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Execucao {
    int status = -1;
    std::string saida, erro;
};

class ComandoPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new test::TempDir;
        const auto nfce = nfceAutorizada(s_dir->path());
        const auto nfe = nfeAutorizada(s_dir->path(), 2);
        s_chaveNfce = new std::string(nfce.chave);
        s_chaveNfe = new std::string(nfe.chave);
        test::writeFile(*s_dir / "nfce.xml", nfce.xml);
        test::writeFile(*s_dir / "nfe.xml", nfe.xml);
        test::writeFile(*s_dir / "evento.xml", eventoCancelamento(nfe.chave));
        test::writeFile(*s_dir / "evento-recusado.xml", eventoCancelamento(nfe.chave, 573, "Rejeicao: Duplicidade"));
    }
    static void TearDownTestSuite() {
        delete s_chaveNfce;
        delete s_chaveNfe;
        delete s_dir;
    }

    static std::string arquivo(const char* nome) { return (*s_dir / nome).string(); }

    // Runs quillet-tool with `args` (split at spaces), standard output and error apart.
    static Execucao tool(const std::string& args) {
        std::vector<std::string> lista;
        std::istringstream in(args);
        for (std::string a; in >> a;)
            lista.push_back(a);
        test::SaidaDoPrograma r = test::executarPrograma(base::so::caminho(QUILLET_TOOL), lista);
        return {r.status, std::move(r.saida), std::move(r.erro)};
    }

    static test::TempDir* s_dir;
    static std::string* s_chaveNfce;
    static std::string* s_chaveNfe;
};

test::TempDir* ComandoPrint::s_dir = nullptr;
std::string* ComandoPrint::s_chaveNfce = nullptr;
std::string* ComandoPrint::s_chaveNfe = nullptr;

TEST_F(ComandoPrint, PapeisEmPdf) {
    struct Caso {
        std::string args;
        std::vector<std::string> presentes, ausentes;
        std::string pagina;
    } casos[] = {
        {"print danfce " + arquivo("nfce.xml") + " --pdf " + arquivo("a.pdf"),
         {"DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", "Produto 1"},
         {},
         "227 x"},
        {"print danfce --resumido --largura 219 " + arquivo("nfce.xml") + " --pdf " + arquivo("a.pdf"),
         {"QTD. TOTAL DE ITENS"},
         {"Produto 1"},
         "164 x"},
        {"print danfce --cancelado " + arquivo("nfce.xml") + " --pdf " + arquivo("a.pdf"),
         {"DOCUMENTO CANCELADO"},
         {},
         "227 x"},
        {"print danfe " + arquivo("nfe.xml") + " --pdf " + arquivo("a.pdf"),
         {"FOLHA 1/1", "Mercadoria numero 2"},
         {"CANCELADA"},
         "(A4)"},
        {"print danfe --cancelada " + arquivo("nfe.xml") + " --pdf " + arquivo("a.pdf"),
         {"NF-e CANCELADA"},
         {},
         "(A4)"},
        {"print danfe --evento " + arquivo("evento.xml") + " " + arquivo("nfe.xml") + " --pdf " + arquivo("a.pdf"),
         {"CANCELAMENTO DE NF-e", "Cancelamento por erro de digitacao do operador"},
         {"Mercadoria numero 2"},
         "(A4)"},
        {"print danfe " + std::string(QUILLET_TEST_DATA) + "/nfe/nfeProc-55-PR-hom-2017.xml --pdf " + arquivo("a.pdf"),
         {"UNIMAKE SOLUCOES CORPORATIVAS LTDA", "Nº 000.046.320"},
         {},
         "(A4)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(arquivo("a.pdf"));
        const Execucao e = tool(c.args);
        ASSERT_EQ(e.status, 0) << e.erro;
        EXPECT_EQ(e.saida, arquivo("a.pdf") + "\n");
        const std::string t = textoPdf(arquivo("a.pdf"));
        for (const auto& p : c.presentes)
            EXPECT_THAT(t, HasSubstr(p));
        for (const auto& a : c.ausentes)
            EXPECT_THAT(t, Not(HasSubstr(a)));
        EXPECT_THAT(infoPdf(arquivo("a.pdf")), HasSubstr(c.pagina));
    }
    // The symbols of the last two: the NFC-e's QR code and the NF-e's key.
    ASSERT_EQ(tool("print danfce " + arquivo("nfce.xml") + " --pdf " + arquivo("q.pdf")).status, 0);
    EXPECT_EQ(simbolosPdf(arquivo("q.pdf")).qr.size(), 1u);
    ASSERT_EQ(tool("print danfe " + arquivo("nfe.xml") + " --pdf " + arquivo("b.pdf")).status, 0);
    EXPECT_EQ(simbolosPdf(arquivo("b.pdf")).code128, std::vector<std::string>{*s_chaveNfe});
}

TEST_F(ComandoPrint, ErrosComMensagemEStatus) {
    const std::string saida = " --pdf " + arquivo("erro.pdf");
    struct Caso {
        std::string args;
        int status;
        std::string mensagem;
    } casos[] = {
        {"print danfe " + arquivo("nfce.xml") + saida, 1, "não é uma NF-e (modelo 55)"},
        {"print danfce " + arquivo("nfe.xml") + saida, 1, "não é uma NFC-e (modelo 65)"},
        {"print danfe " + arquivo("nao-existe.xml") + saida, 1, "nao-existe.xml"},
        {"print danfe " + arquivo("evento.xml") + saida, 1, "Nenhuma NF-e encontrada no arquivo"},
        {"print danfe --evento " + arquivo("evento-recusado.xml") + " " + arquivo("nfe.xml") + saida, 1,
         "Evento não registrado pela SEFAZ: 573"},
        {"print danfe --evento " + arquivo("evento.xml") + " " + arquivo("nfce.xml") + saida, 1, "O evento é da chave"},
        {"print danfce --resumido --cancelado " + arquivo("nfce.xml") + saida, 2, "--resumido não se aplica"},
        {"print danfce --evento x.xml " + arquivo("nfce.xml") + saida, 2, "argumento inválido '--evento'"},
        {"print danfe --largura 219 " + arquivo("nfe.xml") + saida, 2, "argumento inválido '--largura'"},
        {"print danfce --largura zero " + arquivo("nfce.xml") + saida, 2, "largura inválida 'zero'"},
        {"print danfce " + arquivo("nfce.xml"), 2, "informe o documento e uma saída"},
        {"print danfce --largura 100 " + arquivo("nfce.xml") + saida, 1, "Largura da bobina inválida"},
        {"print cupom " + arquivo("nfce.xml") + saida, 2, "comando de impressão desconhecido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args);
        const Execucao e = tool(c.args);
        EXPECT_EQ(e.status, c.status);
        EXPECT_THAT(e.erro, HasSubstr(c.mensagem));
        EXPECT_EQ(e.saida, "");
        EXPECT_FALSE(std::filesystem::exists(arquivo("erro.pdf")));
    }
}

} // namespace
} // namespace quillet::print::teste
