// Sending through a real SMTP server on loopback (aiosmtpd): STARTTLS, implicit TLS, AUTH, the
// server's certificate checked against the trust store, refusals and retries.
#include "mail/SmtpSender.h"
#include "mail/MailTexts.h"
#include "mail/Mensagem.h"

#include "support/MailFixtures.h"
#include "support/SmtpTestServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kUsuario = "loja@padaria.com.br";
const std::string kSenha = "S3nh@-do-Email";

struct Envio : ::testing::Test {
    // A program folder that trusts the test CA, as a shop does by copying it there.
    void trustTestCa(const test::SmtpTestServer& server) {
        fs::create_directories(home / "Certificados/confiaveis");
        // Removed first: MinGW's copy_file takes any two files for one (no inode numbers on
        // Windows) and refuses to overwrite.
        fs::remove(home / "Certificados/confiaveis/ca-teste.pem");
        fs::copy_file(server.caFile(), home / "Certificados/confiaveis/ca-teste.pem");
    }
    mail::ContaEmail conta(const test::SmtpTestServer& server, bool implicit = false) const {
        mail::ContaEmail c;
        c.host = "127.0.0.1";
        c.porta = server.port();
        c.usuario = kUsuario;
        c.senha = kSenha;
        c.remetente = "Padaria São João";
        c.confirmacao = true;
        c.startTls = !implicit;
        c.tlsImplicito = implicit;
        return c;
    }
    mail::SmtpSender sender(const mail::ContaEmail& c) const {
        mail::SmtpSender s(c, net::TrustStore::load(home));
        s.setPausaEntreTentativas(std::chrono::milliseconds(10));
        s.setTempoLimite(std::chrono::milliseconds(10000));
        return s;
    }
    mail::Lote lote(std::vector<std::string> to, std::vector<fs::path> anexos = {}) const {
        return {std::move(to), "Padaria São João", "Arquivo XML Ref.: 01/11/2025 a 30/11/2025",
                mail::corpoHtml(mail::kTextoPadrao), std::move(anexos)};
    }

    test::TempDir dir;
    fs::path home = dir / "programa";
};

struct Recorder : mail::ObservadorEnvio {
    void antesDaMensagem(const std::string& d, const std::string& assunto) override {
        before.push_back(d + "|" + assunto);
    }
    void etapa(mail::Etapa e) override { stages.push_back(static_cast<int>(e)); }
    void depoisDaMensagem(const std::string& d, const mail::ResultadoEnvio& r) override {
        after.push_back(d + "|" + (r.enviado ? std::string("enviado") : r.erro));
    }
    std::vector<std::string> before;
    std::vector<int> stages;
    std::vector<std::string> after;
};

} // namespace

