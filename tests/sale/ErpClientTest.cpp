#include "sale/ErpClient.h"

#include "ErpSimulator.h"
#include "support/SelfSignedCert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;
using sale::ErpClient;
using sim::ErpSimulator;
using sim::FailMode;

namespace {

struct Service {
    // Starting in the constructor means sim.url() is ready to use as soon as a Service exists; the
    // simulator is destroyed together with it.
    explicit Service(sim::ErpSimOptions options = {}) : sim(std::move(options)) { sim.start(); }
    // The settings are the address, whether the server certificate is checked, and the timeout in
    // milliseconds.
    ErpClient client(long timeoutMs = 5000) { return ErpClient({sim.url(), true, timeoutMs}); }
    ErpSimulator sim;
};

// ASSERT_FALSE leaves only this helper, not the calling test. It has to come first because error()
// is read right after it.
void expectError(const Result<std::string, std::string>& r, const std::string& part) {
    ASSERT_FALSE(r) << "expected an error, got: " << *r;
    EXPECT_NE(r.error().find(part), std::string::npos) << r.error();
}

} // namespace

TEST(ErpClient, FetchesQueuedSalesThenSem) {
    sim::ErpSimOptions options;
    options.token = "tok-loja";
    Service s(options);
    s.sim.enqueue("V;1234;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n1;ARROZ;;5102;UN;1;3;18;0;0;0;102;;;;;");
    auto c = s.client();
    const auto first = c.getVendaFiscalCaixa("tok-loja", 0);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first,
              "V;1234;0;1;0;;MARIA;1;A;DINHEIRO;1;;0;0;0;3;;;;3;0;0;\r\n1;ARROZ;;5102;UN;1;3;18;0;0;0;102;;;;;");
    EXPECT_EQ(c.getVendaFiscalCaixa("tok-loja", 0).value(), "sem");
    EXPECT_EQ(c.getVendaFiscalString("tok-loja").value(), "sem");
    EXPECT_EQ(c.getVendaFiscalMesa("tok-loja", 3).value(), "sem");
    // A wrong token is refused by the service, and the message does not repeat it.
    const auto refused = c.getVendaFiscalCaixa("tok-outra", 0);
    expectError(refused, "Token inválido");
    EXPECT_EQ(refused.error().find("tok-outra"), std::string::npos);
}

TEST(ErpClient, PostsResultLinesUnchanged) {
    Service s;
    auto c = s.client();
    // CRLF, quotes, an escaped ampersand, accents and Chinese characters share one line, so a
    // transport step that escapes without undoing it would show up in the comparison.
    const std::string line = "123;0;35151234567890123456789012345678901234567890;<?xml version=\"1.0\"?>\r\n<CFe>"
                             "<emit>Pão &amp; Cia</emit></CFe>\r\n;;Emitido com Sucesso — 中文";
    ASSERT_TRUE(c.setVendaFiscal("tok", 1234, line));
    const auto posts = s.sim.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].id, 1234);
    EXPECT_EQ(posts[0].resposta, line);
}

// A text cut in the middle of a character, or a stray Windows-1252 byte, must not cost the ERP
// the whole line: the envelope is always UTF-8, each bad byte a U+FFFD.
TEST(ErpClient, ALineWithInvalidUtf8StillReachesTheErp) {
    Service s;
    auto c = s.client();
    const std::string cortada = std::string(";0;;;;Erro Retorno Sefaz - Valida") + "\xC3";
    ASSERT_TRUE(c.setVendaFiscal("tok", 1234, cortada + "|S\xE3o"));
    EXPECT_EQ(s.sim.invalidEnvelopes(), 0);
    const auto posts = s.sim.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].resposta, ";0;;;;Erro Retorno Sefaz - Valida\uFFFD|S\uFFFDo");
}

TEST(ErpClient, EachFailureIsAnErrorWithAClearMessage) {
    Service s;
    // The 700 ms limit is what makes the Slow case end in "tempo esgotado" without a long wait.
    auto c = s.client(700);
    const struct {
        FailMode mode;
        const char* expected;
    } cases[] = {
        {FailMode::Http500, "respondeu HTTP 500 a getVendaFiscalCaixa"},
        {FailMode::Fault, "recusou getVendaFiscalCaixa: Falha simulada do ERP"},
        {FailMode::Garbage, "Resposta ilegível do serviço do ERP a getVendaFiscalCaixa"},
        {FailMode::Slow, "tempo esgotado"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expected);
        s.sim.setFailure(k.mode, 1, 2000);
        expectError(c.getVendaFiscalCaixa("t", 0), k.expected);
    }
    EXPECT_TRUE(c.getVendaFiscalCaixa("t", 0)); // and the next call works again
}

TEST(ErpClient, UnreachableOrUnconfiguredService) {
    int port = 0;
    {
        Service s;
        // stoi stops at the first non-digit, so a path after the port does no harm: "8123/soap"
        // gives 8123. The port must be read before the block ends and the simulator goes away.
        port = std::stoi(s.sim.url().substr(s.sim.url().rfind(':') + 1));
    } // stopped: nothing listens on the port any more
    ErpClient gone({"http://127.0.0.1:" + std::to_string(port) + "/soap", true, 2000});
    expectError(gone.getVendaFiscalCaixa("t", 0), "Não foi possível acessar o serviço do ERP em http://127.0.0.1:");
    ErpClient empty({"", true, 2000});
    expectError(empty.getVendaFiscalCaixa("t", 0), "informe o endereço (defURL)");
    expectError(empty.setVendaFiscal("t", 1, "x"), "informe o endereço (defURL)");
}

TEST(ErpClient, HttpsChecksTheServerCertificateUnlessToldNotTo) {
    test::TempDir dir;
    test::writeSelfSignedCert(dir / "cert.pem", dir / "key.pem");
    sim::ErpSimOptions options;
    options.certFile = dir / "cert.pem";
    options.keyFile = dir / "key.pem";
    Service s(options);
    ASSERT_TRUE(s.sim.url().starts_with("https://"));
    // Both clients talk to the same server; only the second setting differs, so the refusal can
    // come only from the certificate check.
    ErpClient checking({s.sim.url(), true, 5000});
    expectError(checking.getVendaFiscalCaixa("t", 0), "Não foi possível acessar");
    ErpClient trusting({s.sim.url(), false, 5000});
    const auto r = trusting.getVendaFiscalCaixa("t", 0);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "sem");
}
