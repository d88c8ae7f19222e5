// The service table: its lookup rules as a table of cases, the shop's NFeServicos.ini laid over
// the built-in table, and the built-in table checked against the published lists it comes from,
// row by row, for every state and shared authority.
#include "sefaz/TabelaServicos.h"
#include "base/TextHelpers.h"
#include "nfe/Apoio.h"
#include "nfe/QRCode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace quillet;
using sefaz::TabelaServicos;

namespace {

constexpr const char* kTabela = R"([NFe_XX_P]
NFeAutorizacao_4.00=https://xx/autorizacao400
NFeAutorizacao_3.10=https://xx/autorizacao310
NfeStatusServico=https://xx/status
Vazio_4.00=
[NFe_YY_P]
Usar=NFe_XX_P
NFeConsultaProtocolo_4.00=https://yy/consulta
[NFe_C1_P]
Usar=NFe_C2_P
[NFe_C2_P]
Usar=nfe_c1_p
[NFe_ZZ_P]
Usar=NFe_Sumiu_P
)";

TEST(TabelaServicos, LookupRules) {
    const TabelaServicos t = TabelaServicos::deTexto(kTabela, "teste.ini");
    const struct {
        const char* caso;
        const char* secao;
        const char* servico;
        int versao;
        const char* esperado; // the URL, or the whole error text
        int versaoAchada;     // 0: the bare key
    } casos[] = {
        {"the key of the version asked", "NFe_XX_P", "NFeAutorizacao", 400, "https://xx/autorizacao400", 400},
        {"the highest version not above it", "NFe_XX_P", "NFeAutorizacao", 350, "https://xx/autorizacao310", 310},
        {"no key that low: not the higher one", "NFe_XX_P", "NFeAutorizacao", 300,
         "URL para o serviço \"NFeAutorizacao\" não encontrada na sessão \"NFe_XX_P\" no arquivo \"teste.ini\"", 0},
        {"the bare key", "NFe_XX_P", "NfeStatusServico", 400, "https://xx/status", 0},
        {"names compare without case", "nfe_xx_p", "nfeautorizacao", 400, "https://xx/autorizacao400", 400},
        {"Usar follows the redirection", "NFe_YY_P", "NFeAutorizacao", 400, "https://xx/autorizacao400", 400},
        {"a section's own key before Usar", "NFe_YY_P", "NFeConsultaProtocolo", 400, "https://yy/consulta", 400},
        {"an empty value counts as absent", "NFe_XX_P", "Vazio", 400,
         "URL para o serviço \"Vazio\" não encontrada na sessão \"NFe_XX_P\" no arquivo \"teste.ini\"", 0},
        {"circular redirection", "NFe_C1_P", "NFeAutorizacao", 400,
         "Redirecionamento circular detectado: Sessão \"nfe_c1_p\" no arquivo \"teste.ini\"", 0},
        {"Usar naming a missing section", "NFe_ZZ_P", "NFeAutorizacao", 400,
         "Sessão \"NFe_Sumiu_P\", não encontrada no arquivo \"teste.ini\"", 0},
        {"a missing section", "NFCe_XX_H", "NFeAutorizacao", 400,
         "Sessão \"NFCe_XX_H\", não encontrada no arquivo \"teste.ini\"", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto r = t.url(c.secao, c.servico, c.versao);
        if (std::string(c.esperado).starts_with("https://")) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->url, c.esperado);
            EXPECT_EQ(r->versao.value_or(0), c.versaoAchada);
        } else {
            ASSERT_FALSE(r) << r->url;
            EXPECT_EQ(r.error(), c.esperado);
        }
    }
    const auto viaUsar = t.url("NFe_YY_P", "NFeAutorizacao", 400);
    ASSERT_TRUE(viaUsar);
    EXPECT_EQ(viaUsar->secao, "NFe_XX_P");
    EXPECT_EQ(viaUsar->caminho, (std::vector<std::string>{"NFe_YY_P", "NFe_XX_P"}));
}

