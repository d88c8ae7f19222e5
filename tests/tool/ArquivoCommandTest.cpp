// `quillet-tool arquivo`: the period's archive from the settings' folders, and with --enviar the
// accountant's mailbox on a real SMTP server (aiosmtpd on loopback) receiving it.
#include "tool/ArquivoCommand.h"

#include "config/ProgramFolder.h"
#include "config/SecretBox.h"
#include "config/Settings.h"

#include "support/MailFixtures.h"
#include "support/SmtpTestServer.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

using namespace quillet;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kUsuario = "loja@padaria.com.br";
const std::string kSenha = "segredo-do-email";

std::string key(int n) {
    return ("35251208723218000186599000040190000" + std::to_string(100000000 + n)).substr(0, 44);
}

struct ArquivoCommand : ::testing::Test {
    ArquivoCommand() { config::createFolderTree(home()); }
    fs::path home() const { return dir / "programa"; }

    // The accountant's addresses and the server in section Email, the password sealed with this
    // machine's key, and the test CA trusted by the program folder.
    void configure(const test::SmtpTestServer& server, const std::string& contador) {
        auto box = config::SecretBox::open(dir / "machine.key");
        ASSERT_TRUE(box) << box.error();
        auto s = config::Settings::load(home(), &*box);
        using config::Key;
        s.set(Key::edtServidor, "127.0.0.1");
        s.set(Key::edtPorta, std::to_string(server.port()));
        s.set(Key::edtUserName, kUsuario);
        s.set(Key::edtPassword, kSenha);
        s.set(Key::edtRemetente, "Padaria");
        s.set(Key::edtContador, contador);
        s.setFlag(Key::cbAutentic, true);
        ASSERT_TRUE(s.saveMail(*box));
        ASSERT_EQ(test::readFile(home() / "CFe.ini").find(kSenha), std::string::npos);
        fs::create_directories(home() / "Certificados/confiaveis");
        fs::copy_file(server.caFile(), home() / "Certificados/confiaveis/ca.pem");
    }

    int run(std::vector<std::string> extra, json* parsed = nullptr) {
        std::vector<std::string> args{"--home", home().string(), "--key-file", (dir / "machine.key").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<std::string_view> views(args.begin(), args.end());
        std::ostringstream out;
        const int rc = tool::arquivoCommand(views, out, errors);
        if (parsed) *parsed = out.str().empty() ? json() : json::parse(out.str());
        return rc;
    }

    // December 2025's documents and their neighbours.
    std::set<std::string> writeDecember() {
        const auto autorizados = config::resolvePath(home(), "xml/cfe/Autorizados");
        const auto s = config::Settings::defaults(home());
        test::putFile(autorizados / (key(1) + ".xml"), test::cfeXml("2025-12-31", key(1)), "2026-01-02");
        test::putFile(autorizados / (key(2) + ".xml"), test::cfeXml("2026-01-01", key(2)), "2026-01-02");
        test::putFile(autorizados / (key(3) + ".xml"), test::cfeXml("2024-12-15", key(3)), "2026-01-02");
        test::putFile(s.folder(config::Key::PathSalvarNFCe) / (key(4) + "-nfe.xml"),
                      test::nfeProcXml("2025-12-01", "65", "100", key(4)), "2026-01-02");
        test::putFile(s.folder(config::Key::PathEventoNFCe) / (key(4) + "-procEventoNFe.xml"),
                      test::procEventoXml("2025-12-02", "135", key(4)), "2026-01-02");
        return {"CFe/" + key(1) + ".xml", "NFCe/" + key(4) + "-nfe.xml", "Eventos/" + key(4) + "-procEventoNFe.xml"};
    }

    test::TempDir dir;
    std::ostringstream errors;
};

std::set<std::string> names(const std::map<std::string, std::string>& zip) {
    std::set<std::string> out;
    for (const auto& [n, _] : zip)
        out.insert(n);
    return out;
}

} // namespace

TEST_F(ArquivoCommand, TheAccountantsMailboxReceivesThePeriodsDocumentsAndNoOther) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    configure(server, "contador@escritorio.com.br;;fiscal@escritorio.com.br;");
    const auto expected = writeDecember();
    json j;
    ASSERT_EQ(run({"--de", "2025-12-01", "--ate", "2025-12-31", "--enviar"}, &j), 0) << errors.str();

    ASSERT_TRUE(j["arquivo"].is_string());
    std::set<std::string> listed;
    for (const auto& f : j["arquivos"])
        listed.insert(f["nome"].get<std::string>());
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(j["envios"].size(), 2u);

    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["rcpt_tos"], json::array({"contador@escritorio.com.br"}));
    EXPECT_EQ(messages[1]["rcpt_tos"], json::array({"fiscal@escritorio.com.br"}));
    for (const auto& m : messages) {
        EXPECT_EQ(m["headers"]["Subject"], "Arquivo XML Ref.: 01/12/2025 a 31/12/2025");
        ASSERT_EQ(m["attachments"].size(), 1u);
        EXPECT_EQ(names(test::readZip(m["attachments"][0]["file"].get<std::string>())), expected);
    }
    EXPECT_EQ(errors.str().find(kSenha), std::string::npos);
}

