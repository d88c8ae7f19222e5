// The tray application issuing an NFC-e end to end: the ERP simulator offers a sale, the engine
// behind the real window sends the NFC-e to the tax-authority simulator over TLS, and the ERP
// hears "NFCe emitido com sucesso".
#include "SefazSimulator.h"
#include "WindowFixture.h"
#include "app/QuestionDialog.h"
#include "app/SettingsForm.h"
#include "app/SettingsPage.h"
#include "app/StatusWindow.h"
#include "base/Sistema.h"
#include "config/IniFile.h"
#include "dfe/NfceWorkflows.h"
#include "emissao/RegistroVenda.h"
#include "nfe/DanfePrinter.h"
#include "support/Comando.h"

#include <QTest>

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <map>
#include <mutex>

namespace quillet::test {
namespace {

// Certificates made once per test program by the scripts the other suites use, removed when the
// program ends.
struct PastasCertificados {
    std::map<std::string, std::filesystem::path> feitas;
    ~PastasCertificados() {
        std::error_code ec;
        for (const auto& [nome, pasta] : feitas)
            std::filesystem::remove_all(pasta, ec);
    }
};

std::filesystem::path certificados(const char* script, const char* nome) {
    static PastasCertificados pastas;
    auto& pasta = pastas.feitas[nome];
    if (pasta.empty()) {
        pasta = std::filesystem::temp_directory_path() /
                ("quillet-app-" + std::string(nome) + "-" + std::to_string(quillet::base::so::idDoProcesso()));
        std::filesystem::create_directories(pasta);
        quillet::test::executarScript(script, pasta);
    }
    return pasta;
}

// Keeps what the NF-e buttons asked to print; they print on the engine's thread.
class Impressora final : public nfe::DanfePrinter {
public:
    void imprimirDANFCe(const nfe::TNFe& n, const nfe::DanfeSetup&) override { guardar("danfce " + numero(n)); }
    void imprimirDANFCeCancelamento(const nfe::TNFe& n, const nfe::DanfeSetup&) override {
        guardar("cancelamento " + numero(n));
    }
    void imprimirDANFE(const nfe::TNFe& n, const nfe::DanfeSetup& s) override {
        guardar(std::string(s.cancelada ? "danfe cancelada " : "danfe ") + numero(n));
    }
    void imprimirEvento(const nfe::TNFe& n, std::string_view evento, const nfe::DanfeSetup&) override {
        // The event's id is "ID110111" + the key + its sequence.
        const std::size_t id = evento.find("Id=\"ID");
        guardar("evento " + numero(n) + " " +
                (id == std::string_view::npos ? std::string("?") : std::string(evento.substr(id + 12, 46))));
    }
    std::vector<std::string> impressos() {
        std::lock_guard lock(m_mutex);
        return m_impressos;
    }

private:
    static std::string numero(const nfe::TNFe& n) { return std::to_string(n.Ide.nNF); }
    void guardar(std::string s) {
        std::lock_guard lock(m_mutex);
        m_impressos.push_back(std::move(s));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_impressos;
};

struct NfceWindow : WindowFixture {
    NfceWindow() {
        const auto pki = certificados(QUILLET_SEFAZ_PKI, "pki");
        const auto ecnpj = certificados(QUILLET_NFE_CERTIFICADOS, "ecnpj");
        sefazsim::OpcoesSefazSim o;
        o.certificado = pki / "servidor.pem";
        o.chave = pki / "servidor.key";
        o.caClientes = ecnpj / "ca.pem";
        o.assinaturaCertificado = pki / "assinatura.pem";
        o.assinaturaChave = pki / "assinatura.key";
        o.schemas = QUILLET_SCHEMAS;
        o.autorizados = home() / "sefaz-autorizados";
        sefaz = std::make_unique<sefazsim::SefazSimulator>(o);
        sefaz->start();
        writeFile(home() / "Certificados/confiaveis/sefaz.pem", readFile(pki / "ca.pem"));
        writeFile(home() / "NFeServicos.ini", sefaz->servicosIni());

        for (const auto& [k, v] : std::initializer_list<std::pair<config::Key, std::string>>{
                 {config::Key::edtEmitCNPJ, "12.345.678/0001-95"},
                 {config::Key::edtEmitIE, "111.222.333.444"},
                 {config::Key::RazaoSocial, "Padaria Teste Ltda"},
                 {config::Key::Fone, "(11) 3333-4444"},
                 {config::Key::CEP, "01001-000"},
                 {config::Key::Logradouro, "Rua das Flores"},
                 {config::Key::Numero, "100"},
                 {config::Key::Bairro, "Centro"},
                 {config::Key::CodCidade, "3550308"},
                 {config::Key::Cidade, "Sao Paulo"},
                 {config::Key::Estado, "SP"},
                 {config::Key::Caminho, (ecnpj / "ecnpj-aes.pfx").string()},
                 {config::Key::Senha, "1234"},
                 {config::Key::edtCodToken, "000001"},
                 {config::Key::edtNumToken, "123456789012345678901234567890123456"},
                 {config::Key::PathSchemasNFe, QUILLET_SCHEMAS},
                 {config::Key::TimeOut, "5000"},
             })
            settings.set(k, v);
        settings.setInteger(config::Key::Ambiente, 1);
        settings.setFlag(config::Key::cbNFCe, true);
        settings.setInteger(config::Key::edtSeqNfce, 41);
        writeFile(home() / "CFe.ini", "[Geral]\r\nedtSeqNfce=41\r\ncbNFCe=1\r\n");
        trabalho = &nota;
    }
    ~NfceWindow() override {
        port.close();
        if (engine) engine->stop();
        sefaz->stop();
    }

