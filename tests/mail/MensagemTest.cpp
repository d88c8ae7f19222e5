// The period, the recipients, the subject and body rules, and the account read from the settings.
#include "mail/Mensagem.h"
#include "config/Settings.h"
#include "mail/ContaEmail.h"
#include "mail/MailTexts.h"
#include "mail/Periodo.h"

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::mail;
using namespace std::chrono_literals;

TEST(Periodo, IsThePreviousCalendarMonth) {
    struct Case {
        Data hoje, inicio, fim;
    } cases[] = {
        {2025y / 12 / 14, 2025y / 11 / 1, 2025y / 11 / 30},
        {2026y / 1 / 10, 2025y / 12 / 1, 2025y / 12 / 31},
        {2024y / 3 / 31, 2024y / 2 / 1, 2024y / 2 / 29},
        {2025y / 3 / 1, 2025y / 2 / 1, 2025y / 2 / 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatarDataIso(c.hoje));
        const Periodo p = periodoAnterior(c.hoje);
        EXPECT_EQ(p.inicio, c.inicio);
        EXPECT_EQ(p.fim, c.fim);
    }
}

TEST(Periodo, DatesAsTheFieldsAndDocumentsWriteThem) {
    EXPECT_EQ(lerDataBr("30/11/2025"), Data(2025y / 11 / 30));
    EXPECT_EQ(lerDataIso("2017-07-12T09:45:50-03:00"), Data(2017y / 7 / 12));
    EXPECT_EQ(lerDataCompacta("20150718"), Data(2015y / 7 / 18));
    for (const char* bad : {"31/11/2025", "  /  /    ", "", "1/1/2025", "29/02/2025"})
        EXPECT_FALSE(lerDataBr(bad)) << bad;
    for (const char* bad : {"2025-02-29", "2025-1-01", "2025-01-01X", "20251301"})
        EXPECT_FALSE(lerDataIso(bad)) << bad;
    EXPECT_EQ(formatarDataBr(2025y / 1 / 5), "05/01/2025");
}

TEST(Destinatarios, EmptyPiecesAreSkippedAndEveryAddressIsChecked) {
    using V = std::vector<std::string>;
    struct Case {
        const char* para;
        V enderecos;
        std::string erro;
    } cases[] = {
        {"contador@escritorio.com.br", V{"contador@escritorio.com.br"}, ""},
        {"a@x.com.br;;b@y.com.br;;", V{"a@x.com.br", "b@y.com.br"}, ""},
        {" ; a@x.com.br ; A@X.com.br;", V{"a@x.com.br"}, ""},
        {"", V{}, std::string(kInformeDestinatario)},
        {"   ", V{}, std::string(kInformeDestinatario)},
        {"contador.escritorio.com.br", V{}, std::string(kEmailInvalido)},
        {"a@x.com.br;b@", V{}, std::string(kEmailInvalido) + ": b@"},
        {"a@x.com.br, b@y.com.br", V{}, std::string(kEmailInvalido) + ": a@x.com.br, b@y.com.br"},
        {"a@x.com.br\r\nBcc: z@z.com", V{}, std::string(kEmailInvalido) + ": a@x.com.br\r\nBcc: z@z.com"},
        {"<a@x.com.br>", V{}, std::string(kEmailInvalido) + ": <a@x.com.br>"},
        {"a@localhost", V{}, std::string(kEmailInvalido) + ": a@localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.para);
        const auto r = lerDestinatarios(c.para);
        if (c.erro.empty()) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, c.enderecos);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.erro);
        }
    }
}

TEST(Assunto, TypedSubjectIsKeptAndTheArchiveSubjectOnlyFillsAnEmptyOne) {
    const Periodo novembro{2025y / 11 / 1, 2025y / 11 / 30};
    EXPECT_EQ(assuntoDoEnvio("XML de novembro", novembro).value(), "XML de novembro");
    EXPECT_EQ(assuntoDoEnvio("  ", novembro).value(), "Arquivo XML Ref.: 01/11/2025 a 30/11/2025");
    EXPECT_EQ(assuntoDoEnvio("Recibos", std::nullopt).value(), "Recibos");
    EXPECT_EQ(assuntoDoEnvio("", std::nullopt).error(), kInformeAssunto);
}

TEST(Corpo, EveryLineEndsInABreakAndTypedMarkupStaysText) {
    const std::string html = corpoHtml(kTextoPadrao);
    EXPECT_NE(html.find("<body>\r\n<br/>\r\nFavor, conferir o anexo e confirmar o recebimento.<br/>\r\n</body>"),
              std::string::npos)
        << html;
    EXPECT_NE(corpoHtml("Notas <b>1 & 2</b>").find("Notas &lt;b&gt;1 &amp; 2&lt;/b&gt;<br/>"), std::string::npos);
}

TEST(Cabecalho, TypedTextCannotAddHeadersAndAccentsAreEncoded) {
    EXPECT_EQ(textoDeCabecalho("XML de novembro"), "XML de novembro");
    const std::string h = textoDeCabecalho("Relatório\r\nBcc: intruso@x.com");
    EXPECT_EQ(h.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(h.rfind("=?UTF-8?B?", 0), 0u);
    EXPECT_EQ(enderecoComNome("Loja \"Centro\"", "loja@x.com.br"), "\"Loja \\\"Centro\\\"\" <loja@x.com.br>");
    EXPECT_EQ(enderecoComNome("", "loja@x.com.br"), "<loja@x.com.br>");
}

TEST(ContaEmail, ServerIsAnIndexOrATypedHostAndTheFieldsAreChecked) {
    auto settings = config::Settings::defaults("/tmp/quillet-nao-usado");
    using config::Key;
    settings.set(Key::edtUserName, "loja@padaria.com.br");
    settings.set(Key::edtPassword, "s3nh4");
    auto conta = contaDaConfiguracao(settings);
    ASSERT_TRUE(conta) << conta.error();
    EXPECT_EQ(conta->host, "smtp.gmail.com"); // the default, third of the list
    EXPECT_EQ(conta->porta, 587);

    settings.set(Key::edtServidor, " smtp.padaria.com.br ");
    EXPECT_EQ(contaDaConfiguracao(settings)->host, "smtp.padaria.com.br");
    settings.set(Key::edtServidor, "0");
    EXPECT_EQ(contaDaConfiguracao(settings)->host, kServidoresSmtp[0]);

    struct Case {
        Key key;
        const char* value;
        const char* erro;
    } bad[] = {
        {Key::edtServidor, "10", "Informe o servidor de e-mail (Servidor / Host)"},
        {Key::edtServidor, "-1", "Informe o servidor de e-mail (Servidor / Host)"},
        {Key::edtServidor, "smtp.x.com/caminho?a=1", "Servidor de e-mail inválido: smtp.x.com/caminho?a=1"},
        {Key::edtServidor, "usuario@smtp.x.com", "Servidor de e-mail inválido: usuario@smtp.x.com"},
        {Key::edtPorta, "abc", "Porta inválida: abc"},
        {Key::edtPorta, "70000", "Porta inválida: 70000"},
        {Key::edtUserName, "loja", "Informe em UserName o endereço de e-mail do remetente, que é também o login"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.value);
        auto s = settings;
        s.set(c.key, c.value);
        const auto r = contaDaConfiguracao(s);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.erro);
    }
}