TEST_F(Envio, StartTlsWithLoginSendsOneMessagePerRecipientWithTheArchive) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    trustTestCa(server);
    const fs::path zip = dir / "tmp/XMLs-26_01_10.Zip";
    test::writeFile(zip, std::string("PK\x05\x06", 4) + std::string(18, '\0')); // an empty archive
    Recorder rec;
    const auto results = mail::enviarLote(sender(conta(server)),
                                          lote({"contador@escritorio.com.br", "fiscal@escritorio.com.br"}, {zip}), rec);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) {
        EXPECT_TRUE(r.resultado.enviado) << r.resultado.erro;
        EXPECT_EQ(r.resultado.tentativas, 1);
    }
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u);
    const char* to[] = {"contador@escritorio.com.br", "fiscal@escritorio.com.br"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const json& m = messages[i];
        EXPECT_EQ(m["rcpt_tos"], json::array({to[i]}));
        EXPECT_EQ(m["mail_from"], kUsuario);
        EXPECT_EQ(m["login"], kUsuario);
        EXPECT_TRUE(m["tls"].get<bool>());
        const json& h = m["headers"];
        EXPECT_EQ(h["Subject"], "Arquivo XML Ref.: 01/11/2025 a 30/11/2025");
        EXPECT_EQ(h["From"], "Padaria São João <loja@padaria.com.br>");
        EXPECT_EQ(h["To"], "Padaria São João <" + std::string(to[i]) + ">");
        EXPECT_EQ(h["Disposition-Notification-To"], "<loja@padaria.com.br>");
        EXPECT_EQ(h["X-Priority"], "1 (Highest)");
        EXPECT_NE(m["html"].get<std::string>().find("<br/>\r\nFavor, conferir o anexo e confirmar o recebimento.<br/>"),
                  std::string::npos);
        ASSERT_EQ(m["attachments"].size(), 1u);
        EXPECT_EQ(m["attachments"][0]["filename"], "XMLs-26_01_10.Zip");
        EXPECT_EQ(m["attachments"][0]["content_type"], "application/zip");
        EXPECT_EQ(m["attachments"][0]["disposition"], "attachment");
        EXPECT_EQ(test::readFile(m["attachments"][0]["file"].get<std::string>()), test::readFile(zip));
    }
    EXPECT_EQ(rec.before,
              (std::vector<std::string>{"contador@escritorio.com.br|Arquivo XML Ref.: 01/11/2025 a 30/11/2025",
                                        "fiscal@escritorio.com.br|Arquivo XML Ref.: 01/11/2025 a 30/11/2025"}));
    EXPECT_EQ(rec.after,
              (std::vector<std::string>{"contador@escritorio.com.br|enviado", "fiscal@escritorio.com.br|enviado"}));
    // Each message goes through every stage once, in order, from start to done.
    const std::vector<int> once{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<int> both = once;
    both.insert(both.end(), once.begin(), once.end());
    EXPECT_EQ(rec.stages, both);
}

TEST_F(Envio, ImplicitTlsWithLoginAndATypedSubjectWithoutAttachment) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "implicit", "--user", kUsuario, "--password", kSenha});
    trustTestCa(server);
    auto c = conta(server, true);
    c.confirmacao = false;
    mail::Email email{"contador@escritorio.com.br", "", "Relatório de março", mail::corpoHtml("Sem notas."), {}};
    const auto r = sender(c).enviar(email);
    ASSERT_TRUE(r.enviado) << r.erro;
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0]["tls"].get<bool>());
    EXPECT_EQ(messages[0]["headers"]["Subject"], "Relatório de março");
    EXPECT_FALSE(messages[0]["headers"].contains("Disposition-Notification-To"));
    EXPECT_TRUE(messages[0]["attachments"].empty());
}

TEST_F(Envio, AWrongPasswordIsReportedOnceWithoutThePassword) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", "outra"});
    trustTestCa(server);
    Recorder rec;
    const auto results = mail::enviarLote(sender(conta(server)), lote({"contador@escritorio.com.br"}), rec);
    ASSERT_EQ(results.size(), 1u);
    const auto& r = results[0].resultado;
    EXPECT_FALSE(r.enviado);
    EXPECT_EQ(r.tentativas, 1); // a refusal is final: three tries could lock the account
    EXPECT_NE(r.erro.find("O servidor de e-mail 127.0.0.1 recusou o login de loja@padaria.com.br"), std::string::npos)
        << r.erro;
    EXPECT_NE(r.erro.find("535"), std::string::npos) << r.erro;
    EXPECT_EQ(r.erro.find(kSenha), std::string::npos);
    EXPECT_EQ(rec.stages.back(), static_cast<int>(mail::Etapa::Erro));
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(Envio, ARefusedRecipientFailsAndTheNextOneIsStillSent) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha,
                                               "--refuse", "saiu@escritorio.com.br"});
    trustTestCa(server);
    Recorder rec;
    const auto results =
        mail::enviarLote(sender(conta(server)), lote({"saiu@escritorio.com.br", "contador@escritorio.com.br"}), rec);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].resultado.enviado);
    EXPECT_EQ(results[0].resultado.tentativas, 1);
    EXPECT_NE(results[0].resultado.erro.find("recusou o destinatário saiu@escritorio.com.br (550"), std::string::npos)
        << results[0].resultado.erro;
    EXPECT_TRUE(results[1].resultado.enviado) << results[1].resultado.erro;
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["rcpt_tos"], json::array({"contador@escritorio.com.br"}));
}