// The NFC-e's QR-code and consultation addresses follow the same rules, the QR-code version
// standing in for the service version.
TEST(TabelaServicos, NfceAddressesFollowTheLookupRules) {
    const TabelaServicos t = TabelaServicos::deTexto(R"([NFCe_SP_H]
URL-QRCode_1.00=https://sp/qr100
URL-QRCode_2.00=https://sp/qr200
URL-ConsultaNFCe=https://sp/consulta
[NFCe_CE_H]
Usar=NFCe_SVRS_H
URL-QRCode=https://ce/qr
[NFCe_SVRS_H]
URL-QRCode=https://svrs/qr
URL-ConsultaNFCe=https://svrs/consulta
[NFCe_RJ_H]
Usar=NFCe_SVRS_H
)",
                                                     "teste.ini");
    const struct {
        const char* caso;
        int cUF, tpAmb, versao;
        std::string_view entrada;
        const char* esperado; // the address, or the whole error text
    } casos[] = {
        {"the key of the version", 35, 2, 1, nfe::kUrlQRCode, "https://sp/qr100"},
        {"the highest version not above it", 35, 2, 3, nfe::kUrlQRCode, "https://sp/qr200"},
        {"the bare key", 35, 2, 2, nfe::kUrlConsultaNFCe, "https://sp/consulta"},
        {"the state's own key before Usar", 23, 2, 2, nfe::kUrlQRCode, "https://ce/qr"},
        {"Usar for what the state lacks", 23, 2, 2, nfe::kUrlConsultaNFCe, "https://svrs/consulta"},
        {"a state only redirected", 33, 2, 2, nfe::kUrlQRCode, "https://svrs/qr"},
        {"a section the table lacks", 35, 1, 2, nfe::kUrlQRCode,
         "Sessão \"NFCe_SP_P\", não encontrada no arquivo \"teste.ini\""},
        {"an entry nowhere on the way", 33, 2, 2, "URL-Outra",
         "URL para o serviço \"URL-Outra\" não encontrada na sessão \"NFCe_SVRS_H\" no arquivo \"teste.ini\""},
        {"a code that is no state", 99, 2, 2, nfe::kUrlQRCode,
         "Estado ou ambiente da NFC-e sem endereço URL-QRCode: cUF 99, tpAmb 2"},
        {"an environment that is neither", 35, 0, 2, nfe::kUrlQRCode,
         "Estado ou ambiente da NFC-e sem endereço URL-QRCode: cUF 35, tpAmb 0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const auto r = t.enderecoNFCe(c.entrada, c.cUF, c.tpAmb, c.versao);
        if (std::string(c.esperado).starts_with("https://")) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, c.esperado);
        } else {
            ASSERT_FALSE(r) << *r;
            EXPECT_EQ(r.error(), c.esperado);
        }
    }
}

