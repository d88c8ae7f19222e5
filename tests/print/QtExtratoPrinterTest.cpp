// The printer object the programs own: the settings decide preview or printer and the layout;
// without a screen the preview is a PDF under the program folder.
#include "print/QtExtratoPrinter.h"
#include "PdfReader.h"
#include "config/Settings.h"
#include "mfe/Impressao.h"
#include "print/PdfPreview.h"
#include "print/QtRuntime.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include <chrono>
#include <thread>

namespace quillet::print::teste {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Key of the sample sale; the preview names its PDF after it.
constexpr const char* kChave = "35150708723218000186599000040190000215133408";
// Key of the sample cancellation, which differs from the sale's only in its last digits.
constexpr const char* kChaveCanc = "35150708723218000186599000040190000225555557";

// Gives each test its own program folder and collects the messages of the preview, so that both
// the files written and what was reported about them can be checked.
class ImpressoraDeExtrato : public ComQt {
protected:
    // The callback holds `this`, so the returned printer must not outlive the fixture; the tests
    // keep it as a local variable.
    QtExtratoPrinter impressoraComPreview() {
        return QtExtratoPrinter({}, PdfPreview(m_home.path(), [this](const std::string& l) { m_log.push_back(l); }));
    }

    test::TempDir m_home;
    std::vector<std::string> m_log;
};

TEST_F(ImpressoraDeExtrato, SemTelaAVisualizacaoViraPdfComONomeDaChave) {
    QtExtratoPrinter impressora = impressoraComPreview();
    config::Settings settings = config::Settings::defaults(m_home.path()); // Impressao 0: "Tela"
    const cfe::TCFe c = cupom("CFe-autorizado-v006-SP-2015.xml");

    impressora.imprimirCFeExtrato(c, mfe::extratoSetupFrom(settings));
    const auto arquivo = m_home.path() / "pdf" / (std::string(kChave) + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    EXPECT_THAT(m_log, ::testing::ElementsAre("Extrato salvo em " + arquivo.string()));
    EXPECT_THAT(textoPdf(arquivo), HasSubstr("#|COD|DESC")); // ModeloImp 0: "Detalhada"

    // A reprint with ModeloImp "Normal" replaces the file with the summary.
    settings.setInteger(config::Key::ModeloImp, 1);
    impressora.imprimirCFeExtrato(c, mfe::extratoSetupFrom(settings));
    EXPECT_THAT(textoPdf(arquivo), Not(HasSubstr("#|COD|DESC")));
    EXPECT_EQ(m_log.size(), 2u);

    impressora.imprimirCFeCancExtrato(c, cancelamento("cfe-canc-autorizado.xml"), mfe::extratoSetupFrom(settings));
    const auto canc = m_home.path() / "pdf" / (std::string(kChaveCanc) + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(canc));
    EXPECT_THAT(textoPdf(canc), HasSubstr("DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"));
}

TEST_F(ImpressoraDeExtrato, OSiteDasConfiguracoesVaiAoRodape) {
    QtExtratoPrinter impressora = impressoraComPreview();
    config::Settings settings = config::Settings::defaults(m_home.path());
    settings.set(config::Key::SiteSoftwareHouse, "www.orvalia.com.br");
    impressora.imprimirCFeExtrato(cupom("CFe-autorizado-v006-SP-2015.xml"), mfe::extratoSetupFrom(settings));
    EXPECT_THAT(textoPdf(m_home.path() / "pdf" / (std::string(kChave) + ".pdf")),
                HasSubstr("Orvalia - www.orvalia.com.br"));
}

// The engine prints from its own thread, not from the one that created the application.
TEST_F(ImpressoraDeExtrato, ImprimeDaThreadDoMotor) {
#ifdef _WIN32
    // Open: under Wine the test passes and then its process never ends (a print from a second
    // thread leaves something the C runtime's exit waits for); ctest would wait for it forever.
    GTEST_SKIP() << "o processo não termina sob o Wine depois de imprimir de outra thread (em investigação)";
#endif
    // The application is made on the main thread, as quilletd and the tray make it.
    garantirAplicacaoQt();
    QtExtratoPrinter impressora = impressoraComPreview();
    const cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
    const cfe::ExtratoSetup setup = mfe::extratoSetupFrom(config::Settings::defaults(m_home.path()));
    std::string erro;
    std::thread motor([&] {
        try {
            impressora.imprimirCFeExtrato(c, setup);
        } catch (const std::exception& e) {
            erro = e.what();
        }
    });
    motor.join();
    EXPECT_EQ(erro, "");
    const auto arquivo = m_home.path() / "pdf" / "35200108723218000186599000040190000215133409.pdf";
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    EXPECT_THAT(textoPdf(arquivo), HasSubstr("123.456.789-09 - MARIA"));
    EXPECT_EQ(simbolosPdf(arquivo).qr.size(), 1u);
}

TEST_F(ImpressoraDeExtrato, ChaveQueNaoEChaveNaoViraNomeDeArquivo) {
    QtExtratoPrinter impressora = impressoraComPreview();
    cfe::TCFe c = cupom("CFe-autorizado-v006-SP-2015.xml");
    c.infCFe.ID = "../../fora";
    impressora.imprimirCFeExtrato(c, mfe::extratoSetupFrom(config::Settings::defaults(m_home.path())));
    std::vector<std::string> nomes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_home.path())) {
        if (e.is_regular_file()) nomes.push_back(std::filesystem::relative(e.path(), m_home.path()).generic_string());
    }
    ASSERT_EQ(nomes.size(), 1u);
    EXPECT_TRUE(std::regex_match(nomes[0], std::regex("pdf/extrato-[0-9]{8}-[0-9]{6}-[0-9]+\\.pdf"))) << nomes[0];
    EXPECT_FALSE(std::filesystem::exists(m_home.path().parent_path() / "fora.pdf"));
}

TEST_F(ImpressoraDeExtrato, VisualizarSemQuemMostreEErro) {
    QtExtratoPrinter impressora;
    cfe::ExtratoSetup setup;
    setup.preview = true;
    try {
        impressora.imprimirCFeExtrato(cupom("CFe-autorizado-v006-SP-2015.xml"), setup);
        FAIL() << "deveria falhar";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Visualização do extrato indisponível neste programa");
    }
}

TEST_F(ImpressoraDeExtrato, ImpressoraInexistenteFalhaLogoComMensagemClara) {
    QtExtratoPrinter impressora;
    cfe::ExtratoSetup setup;
    setup.preview = false;
    setup.impressora = "Bobina Que Nao Existe";
    const auto inicio = std::chrono::steady_clock::now();
    try {
        impressora.imprimirCFeCancExtrato(cupom("CFe-autorizado-v006-SP-2015.xml"),
                                          cancelamento("cfe-canc-autorizado.xml"), setup);
        FAIL() << "deveria falhar";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Impressora \"Bobina Que Nao Existe\" não encontrada");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}

} // namespace
} // namespace quillet::print::teste