TEST_F(Envio, AnUntrustedCertificateStopsBeforeLoginAndNamesTheHostAndTheFolder) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", kUsuario, "--password", kSenha});
    const auto r = sender(conta(server)).enviar({"contador@escritorio.com.br", "", "x", "y", {}});
    EXPECT_FALSE(r.enviado);
    EXPECT_EQ(r.tentativas, 1);
    EXPECT_NE(r.erro.find("O certificado do servidor 127.0.0.1 não é confiável"), std::string::npos) << r.erro;
    EXPECT_NE(r.erro.find((home / "Certificados/confiaveis").string()), std::string::npos) << r.erro;
    EXPECT_TRUE(server.authAttempts().empty());
    EXPECT_TRUE(server.messages().empty());

    // The shop trusts the CA by copying it into the program folder: the same server is accepted.
    trustTestCa(server);
    const auto again = sender(conta(server)).enviar({"contador@escritorio.com.br", "", "x", "y", {}});
    EXPECT_TRUE(again.enviado) << again.erro;
}

TEST_F(Envio, APasswordIsNeverSentOverAConnectionWithoutTls) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "plain", "--user", kUsuario, "--password", kSenha});
    auto c = conta(server);
    c.startTls = false; // neither "Requer Autenticação" nor "Autenticação SSL"
    const auto r = sender(c).enviar({"contador@escritorio.com.br", "", "x", "y", {}});
    EXPECT_FALSE(r.enviado);
    EXPECT_NE(r.erro.find("não oferece conexão segura (STARTTLS); a senha não é enviada sem criptografia"),
              std::string::npos)
        << r.erro;
    EXPECT_TRUE(server.authAttempts().empty());
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(Envio, ATemporaryRefusalIsTriedUpToThreeTimes) {
    {
        test::SmtpTestServer server(dir / "smtp2", {"--mode", "implicit", "--tempfail", "2"});
        trustTestCa(server);
        auto c = conta(server, true);
        c.senha.clear();
        const auto r = sender(c).enviar({"contador@escritorio.com.br", "", "x", "y", {}});
        EXPECT_TRUE(r.enviado) << r.erro;
        EXPECT_EQ(r.tentativas, 3);
        EXPECT_EQ(server.messages().size(), 1u);
    }
    test::SmtpTestServer server(dir / "smtp3", {"--mode", "implicit", "--tempfail", "3"});
    trustTestCa(server);
    auto c = conta(server, true);
    c.senha.clear();
    const auto r = sender(c).enviar({"contador@escritorio.com.br", "", "x", "y", {}});
    EXPECT_FALSE(r.enviado);
    EXPECT_EQ(r.tentativas, 3);
    EXPECT_NE(r.erro.find("recusou a mensagem (451"), std::string::npos) << r.erro;
    EXPECT_TRUE(server.messages().empty());
}

TEST_F(Envio, AMissingAttachmentOrACancelSendsNothing) {
    test::SmtpTestServer server(dir / "smtp", {"--mode", "implicit"});
    trustTestCa(server);
    auto c = conta(server, true);
    c.senha.clear();
    Recorder rec;
    const auto results = mail::enviarLote(sender(c), lote({"a@x.com.br", "b@x.com.br"}, {dir / "tmp/sumiu.Zip"}), rec);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) {
        EXPECT_FALSE(r.resultado.enviado);
        EXPECT_NE(r.resultado.erro.find("Anexo não encontrado: " + (dir / "tmp/sumiu.Zip").string()),
                  std::string::npos);
    }
    // Whoever follows the batch through its observer (the window) hears the failure of each
    // message, though none was started.
    EXPECT_TRUE(rec.before.empty());
    EXPECT_TRUE(rec.stages.empty());
    EXPECT_EQ(rec.after, (std::vector<std::string>{"a@x.com.br|" + results[0].resultado.erro,
                                                   "b@x.com.br|" + results[1].resultado.erro}));
    std::atomic<bool> cancel{true};
    const auto r = sender(c).enviar({"a@x.com.br", "", "x", "y", {}}, {}, &cancel);
    EXPECT_FALSE(r.enviado);
    EXPECT_EQ(r.erro, mail::kEnvioInterrompido);
    EXPECT_TRUE(server.messages().empty());
}
