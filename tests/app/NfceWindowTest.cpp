// The tray application issuing an NFC-e end to end: the ERP simulator offers a sale, the engine
// behind the real window sends the NFC-e to the tax-authority simulator over TLS, and the ERP
// hears "NFCe emitido com sucesso".
#include "SefazSimulator.h"
#include "WindowFixture.h"
#include "app/SettingsForm.h"
#include "app/SettingsPage.h"
#include "config/IniFile.h"
#include "dfe/NfceWorkflows.h"
#include "emissao/RegistroVenda.h"

#include <QTest>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <map>

namespace quillet::test {
namespace {

// Certificates made once per test program by the scripts the other suites use.
std::filesystem::path certificados(const char* script, const char* nome) {
    static std::map<std::string, std::filesystem::path> feitos;
    auto& pasta = feitos[nome];
    if (pasta.empty()) {
        pasta = std::filesystem::temp_directory_path() /
                ("quillet-app-" + std::string(nome) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta);
        const std::string comando = "sh '" + std::string(script) + "' '" + pasta.string() + "' >/dev/null 2>&1";
        if (std::system(comando.c_str()) != 0) throw std::runtime_error(std::string(script) + " falhou");
    }
    return pasta;
}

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

    std::unique_ptr<sefazsim::SefazSimulator> sefaz;
    dfe::NfceWorkflows nfce{nullptr};
    emissao::DocumentWorkflows nota{&cfe, &nfce, &nfe};
};

TEST_F(NfceWindow, ASaleFromTheErpBecomesAnAuthorizedNfce) {
    sim.enqueue("V;701;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n"
                "1001;ARROZ 5KG;;5102;UN;2;3.50;18;0;0;0;102;;;;;");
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

// A sale whose customer line asks for an NF-e ("2") becomes an authorized NF-e through the
// polling cycle; then "Cancelar Nfe" cancels it from its file, and the ERP hears both.
TEST_F(NfceWindow, AnNfeFromTheErpAndItsCancellationFromTheButton) {
    settings.setFlag(config::Key::cbNFe, true);
    settings.setInteger(config::Key::edtSeqNfe, 99);
    sim.enqueue("V;702;0;1;0;;CLIENTE;1;A;DINHEIRO;1;;0;0;0;7.00;;;;7.00;0;0;\r\n"
                "2;CLIENTE TESTE LTDA;11.222.333/0001-81;;Rua A;12;;Sao Paulo;SP;Centro;01001-000;50308;1058;;\r\n"
                "1001;ARROZ 5KG;;5102;UN;2;3.50;18;0;0;0;102;;;;;");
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
}

} // namespace
} // namespace quillet::test