TEST_F(ArquivoCommand, ExitsOneWhenTheServerRefusesAnAddress) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha,
                                               "--refuse", "saiu@escritorio.com.br"});
    configure(server, "saiu@escritorio.com.br;contador@escritorio.com.br");
    writeDecember();
    json j;
    EXPECT_EQ(run({"--de", "2025-12-01", "--ate", "2025-12-31", "--enviar"}, &j), 1);
    ASSERT_EQ(j["envios"].size(), 2u);
    EXPECT_FALSE(j["envios"][0]["enviado"].get<bool>());
    EXPECT_NE(j["envios"][0]["erro"].get<std::string>().find("recusou o destinatário"), std::string::npos);
    EXPECT_TRUE(j["envios"][1]["enviado"].get<bool>());
    EXPECT_EQ(server.messages().size(), 1u);
}

TEST_F(ArquivoCommand, AnEmptyPeriodSendsWithoutAttachment) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    configure(server, "contador@escritorio.com.br");
    writeDecember();
    json j;
    ASSERT_EQ(run({"--de", "2025-11-01", "--ate", "2025-11-30", "--enviar"}, &j), 0) << errors.str();
    EXPECT_TRUE(j["arquivo"].is_null());
    EXPECT_TRUE(j["arquivos"].empty());
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0]["attachments"].empty());
    EXPECT_NE(
        messages[0]["html"].get<std::string>().find("Nenhum documento fiscal no período de 01/11/2025 a 30/11/2025"),
        std::string::npos);
}

TEST_F(ArquivoCommand, WithoutEnviarOnlyBuildsAndBadArgumentsFail) {
    const auto expected = writeDecember();
    json j;
    ASSERT_EQ(run({"--de", "2025-12-01", "--ate", "2025-12-31"}, &j), 0) << errors.str();
    EXPECT_EQ(names(test::readZip(j["arquivo"].get<std::string>())), expected);
    EXPECT_FALSE(j.contains("envios"));

    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--de", "2025-12-31", "--ate", "2025-12-01"},
             {"--de", "31/12/2025", "--ate", "2025-12-31"},
             {"--de", "2025-02-30", "--ate", "2025-03-01"},
             {"--ate", "2025-12-31"},
             {"--de", "2025-12-01", "--ate", "2025-12-31", "--outro"},
         }) {
        SCOPED_TRACE(bad[1]);
        EXPECT_EQ(run(bad), 1);
    }
    // Sending without an accountant's address says so and sends nothing.
    EXPECT_EQ(run({"--de", "2025-12-01", "--ate", "2025-12-31", "--enviar"}, &j), 1);
    EXPECT_EQ(j["erro"], "Informe o Destinatário (Email do Contador)");
}

// The executable, as a scheduled job runs it: the network module loaded, the machine key named on
// the command line, the JSON on standard output and the exit status telling whether every message
// was accepted.
TEST_F(ArquivoCommand, TheExecutableMailsTheArchiveAndItsExitStatusTellsTheOutcome) {
    const auto expected = writeDecember();
    const std::vector<std::string> args{
        "arquivo", "--home",     home().string(), "--key-file", (dir / "machine.key").string(),
        "--de",    "2025-12-01", "--ate",         "2025-12-31", "--enviar"};
    {
        test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
        configure(server, "contador@escritorio.com.br");
        const test::Execucao e = test::executarTool(args);
        ASSERT_EQ(e.status, 0) << e.erro << e.saida;
        ASSERT_TRUE(e.j.is_object()) << e.saida;
        std::set<std::string> listed;
        for (const auto& f : e.j["arquivos"])
            listed.insert(f["nome"].get<std::string>());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(names(test::readZip(e.j["arquivo"].get<std::string>())), expected);
        ASSERT_EQ(e.j["envios"].size(), 1u);
        EXPECT_EQ(e.j["envios"][0]["destinatario"], "contador@escritorio.com.br");
        EXPECT_TRUE(e.j["envios"][0]["enviado"].get<bool>());
        const auto messages = server.messages();
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_EQ(messages[0]["attachments"].size(), 1u);
        EXPECT_EQ(names(test::readZip(messages[0]["attachments"][0]["file"].get<std::string>())), expected);
        EXPECT_EQ(e.erro.find(kSenha), std::string::npos);
        EXPECT_EQ(e.saida.find(kSenha), std::string::npos);
    }
    // A server that refuses the address: the run says so in its JSON and exits 1.
    fs::remove(home() / "Certificados/confiaveis/ca.pem");
    test::SmtpTestServer server(dir / "smtp-recusa", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha,
                                                      "--refuse", "contador@escritorio.com.br"});
    configure(server, "contador@escritorio.com.br");
    const test::Execucao e = test::executarTool(args);
    EXPECT_EQ(e.status, 1) << e.erro << e.saida;
    ASSERT_TRUE(e.j.is_object()) << e.saida;
    ASSERT_EQ(e.j["envios"].size(), 1u);
    EXPECT_FALSE(e.j["envios"][0]["enviado"].get<bool>());
    EXPECT_NE(e.j["envios"][0]["erro"].get<std::string>().find("recusou o destinatário"), std::string::npos);
    EXPECT_TRUE(server.messages().empty());
}