    // An NF-e ("2") of the sale, issued from the ERP through the polling cycle; its key.
    std::string nfeEmitidaPeloErp(int venda) {
        settings.setFlag(config::Key::cbNFe, true);
        settings.setInteger(config::Key::edtSeqNfe, 99);
        sim.enqueue("V;" + std::to_string(venda) +
                    ";0;1;0;;CLIENTE;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n"
                    "2;CLIENTE TESTE LTDA;11.222.333/0001-81;;Rua A;12;;Sao Paulo;SP;Centro;01001-000;50308;1058;;\r\n"
                    "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;");
        start();
        if (!QTest::qWaitFor([&] { return !sim.posts().empty(); }, 60000)) return {};
        const auto registro = emissao::RegistroVenda::carregar(home(), emissao::TipoRegistro::NFe, venda);
        return registro ? registro->ler(emissao::CampoRegistro::Chave) : std::string();
    }
    // The NF-e buttons run workflows that print on `impressora`.
    void imprimirComImpressora() {
        window->setAcoesNota({.cancelarNfe = [this](engine::WorkflowContext& ctx) { impressas.cancelarArquivo(ctx); },
                              .imprimirEvento = [this](engine::WorkflowContext& ctx) { impressas.imprimirEvento(ctx); },
                              .imprimirDanfe = [this](engine::WorkflowContext& ctx) { impressas.imprimirDanfe(ctx); },
                              .statusServico = &dfe::NfeWorkflows::statusServico});
    }
    // Waits for the file dialog of that title and chooses the file by typing its path.
    bool escolher(const char* titulo, const std::filesystem::path& arquivo) {
        QFileDialog* files = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return files && files->windowTitle() == QString::fromUtf8(titulo);
            },
            10000);
        if (!files || files->windowTitle() != QString::fromUtf8(titulo)) {
            ADD_FAILURE() << "no file dialog " << titulo;
            return false;
        }
        QTest::keyClicks(child<QLineEdit>(files, "fileNameEdit"), QString::fromStdString(arquivo.string()));
        static_cast<QDialog*>(files)->accept();
        return true;
    }

