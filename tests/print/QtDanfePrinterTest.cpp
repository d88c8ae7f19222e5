// The NF-e printer the workflows call through nfe::DanfePrinter: the setup decides paper, layout
// and marks; without a screen the preview is a PDF under the program folder, named after the
// document's checked key.
#include "print/QtDanfePrinter.h"
#include "NotasDeTeste.h"
#include "PdfReader.h"
#include "print/PdfPreview.h"
#include "print/QtRuntime.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include <thread>

namespace quillet::print::teste {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ImpressoraDeNotas : public ComQt {
protected:
    QtDanfePrinter impressoraComPreview() {
        return QtDanfePrinter({}, {}, PdfPreview(m_home.path(), [this](const std::string& l) { m_log.push_back(l); }));
    }
    std::vector<std::string> arquivos() const {
        std::vector<std::string> nomes;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_home.path())) {
            if (e.is_regular_file())
                nomes.push_back(std::filesystem::relative(e.path(), m_home.path()).generic_string());
        }
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }

    test::TempDir m_home;
    test::TempDir m_notas;
    std::vector<std::string> m_log;
};

TEST_F(ImpressoraDeNotas, OSetupDoWorkflowDecideOPapel) {
    QtDanfePrinter qt = impressoraComPreview();
    nfe::DanfePrinter& impressora = qt; // as the workflows hold it
    const auto nfce = nfceAutorizada(m_notas.path());
    const auto nfe = nfeAutorizada(m_notas.path(), 2);

    nfe::DanfeSetup setup;
    setup.larguraBobina = 219;
    setup.resumido = true;
    setup.vTroco = dinheiro(2.5);
    setup.sistema = "Morvane";
    impressora.imprimirDANFCe(nfce.nfe, setup);
    const auto danfce = m_home.path() / "pdf" / (nfce.chave + "-nfe.pdf");
    ASSERT_TRUE(std::filesystem::exists(danfce));
    EXPECT_EQ(m_log.back(), "DANFCe salvo em " + danfce.string());
    EXPECT_THAT(infoPdf(danfce), HasSubstr("Page size:       164 x"));
    std::string t = textoPdf(danfce);
    EXPECT_THAT(t, Not(HasSubstr("Produto 1")));
    EXPECT_THAT(t, HasSubstr("Troco R$"));
    EXPECT_THAT(t, HasSubstr("2,50"));
    EXPECT_THAT(t, HasSubstr("Morvane"));
    EXPECT_THAT(t, Not(HasSubstr("Ardenex")));

    impressora.imprimirDANFCeCancelamento(nfce.nfe, setup);
    EXPECT_THAT(textoPdf(m_home.path() / "pdf" / (nfce.chave + "-cancelado-nfe.pdf")),
                HasSubstr("DOCUMENTO CANCELADO"));

    setup.cancelada = true;
    impressora.imprimirDANFE(nfe.nfe, setup);
    const auto danfe = m_home.path() / "pdf" / (nfe.chave + "-nfe.pdf");
    EXPECT_EQ(m_log.back(), "DANFE salvo em " + danfe.string());
    EXPECT_THAT(infoPdf(danfe), HasSubstr("(A4)"));
    t = textoPdf(danfe);
    EXPECT_THAT(t, HasSubstr("NF-e CANCELADA"));
    EXPECT_THAT(t, HasSubstr("Morvane"));

    impressora.imprimirEvento(nfe.nfe, eventoCancelamento(nfe.chave), setup);
    const auto evento = m_home.path() / "pdf" / (nfe.chave + "-evento-110111-01.pdf");
    EXPECT_EQ(m_log.back(), "Evento salvo em " + evento.string());
    EXPECT_THAT(textoPdf(evento), HasSubstr("CANCELAMENTO DE NF-e"));
    EXPECT_EQ(arquivos().size(), 4u);
}

TEST_F(ImpressoraDeNotas, ChaveQueNaoConfereNaoViraNomeDeArquivo) {
    QtDanfePrinter impressora = impressoraComPreview();
    nfe::TNFe nfce = nfceAutorizada(m_notas.path()).nfe;
    nfce.infNFe.ID = "NFe../../fora";
    nfe::TNFe nfe = nfeAutorizada(m_notas.path(), 1).nfe;
    // A key whose check digit does not match is not a key either.
    nfe.infNFe.ID.back() = nfe.infNFe.ID.back() == '0' ? '1' : '0';
    impressora.imprimirDANFCe(nfce, {});
    impressora.imprimirDANFE(nfe, {});
    const auto nomes = arquivos();
    ASSERT_EQ(nomes.size(), 2u);
    EXPECT_TRUE(std::regex_match(nomes[0], std::regex("pdf/danfce-[0-9]{8}-[0-9]{6}-[0-9]+\\.pdf"))) << nomes[0];
    EXPECT_TRUE(std::regex_match(nomes[1], std::regex("pdf/danfe-[0-9]{8}-[0-9]{6}-[0-9]+\\.pdf"))) << nomes[1];
    EXPECT_FALSE(std::filesystem::exists(m_home.path().parent_path() / "fora-nfe.pdf"));
}

TEST_F(ImpressoraDeNotas, SemVisualizacaoOuImpressoraFalhaComMensagemClara) {
    const auto nfe = nfeAutorizada(m_notas.path(), 1);
    QtDanfePrinter impressora;
    nfe::DanfeSetup setup;
    try {
        impressora.imprimirDANFE(nfe.nfe, setup);
        ADD_FAILURE() << "deveria falhar";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Visualização do DANFE indisponível neste programa");
    }
    setup.preview = false;
    setup.impressora = "Laser Que Nao Existe";
    try {
        impressora.imprimirDANFE(nfe.nfe, setup);
        ADD_FAILURE() << "deveria falhar";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Impressora \"Laser Que Nao Existe\" não encontrada");
    }
}

// The engine prints from its own thread, not from the one that created the application.
TEST_F(ImpressoraDeNotas, ImprimeDaThreadDoMotor) {
#ifdef _WIN32
    // Open: under Wine the test passes and then its process never ends (a print from a second
    // thread leaves something the C runtime's exit waits for); ctest would wait for it forever.
    GTEST_SKIP() << "o processo não termina sob o Wine depois de imprimir de outra thread (em investigação)";
#endif
    // The application is made on the main thread, as quilletd and the tray make it.
    garantirAplicacaoQt();
    QtDanfePrinter impressora = impressoraComPreview();
    const auto nfce = nfceAutorizada(m_notas.path());
    const auto nfe = nfeAutorizada(m_notas.path(), 40);
    std::string erro;
    std::thread motor([&] {
        try {
            impressora.imprimirDANFCe(nfce.nfe, {});
            impressora.imprimirDANFE(nfe.nfe, {});
        } catch (const std::exception& e) {
            erro = e.what();
        }
    });
    motor.join();
    EXPECT_EQ(erro, "");
    const auto danfce = m_home.path() / "pdf" / (nfce.chave + "-nfe.pdf");
    ASSERT_TRUE(std::filesystem::exists(danfce));
    EXPECT_EQ(simbolosPdf(danfce).qr, std::vector<std::string>{nfce.nfe.infNFeSupl.qrCode});
    const auto danfe = m_home.path() / "pdf" / (nfe.chave + "-nfe.pdf");
    ASSERT_TRUE(std::filesystem::exists(danfe));
    EXPECT_EQ(simbolosPdf(danfe).code128, std::vector<std::string>{nfe.chave});
}

} // namespace
} // namespace quillet::print::teste