// The shop's NFeServicos.ini changes what a signed NFC-e carries: its QR code and urlChave.
TEST(TabelaServicos, TheShopsFileChangesTheNfceAddresses) {
    test::TempDir home;
    test::TempDir notas;
    nfe::TNFeComponent c;
    nfe::teste::configurar(c, 65, notas.path());
    c.Configuracoes.Salvar = false;
    c.Configuracoes.EnderecosNFCe = sefaz::enderecosNFCe(home.path());
    auto assinar = [&c] {
        c.NotasFiscais.Clear();
        nfe::NotaFiscal& n = c.NotasFiscais.Add();
        nfe::teste::preencherNFCe(n.NFe);
        if (auto r = n.Assinar(); !r) throw std::runtime_error(r.error());
        return n.NFe.infNFeSupl;
    };
    const std::string chave = "35261212345678000195650010000000421420000009";
    const auto embutido = assinar();
    EXPECT_TRUE(embutido.qrCode.starts_with("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave))
        << embutido.qrCode;
    EXPECT_EQ(embutido.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");

    // The file is read at each signing: no restart, no new component.
    test::writeFile(home.path() / "NFeServicos.ini", "[NFCe_SP_H]\r\nURL-QRCode_2.00=https://qr.sp.test/nfce\r\n"
                                                     "URL-ConsultaNFCe=https://consulta.sp.test/nfce\r\n");
    const auto trocado = assinar();
    EXPECT_TRUE(trocado.qrCode.starts_with("https://qr.sp.test/nfce?p=" + chave + "|2|2|1|")) << trocado.qrCode;
    EXPECT_EQ(trocado.urlChave, "https://consulta.sp.test/nfce");
}

// A shop's file replaces the keys it names, adds its sections and leaves the rest built in.
TEST(TabelaServicos, TheShopsFileIsLaidOverTheBuiltInTable) {
    test::TempDir pasta;
    {
        std::ofstream(pasta.path() / "NFeServicos.ini", std::ios::binary)
            << "[NFe_SP_H]\r\nNFeAutorizacao_4.00=https://127.0.0.1:9/autorizacao\r\n"
               "[NFe_XX_H]\r\nUsar=NFe_SP_H\r\n";
    }
    const auto t = TabelaServicos::carregar(pasta.path());
    ASSERT_TRUE(t) << t.error();
    const auto trocada = t->url("NFe_SP_H", "NFeAutorizacao", 400);
    ASSERT_TRUE(trocada);
    EXPECT_EQ(trocada->url, "https://127.0.0.1:9/autorizacao");
    const auto mantida = t->url("NFe_SP_H", "NfeStatusServico", 400);
    ASSERT_TRUE(mantida);
    EXPECT_EQ(mantida->url, TabelaServicos::embutida().url("NFe_SP_H", "NfeStatusServico", 400)->url);
    const auto nova = t->url("NFe_XX_H", "NFeAutorizacao", 400);
    ASSERT_TRUE(nova);
    EXPECT_EQ(nova->url, "https://127.0.0.1:9/autorizacao");
    // Errors name the shop's file, which is where a wrong entry would be.
    const auto ausente = t->url("NFe_QQ_H", "NFeAutorizacao", 400);
    ASSERT_FALSE(ausente);
    EXPECT_NE(ausente.error().find((pasta.path() / "NFeServicos.ini").string()), std::string::npos) << ausente.error();

    // Without the file, the built-in table alone.
    test::TempDir vazia;
    const auto so = TabelaServicos::carregar(vazia.path());
    ASSERT_TRUE(so);
    EXPECT_EQ(so->url("NFe_SP_H", "NFeAutorizacao", 400)->url,
              TabelaServicos::embutida().url("NFe_SP_H", "NFeAutorizacao", 400)->url);
}

// Rows of a tab-separated list with a header line, as maps by column name.
std::vector<std::map<std::string, std::string>> lista(const std::string& nome) {
    std::ifstream in(std::string(QUILLET_SEFAZ_DADOS) + "/" + nome);
    std::vector<std::map<std::string, std::string>> linhas;
    std::vector<std::string> colunas;
    std::string linha;
    while (std::getline(in, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.empty()) continue;
        std::vector<std::string> campos;
        std::stringstream ss(linha);
        std::string campo;
        while (std::getline(ss, campo, '\t'))
            campos.push_back(campo);
        if (colunas.empty()) {
            colunas = campos;
            continue;
        }
        std::map<std::string, std::string> m;
        for (std::size_t i = 0; i < colunas.size(); ++i)
            m[colunas[i]] = i < campos.size() ? campos[i] : "";
        linhas.push_back(std::move(m));
    }
    return linhas;
}

TEST(TabelaServicos, TheBuiltInTableGivesEveryPublishedEndpoint) {
    const TabelaServicos& t = TabelaServicos::embutida();
    const auto enderecos = lista("sefaz-endpoints.tsv");
    ASSERT_GT(enderecos.size(), 200u);
    for (const auto& e : enderecos) {
        const std::string secao = e.at("model") + "_" + e.at("authority") + "_" + e.at("environment");
        SCOPED_TRACE(secao + " " + e.at("service"));
        const auto r = t.url(secao, e.at("service"), *sefaz::lerVersao(e.at("version")));
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->url, e.at("url"));
    }

    // Every state reaches its own authority, or the shared one serving it, in both environments.
    const auto estados = lista("uf-authority.tsv");
    ASSERT_EQ(estados.size(), 54u); // 27 states × NF-e and NFC-e
    for (const auto& u : estados) {
        for (const char* amb : {"P", "H"}) {
            const std::string secao = u.at("model") + "_" + u.at("uf") + "_" + amb;
            SCOPED_TRACE(secao);
            const auto r = t.url(secao, "NFeAutorizacao", 400);
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->secao, u.at("model") + "_" + u.at("authority") + "_" + amb);
        }
    }
    // Ceará's NFC-e went to SVRS in July 2025.
    const auto ce = t.url("NFCe_CE_P", "NFeAutorizacao", 400);
    ASSERT_TRUE(ce);
    EXPECT_EQ(ce->secao, "NFCe_SVRS_P");

    // The QR-code and consultation addresses of every state's NFC-e, as the lookup finds them
    // for each QR-code version.
    const auto urls = lista("nfce-urls.tsv");
    ASSERT_EQ(urls.size(), 54u); // 27 states × production and homologation
    for (const auto& q : urls) {
        const int cUF = base::ufToCuf(q.at("uf"));
        const int tpAmb = q.at("environment") == "P" ? 1 : 2;
        for (const int versao : {1, 2, 3}) {
            SCOPED_TRACE(q.at("uf") + q.at("environment") + " v" + std::to_string(versao));
            EXPECT_EQ(t.enderecoNFCe(nfe::kUrlQRCode, cUF, tpAmb, versao).value_or(""), q.at("qrcode_url"));
            EXPECT_EQ(t.enderecoNFCe(nfe::kUrlConsultaNFCe, cUF, tpAmb, versao).value_or(""), q.at("url_chave"));
        }
    }
}

} // namespace