    std::unique_ptr<sefazsim::SefazSimulator> sefaz;
    dfe::NfceWorkflows nfce{nullptr};
    emissao::DocumentWorkflows nota{&cfe, &nfce, &nfe};
    Impressora impressora;
    dfe::NfeWorkflows impressas{&impressora};
};

TEST_F(NfceWindow, ASaleFromTheErpBecomesAnAuthorizedNfce) {
    sim.enqueue("V;701;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n"
                "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;");
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.posts().empty(); }, 60000));
    const auto post = sim.posts().front();
    EXPECT_EQ(post.id, 701);
    EXPECT_TRUE(post.resposta.starts_with("42;")) << post.resposta.substr(0, 200);
    EXPECT_TRUE(post.resposta.ends_with("NFCe emitido com sucesso")) << post.resposta.substr(0, 200);
    EXPECT_EQ(sefaz->autorizadas(), 1u);
    EXPECT_EQ(emissao::RegistroVenda::estado(home(), emissao::TipoRegistro::NFCe, 701),
              emissao::EstadoRegistro::Emitido);
    const auto ini = config::IniFile::load(home() / "CFe.ini");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->read("Geral", "edtSeqNfce").value_or(""), "42");
    // The settings page shows the number the workflow wrote.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->configuracoes().form().edit(config::Key::edtSeqNfce)->text() == QStringLiteral("42"); },
        3000));
}

// While the NFC-e goes to the authority the status window says which stage it is in, and it
// goes away when the authority has answered.
TEST_F(NfceWindow, TheStatusWindowShowsTheStageOfTheNfce) {
    sefazsim::Falha lenta = sefazsim::falha(sefazsim::TipoFalha::Lenta);
    lenta.atraso = std::chrono::milliseconds(2000);
    sefaz->definirFalha(sefazsim::ServicoSim::Autorizacao, lenta);
    sim.enqueue("V;705;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n"
                "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;");
    start();
    app::StatusWindow& status = port.statusWindow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status.isVisible() && status.statusText() == QStringLiteral("Enviando dados da NFCe..."); },
        30000))
        << status.statusText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.posts().empty(); }, 60000));
    EXPECT_TRUE(sim.posts().front().resposta.ends_with("NFCe emitido com sucesso"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status.isVisible(); }, 5000)) << status.statusText().toStdString();
}

// A sale whose customer line asks for an NF-e ("2") becomes an authorized NF-e through the
// polling cycle; then "Cancelar Nfe" cancels it from its file, and the ERP hears both.
TEST_F(NfceWindow, AnNfeFromTheErpAndItsCancellationFromTheButton) {
    settings.setFlag(config::Key::cbNFe, true);
    settings.setInteger(config::Key::edtSeqNfe, 99);
    sim.enqueue("V;702;0;1;0;;CLIENTE;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n"
                "2;CLIENTE TESTE LTDA;11.222.333/0001-81;;Rua A;12;;Sao Paulo;SP;Centro;01001-000;50308;1058;;\r\n"
                "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;");
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.posts().empty(); }, 60000));
    const auto emitida = sim.posts().front();
    EXPECT_EQ(emitida.id, 702);
    EXPECT_TRUE(emitida.resposta.starts_with("100;")) << emitida.resposta.substr(0, 200);
    EXPECT_TRUE(emitida.resposta.ends_with("Danfe emitido com sucesso")) << emitida.resposta.substr(0, 200);
    const auto registro = emissao::RegistroVenda::carregar(home(), emissao::TipoRegistro::NFe, 702);
    ASSERT_TRUE(registro);
    const std::string chave = registro->ler(emissao::CampoRegistro::Chave);
    ASSERT_EQ(chave.size(), 44u);

    find<QPushButton>("btnCancelarNfe")->click();
    auto* files = waitForDialog<QFileDialog>();
    ASSERT_NE(files, nullptr);
    QTest::keyClicks(child<QLineEdit>(files, "fileNameEdit"),
                     QString::fromStdString((home() / "Notas/NFe/Emitidas" / (chave + "-nfe.xml")).string()));
    static_cast<QDialog*>(files)->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sefaz->cancelada(chave); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.posts().size() >= 2; }, 30000));
    EXPECT_TRUE(sim.posts().back().resposta.ends_with("Cancelado com Sucesso"))
        << sim.posts().back().resposta.substr(0, 200);
    // The sale's record says so, though no sale was loaded when the button ran: the ERP asking
    // for the sale again gets no living NF-e.
    const auto depois = emissao::RegistroVenda::carregar(home(), emissao::TipoRegistro::NFe, 702);
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->estado(), emissao::EstadoRegistro::Cancelado);
    EXPECT_FALSE(depois->ler(emissao::CampoRegistro::ChaveCancelamento).empty());
}

// "Imprimir Evento": the NF-e and then its event, each chosen in its file dialog, reach the printer.
TEST_F(NfceWindow, ImprimirEventoPrintsTheChosenNfeAndItsEvent) {
    const std::string chave = nfeEmitidaPeloErp(703);
    ASSERT_EQ(chave.size(), 44u);
    imprimirComImpressora();

    // Cancelled from its button, it prints with the cancelled mark and leaves its event.
    find<QPushButton>("btnCancelarNfe")->click();
    ASSERT_TRUE(escolher("Selecione a NFE", home() / "Notas/NFe/Emitidas" / (chave + "-nfe.xml")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return impressora.impressos().size() == 1; }, 30000));
    EXPECT_EQ(impressora.impressos().front(), "danfe cancelada 100");
    const auto evento = home() / "Notas/NFe/Eventos" / ("110111" + chave + "01-procEventoNFe.xml");
    ASSERT_TRUE(std::filesystem::exists(evento));

    find<QPushButton>("btnImprimirEvento")->click();
    ASSERT_TRUE(escolher("Selecione a NFE", home() / "Notas/NFe/Emitidas" / (chave + "-nfe.xml")));
    ASSERT_TRUE(escolher("Selecione o Evento", evento));
    ASSERT_TRUE(QTest::qWaitFor([&] { return impressora.impressos().size() == 2; }, 10000));
    EXPECT_EQ(impressora.impressos().back(), "evento 100 " + chave + "01");
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 3000));
}

// "Imprimir Danfe": by the sale's number, or, with no number, from the file chosen and confirmed.
TEST_F(NfceWindow, ImprimirDanfePrintsBySaleNumberOrFromTheChosenFile) {
    const std::string chave = nfeEmitidaPeloErp(704);
    ASSERT_EQ(chave.size(), 44u);
    imprimirComImpressora();

    find<QPushButton>("btnImprimirDanfe")->click();
    auto* numero = waitForDialog<QInputDialog>();
    ASSERT_NE(numero, nullptr);
    numero->setTextValue(QStringLiteral("704"));
    numero->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return impressora.impressos().size() == 1; }, 10000));
    EXPECT_EQ(impressora.impressos().back(), "danfe 100");

    find<QPushButton>("btnImprimirDanfe")->click();
    numero = waitForDialog<QInputDialog>();
    ASSERT_NE(numero, nullptr);
    numero->accept(); // no number: the file dialog
    ASSERT_TRUE(escolher("Selecione a NFE", home() / "Notas/NFe/Emitidas" / (chave + "-nfe.xml")));
    auto* pergunta = waitForDialog<app::QuestionDialog>();
    ASSERT_NE(pergunta, nullptr);
    EXPECT_EQ(pergunta->windowTitle(), QString::fromUtf8("Reimpressão"));
    EXPECT_EQ(child<QPlainTextEdit>(pergunta, "Memo1")->toPlainText(),
              QString::fromUtf8("Deseja Reimprimir o Danfe de Nº: 100.?"));
    click(child<QPushButton>(pergunta, "btnSim"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return impressora.impressos().size() == 2; }, 10000));
    EXPECT_EQ(impressora.impressos().back(), "danfe 100");
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->timer1Enabled(); }, 3000));
}

} // namespace
} // namespace quillet::test
