// The NFC-e and the NF-e of a sale, built from the sale tables and the settings, then written,
// signed and validated against the shipped schema package as the workflows will.
#include "dfe/MontagemNota.h"

#include "../nfe/Apoio.h"
#include "config/Settings.h"
#include "dfe/Textos.h"
#include "nfe/ChaveAcesso.h"
#include "sale/SaleLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quillet;
using nfe::teste::certificados;

namespace {

constexpr const char* kItem = "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;";

std::string venda(const std::string& cpf, const std::string& pagamentos, const std::string& descontos,
                  const std::string& total, const std::string& itens, int mesa = 0) {
    return "V;1234;0;1;" + std::to_string(mesa) + ";" + cpf + ";MARIA SILVA;1;A;" + pagamentos + ";" + descontos +
           ";0;" + total + ";;VISA;;" + total + ";0;0;\r\n" + itens;
}

// An instant by São Paulo's legal time (-03:00), whatever this computer's time zone.
std::chrono::system_clock::time_point instante(int ano, int mes, int dia, int h, int m, int seg) {
    using namespace std::chrono;
    return sys_days(year(ano) / month(static_cast<unsigned>(mes)) / day(static_cast<unsigned>(dia))) + hours(h + 3) +
           minutes(m) + seconds(seg);
}

// 15 December 2026, 10:15 in São Paulo, as the document says it.
base::DateTime quinzeDeDezembro() {
    return nfe::teste::dataHora(2026, 12, 15, 10, 15, 0);
}

struct Montagem : ::testing::Test {
    Montagem() {
        s.set(config::Key::edtEmitCNPJ, "12.345.678/0001-95"); // the test certificate's
        s.set(config::Key::edtEmitIE, "111.222.333.444");
        s.set(config::Key::RazaoSocial, "Padaria São João Ltda");
        s.set(config::Key::Fantasia, "Padaria São João");
        s.set(config::Key::Fone, "(11) 3333-4444");
        s.set(config::Key::CEP, "01001-000");
        s.set(config::Key::Logradouro, "Rua das Flores");
        s.set(config::Key::Numero, "100");
        s.set(config::Key::Bairro, "Centro");
        s.set(config::Key::CodCidade, "3550308");
        s.set(config::Key::Cidade, "Sao Paulo");
        s.set(config::Key::Estado, "SP");
        s.setInteger(config::Key::Ambiente, 1);
        s.setInteger(config::Key::edtSeqNfce, 41);
        s.setInteger(config::Key::edtSeqNfe, 99);
        s.set(config::Key::Caminho, certificados().aes().string());
        s.set(config::Key::Senha, nfe::teste::kSenha);
        s.set(config::Key::edtCodToken, "000001");
        s.set(config::Key::edtNumToken, "123456789012345678901234567890123456");
    }
    void carregar(const std::string& mensagem, bool nfe = false) {
        sale::LoadOptions o;
        o.nfe = nfe;
        o.regime = s.regTributario() == 1 ? sale::RegimeTributario::Normal : sale::RegimeTributario::Simples;
        const auto r = sale::loadSale(sale::SaleMessage::fromTestFile(mensagem), o, tabelas);
        ASSERT_TRUE(r) << r.error().message;
    }
    // Writes, signs and validates the component's document against the shipped package.
    void assinarEValidar(nfe::TNFeComponent& c) {
        c.Configuracoes.Salvar = false;
        nfe::NotaFiscal& n = c.NotasFiscais.Items(0);
        n.GerarXML();
        const auto assinada = n.Assinar();
        ASSERT_TRUE(assinada) << assinada.error();
        const auto valida = n.Validar();
        EXPECT_TRUE(valida) << n.ErroValidacaoCompleto << "\n" << n.XMLOriginal;
    }
    // The building's moment: 15 December 2026, 10:15 in São Paulo.
    dfe::OpcoesMontagem& agora() {
        opcoes = dfe::OpcoesMontagem{instante(2026, 12, 15, 10, 15, 0), std::nullopt, {}};
        return opcoes;
    }
    nfe::TNFe& nfce() {
        dfe::carregaDadosNFCe(componente, s);
        const auto r = dfe::processaNFCe(componente, tabelas, s, agora());
        EXPECT_TRUE(r) << r.error();
        return componente.NotasFiscais.Items(0).NFe;
    }
    // The NF-e of the sale loaded, or the reason it was refused.
    Result<void, std::string> nfe() {
        dfe::carregaDadosNFe(componente, s);
        return dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, agora());
    }

    test::TempDir dir;
    config::Settings s = config::Settings::defaults(dir.path());
    sale::SaleTables tabelas;
    nfe::TNFeComponent componente;
    dfe::OpcoesMontagem opcoes;
};

} // namespace

TEST_F(Montagem, AnAnonymousCashNfceOfTheSimplesNacional) {
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", "1001;ARROZ 5KG;10063021;;;2;3.50;0;0;0;0;102;;;;;"));
    nfe::TNFe& n = nfce();
    EXPECT_EQ(n.Ide.modelo, 65);
    EXPECT_EQ(n.Ide.nNF, 42);
    EXPECT_EQ(n.Ide.serie, 1);
    EXPECT_EQ(n.Ide.cNF, 0) << "drawn when the document is written";
    EXPECT_EQ(n.Ide.cUF, 35);
    EXPECT_EQ(n.Ide.tpAmb, 2);
    EXPECT_EQ(n.Ide.tpEmis, 1);
    EXPECT_EQ(n.Emit.CNPJCPF, "12345678000195");
    EXPECT_EQ(n.Emit.xNome, "PADARIA SAO JOAO LTDA");
    EXPECT_EQ(n.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(n.Emit.CRT, 1);
    EXPECT_EQ(n.Dest.CNPJCPF, "");
    const nfe::TProd& p = n.Det.at(0).Prod;
    EXPECT_EQ(p.NCM, "10063021");
    EXPECT_EQ(p.CEST, "") << "the sale names none";
    EXPECT_EQ(p.CFOP, "5102");
    EXPECT_EQ(p.uCom, "UN");
    EXPECT_EQ(p.vProd, base::Money::fromRaw(70000));
    EXPECT_EQ(n.Total.ICMSTot.vNF, base::Money::fromRaw(70000));
    EXPECT_EQ(n.InfAdic.infCpl, "Venda: 1234"); // no blanks at the end: the schema forbids them
    ASSERT_EQ(n.pag.detPag.size(), 1u);
    EXPECT_EQ(n.pag.detPag[0].tPag, "01");
    assinarEValidar(componente);
    const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
    EXPECT_EQ(xml.find("<dest>"), std::string::npos);
    EXPECT_EQ(xml.find("<CEST>"), std::string::npos);
    EXPECT_NE(xml.find("<ICMSSN102>"), std::string::npos);
    // The code of the key is drawn anew for every document, never from the number.
    const int cNF = componente.NotasFiscais.Items(0).NFe.Ide.cNF;
    EXPECT_FALSE(nfe::codigoNumericoProibido(cNF, 42)) << cNF;
    EXPECT_NE(cNF, 42000000);
    // Today's QR code by default: version 3, no CSC, no hash.
    const std::string chave = componente.NotasFiscais.Items(0).NFe.infNFe.ID.substr(3);
    EXPECT_NE(xml.find("?p=" + chave + "|3|2</qrCode>"), std::string::npos);
}

TEST_F(Montagem, AConsumerCardPaymentsDiscountsAndATable) {
    // Two items whose discounts round to one cent less than the sale's: the last takes it.
    carregar(venda("123.456.789-09", "CARTAO CREDITO;1;DINHEIRO;0", "1.00", "13.00",
                   "1;PAO;19052090;;;1;7.00;0;0;0;0;102;;;;;\r\n2;LEITE;04012010;;;1;7.00;0;0;0;0;102;;;;;"));
    // The loader spread the discount; nudge the rows as an ERP that rounds its own would.
    tabelas.rxItens[0].descontos = 0.495;
    tabelas.rxItens[1].descontos = 0.495;
    tabelas.rxVenda->mesa = 7;
    tabelas.rxPgto[0].valor = 10;
    tabelas.rxPgto[1].valor = 3;
    nfe::TNFe& n = nfce();
    EXPECT_EQ(n.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(n.Dest.xNome, dfe::textos::kXNomeHomologacao);
    EXPECT_EQ(n.Det[0].Prod.vDesc, base::Money::fromRaw(5000));
    EXPECT_EQ(n.Det[1].Prod.vDesc, base::Money::fromRaw(5000));
    EXPECT_EQ(n.Total.ICMSTot.vDesc, base::Money::fromRaw(10000));
    ASSERT_EQ(n.pag.detPag.size(), 2u);
    EXPECT_EQ(n.pag.detPag[0].tPag, "03");
    EXPECT_EQ(n.pag.detPag[0].card.tpIntegra, 2);
    EXPECT_EQ(n.pag.detPag[0].card.tBand, "01"); // the sale's brand, VISA
    EXPECT_EQ(n.pag.detPag[1].tPag, "01");
    EXPECT_EQ(n.pag.detPag[1].card.tpIntegra, 0);
    EXPECT_EQ(n.InfAdic.infCpl, "Venda: 1234   Mesa: 7");
    assinarEValidar(componente);
    EXPECT_NE(componente.NotasFiscais.Items(0).XMLOriginal.find("<dest><CPF>12345678909</CPF>"), std::string::npos);
}

TEST_F(Montagem, TheLastItemTakesTheCentTheRoundingLeft) {
    carregar(venda("", "DINHEIRO;1;;0", "0.01", "6.99",
                   "1;PAO;19052090;;;1;3.50;0;0;0;0;102;;;;;\r\n2;LEITE;04012010;;;1;3.50;0;0;0;0;102;;;;;"));
    tabelas.rxItens[0].descontos = 0;
    tabelas.rxItens[1].descontos = 0;
    nfe::TNFe& n = nfce();
    EXPECT_EQ(n.Det[0].Prod.vDesc, base::Money());
    EXPECT_EQ(n.Det[1].Prod.vDesc, base::Money::fromRaw(100));
    EXPECT_EQ(n.Total.ICMSTot.vDesc, base::Money::fromRaw(100));
}

// A normal-regime issuer writes the tax reform's IBS and CBS on every item and their totals; in
// 2026 vNF does not include them.
TEST_F(Montagem, TheNormalRegimeCarriesIbsAndCbs) {
    s.setInteger(config::Key::RegTributario, 1);
    carregar(venda("", "DINHEIRO;1;;0", "0", "100.00", "1;TV;85287200;5102;UN;1;100.00;18;0;0;0;000;;;;;"));
    nfe::TNFe& n = nfce();
    EXPECT_EQ(n.Emit.CRT, 3);
    const nfe::TDetCollectionItem& d = n.Det.at(0);
    EXPECT_EQ(d.Imposto.ICMS.CST, xml::TCSTIcms::cst00);
    EXPECT_EQ(d.Imposto.ICMS.vICMS, base::Money::fromRaw(180000));
    EXPECT_EQ(n.Total.ICMSTot.vBC, base::Money::fromRaw(1000000));
    EXPECT_EQ(n.Total.ICMSTot.vICMS, base::Money::fromRaw(180000));
    EXPECT_EQ(d.Imposto.IBSCBS.CST, "000");
    EXPECT_EQ(d.Imposto.IBSCBS.cClassTrib, "000001");
    EXPECT_EQ(d.Imposto.IBSCBS.gIBSCBS.gCBS.vCBS, base::Money::fromRaw(9000));     // 0.9 %
    EXPECT_EQ(d.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF, base::Money::fromRaw(1000)); // 0.1 %
    EXPECT_EQ(n.Total.IBSCBSTot.gCBS.vCBS, base::Money::fromRaw(9000));
    EXPECT_EQ(n.Total.ICMSTot.vNF, base::Money::fromRaw(1000000));
    assinarEValidar(componente);
    const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
    EXPECT_NE(xml.find("<IBSCBSTot>"), std::string::npos);

    // A classification that is missing is said, not sent to be refused.
    s.set(config::Key::cClassTrib, "");
    const auto r = dfe::processaNFCe(componente, tabelas, s, agora());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Erro na Emissão do Documento NFC-e\rClassificação do IBS/CBS")) << r.error();
    EXPECT_EQ(componente.NotasFiscais.Count(), 0u);
}

TEST_F(Montagem, OfflineContingencyAndSettingsThatAreNotNumbers) {
    s.setInteger(config::Key::FormaEmissao, 8); // "OffLine"
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    nfe::TNFe& n = nfce();
    EXPECT_EQ(n.Ide.tpEmis, 9);
    // The moment the shop went offline, not midnight: this sale's own when nothing waits yet.
    EXPECT_EQ(n.Ide.dhCont, n.Ide.dhEmi);
    EXPECT_EQ(n.Ide.dhCont.fuso, -180);
    EXPECT_EQ(n.Ide.xJust, "Serviço sem Internet");
    // A document of the same outage says the moment the first one did.
    const nfe::DataHora inicio(nfe::teste::dataHora(2026, 12, 15, 9, 40, 0), -180);
    opcoes.inicioContingencia = inicio;
    ASSERT_TRUE(dfe::processaNFCe(componente, tabelas, s, opcoes));
    EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.Ide.dhCont, inicio);
    for (const char* cidade : {"", "35X0308"}) {
        SCOPED_TRACE(cidade);
        s.set(config::Key::CodCidade, cidade);
        const auto r = dfe::processaNFCe(componente, tabelas, s, agora());
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("Erro na Emissão do Documento NFC-e\r'")) << r.error();
        EXPECT_EQ(componente.NotasFiscais.Count(), 0u);
    }
}

// The card group says what the sale knows of the card: the brand's code from the brand the ERP
// named, and the authorization on the first card payment; the payment stays "not integrated"
// and without an acquirer's CNPJ, which the sale does not carry.
TEST_F(Montagem, TheCardGroupCarriesTheBrandAndTheAuthorization) {
    const struct {
        const char* bandeira;
        const char* tBand;
    } casos[] = {
        {"VISA", "01"},        {"MASTERCARD", "02"},   {"AMERICAN EXPRESS", "03"},
        {"DINERS CLUB", "05"}, {"ELO CREDITO", "06"},  {"HIPERCARD", "07"},
        {"cabal", "09"},       {"BANRICOMPRAS", "99"}, {"", "99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bandeira);
        carregar(venda("", "CARTAO CREDITO;1;CARTAO DEBITO;0", "0", "7.00", kItem));
        ASSERT_EQ(tabelas.rxPgto.size(), 2u);
        tabelas.rxPgto[0].bandeira = c.bandeira;
        tabelas.rxPgto[0].valor = 5;
        tabelas.rxPgto[1].bandeira = "ELO";
        tabelas.rxPgto[1].valor = 2;
        tabelas.rxVenda->autorizacao = " 123456 ";
        const nfe::TNFe& n = nfce();
        ASSERT_EQ(n.pag.detPag.size(), 2u);
        const nfe::TCard& credito = n.pag.detPag[0].card;
        EXPECT_EQ(credito.tpIntegra, 2);
        EXPECT_EQ(credito.tBand, c.tBand);
        EXPECT_EQ(credito.cAut, "123456");
        EXPECT_EQ(credito.CNPJ, "");
        const nfe::TCard& debito = n.pag.detPag[1].card;
        EXPECT_EQ(debito.tBand, "06");
        EXPECT_EQ(debito.cAut, "") << "the sale's one authorization is its first card payment's";
    }
    assinarEValidar(componente);
    const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
    EXPECT_NE(xml.find("<card><tpIntegra>2</tpIntegra><tBand>99</tBand><cAut>123456</cAut></card>"), std::string::npos)
        << xml;

    // Without an authorization the group has no cAut, and the document is still valid.
    carregar(venda("", "CARTAO DEBITO;1;;0", "0", "7.00", kItem));
    tabelas.rxPgto[0].bandeira = "MASTERCARD";
    const nfe::TNFe& n = nfce();
    EXPECT_EQ(n.pag.detPag.at(0).card.tBand, "02");
    EXPECT_EQ(n.pag.detPag.at(0).card.cAut, "");
    assinarEValidar(componente);
    EXPECT_NE(
        componente.NotasFiscais.Items(0).XMLOriginal.find("<card><tpIntegra>2</tpIntegra><tBand>02</tBand></card>"),
        std::string::npos);
}

// --- the NF-e -------------------------------------------------------------------------------

namespace {

std::string cliente(const std::string& status, const std::string& cnpj, const std::string& ie, const std::string& uf,
                    const std::string& municipio) {
    return status + ";CLIENTE TESTE;" + cnpj + ";" + ie + ";Rua A;12;;Cidade;" + uf + ";Centro;60000-000;" + municipio +
           ";1058;;\r\n";
}

// An NF-e that references a coupon comes as a request naming the coupon's key (kind "1"). The
// total is the items' (kItem's 7.00 unless said).
std::string notaFiscal(const std::string& linha2, const std::string& item, const std::string& chave = "0",
                       const std::string& total = "7.00") {
    const std::string tipo = chave == "0" ? "0" : "1";
    return "V;1234;" + tipo + ";1;0;;CLIENTE TESTE;1;A;DINHEIRO;1;;0;0;0;" + total + ";;;;" + total + ";0;" + chave +
           ";\r\n" + linha2 + item;
}

} // namespace

TEST_F(Montagem, TheConsumerOfAnNfeByDocumentAndRegistration) {
    const struct {
        const char* nome;
        std::string cnpj, ie;
        int indIEDest, indFinal;
        const char* ieEscrita;
    } casos[] = {
        {"CPF, no IE", "123.456.789-09", "", 9, 1, ""},
        {"CNPJ with an IE: a contributor", "11.222.333/0001-81", "123.456.789", 1, 0, "123456789"},
        {"CNPJ without an IE", "11222333000181", "", 9, 1, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        carregar(notaFiscal(cliente("2", c.cnpj, c.ie, "SP", "50308"), kItem), true);
        dfe::carregaDadosNFe(componente, s);
        ASSERT_TRUE(dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, agora()));
        const nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
        EXPECT_EQ(n.Dest.indIEDest, c.indIEDest);
        EXPECT_EQ(n.Ide.indFinal, c.indFinal);
        EXPECT_EQ(n.Dest.IE, c.ieEscrita);
        EXPECT_EQ(n.Dest.EnderDest.cMun, 3550308);
        EXPECT_EQ(n.Ide.idDest, 1);
        EXPECT_EQ(n.Ide.nNF, 100);
    }
    assinarEValidar(componente);
}

// The Simples Nacional writes the groups from the day the settings name (1 January 2027 unless
// changed), judged by the day of issue, in both models; an empty day never, a day that is not one
// is said rather than guessed.
TEST_F(Montagem, TheSimplesNacionalCarriesIbsAndCbsFromTheDayInTheSettings) {
    s.set(config::Key::pCBS2027, "0.90"); // the year's CBS, which the shop's accountant sets
    const struct {
        const char* nome;
        const char* inicio; // nullptr: the default
        int ano, mes, dia;
        bool comGrupos;
    } casos[] = {
        {"the day before the default", nullptr, 2026, 12, 31, false},
        {"the default day", nullptr, 2027, 1, 1, true},
        {"a day the shop moved it to, not yet", "01/02/2027", 2027, 1, 20, false},
        {"a day typed without its zeros, reached", "4/1/2027", 2027, 1, 4, true},
        {"never", "", 2027, 1, 20, false},
    };
    for (const bool nfe : {false, true}) {
        std::optional<base::Money> vNF;
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (nfe ? ", NF-e" : ", NFC-e"));
            if (c.inicio) s.set(config::Key::InicioIBSCBSSimples, c.inicio);
            dfe::OpcoesMontagem quando{instante(c.ano, c.mes, c.dia, 9, 0, 0), std::nullopt, {}};
            componente.NotasFiscais.Clear();
            if (nfe) {
                carregar(notaFiscal(cliente("2", "123.456.789-09", "", "SP", "50308"), kItem), true);
                dfe::carregaDadosNFe(componente, s);
                ASSERT_TRUE(dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, quando));
            } else {
                carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
                dfe::carregaDadosNFCe(componente, s);
                ASSERT_TRUE(dfe::processaNFCe(componente, tabelas, s, quando));
            }
            const nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
            EXPECT_EQ(n.Emit.CRT, 1);
            EXPECT_EQ(n.Det.at(0).Imposto.IBSCBS.CST, c.comGrupos ? "000" : "");
            EXPECT_EQ(n.Total.IBSCBSTot.gCBS.vCBS, base::Money::fromRaw(c.comGrupos ? 600 : 0)); // 0.9 % of 7.00
            // The groups leave vNF as it was without them.
            if (!vNF) vNF = n.Total.ICMSTot.vNF;
            EXPECT_EQ(n.Total.ICMSTot.vNF, *vNF);
            assinarEValidar(componente);
            const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
            EXPECT_EQ(xml.find("<IBSCBSTot>") != std::string::npos, c.comGrupos);
            s.set(config::Key::InicioIBSCBSSimples, "01/01/2027");
        }
    }

    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    dfe::carregaDadosNFCe(componente, s);
    dfe::OpcoesMontagem depois{instante(2027, 1, 4, 9, 0, 0), std::nullopt, {}};
    s.set(config::Key::CSTIBSCBS, "");
    auto r = dfe::processaNFCe(componente, tabelas, s, depois);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("o Simples Nacional, desde 01/01/2027, exige o CST"), std::string::npos) << r.error();
    s.set(config::Key::CSTIBSCBS, "000");
    s.set(config::Key::InicioIBSCBSSimples, "31/02/2027");
    r = dfe::processaNFCe(componente, tabelas, s, depois);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("Data inválida '31/02/2027'"), std::string::npos) << r.error();
    EXPECT_EQ(componente.NotasFiscais.Count(), 0u);
}

// The interstate share of ICMS for a consumer who pays none.
TEST_F(Montagem, TheInterstateShareGoesToTheConsumersState) {
    const struct {
        const char* uf;
        const char* origem;
        std::int64_t vICMSUFDest; // ten-thousandths
        std::int64_t pICMSInter;
    } casos[] = {
        // The destination's internal rate, Pernambuco's 20.5 %, less the interstate one.
        {"CE", "0", 85000, 120000}, // a CE issuer: 12 %, 100 × (20.5 − 12) %
        {"SP", "0", 135000, 70000}, // from the South and Southeast to the Northeast: 7 %
        {"SP", "2", 165000, 40000}, // foreign goods: 4 %
        {"SP", "3", 165000, 40000}, // national goods of more than 40 % imported content: 4 %
        {"SP", "8", 165000, 40000}, // ... of more than 70 %: 4 %
        {"SP", "5", 135000, 70000}, // ... of 40 % or less: as national goods
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " origem " + c.origem);
        s.set(config::Key::Estado, c.uf);
        s.set(config::Key::CodCidade, std::string(c.uf) == "CE" ? "2304400" : "3550308");
        const std::string item = std::string("1;TV;85287200;6108;UN;1;100.00;18;0;0;") + c.origem + ";102;;;;;";
        carregar(notaFiscal(cliente("2", "123.456.789-09", "", "PE", "2611606"), item, "0", "100.00"), true);
        dfe::carregaDadosNFe(componente, s);
        ASSERT_TRUE(dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, agora()));
        const nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
        EXPECT_EQ(n.Ide.idDest, 2);
        EXPECT_EQ(n.Det.at(0).Prod.CFOP, "6108");
        EXPECT_EQ(n.Det.at(0).Imposto.ICMSUFDest.pICMSUFDest, base::Money::fromRaw(205000));
        const nfe::TICMSUFDest& u = n.Det.at(0).Imposto.ICMSUFDest;
        EXPECT_EQ(u.pICMSInter.raw(), c.pICMSInter);
        EXPECT_EQ(u.pICMSInterPart, base::Money::fromRaw(1000000));
        EXPECT_EQ(u.vICMSUFDest.raw(), c.vICMSUFDest);
        EXPECT_EQ(u.vICMSUFRemet, base::Money());
        EXPECT_EQ(n.Total.ICMSTot.vICMSUFDest.raw(), c.vICMSUFDest);
        EXPECT_EQ(n.Dest.EnderDest.cMun, 2611606); // already the whole code
    }
}

TEST_F(Montagem, AnNfeWithItsCouponObservationsFirearmAndTransport) {
    s.set(config::Key::edtob1, "A");
    s.set(config::Key::edtob3, "B");
    const std::string chave = "35150708723218000186599000040190000215133408";
    carregar(notaFiscal(cliente("1", "11.222.333/0001-81", "", "SP", "50308"),
                        "7;REVOLVER;93020000;5102;UN;1;100.00;0;0;0;0;102;0;ABC123;CANO9;Revolver calibre 38;", chave,
                        "100.00"),
             true);
    dfe::carregaDadosNFe(componente, s);
    ASSERT_TRUE(dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, agora()));
    const nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
    EXPECT_TRUE(n.Ide.NFref.empty()) << "the authority refuses an NF-e that references a coupon";
    EXPECT_EQ(n.InfAdic.infCpl, "A;B;");
    ASSERT_EQ(n.Det[0].Prod.arma.size(), 1u);
    EXPECT_EQ(n.Det[0].Prod.arma[0].nCano, "."); // the barrel number only when the setting asks
    EXPECT_EQ(n.Det[0].Prod.arma[0].tpArma, 0);
    EXPECT_EQ(n.Transp.modFrete, 1);
    EXPECT_EQ(n.Transp.Vol.size(), 1u);
    ASSERT_EQ(n.pag.detPag.size(), 1u);
    EXPECT_EQ(n.pag.detPag[0].vPag, base::Money::fromRaw(1000000));
    assinarEValidar(componente);
}

// "Forma de Emissão" is the NFC-e's: an NF-e issued while the NFC-e is offline goes out normal,
// without the contingency's time and reason, which the authority refuses on model 55.
TEST_F(Montagem, AnNfeIsIssuedNormallyWhateverTheNfceIssueForm) {
    for (int forma : {1, 8}) { // "Contingencia", "OffLine"
        SCOPED_TRACE(forma);
        s.setInteger(config::Key::FormaEmissao, forma);
        carregar(notaFiscal(cliente("2", "11.222.333/0001-81", "", "SP", "50308"), kItem), true);
        dfe::carregaDadosNFe(componente, s);
        ASSERT_TRUE(dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, agora()));
        const nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
        EXPECT_EQ(n.Ide.tpEmis, 1);
        EXPECT_TRUE(n.Ide.dhCont.isZero());
        EXPECT_EQ(n.Ide.xJust, "");
        assinarEValidar(componente);
        const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
        EXPECT_NE(xml.find("<tpEmis>1</tpEmis>"), std::string::npos);
        EXPECT_EQ(xml.find("<dhCont>"), std::string::npos);
        // The key carries the issue form too.
        EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.infNFe.ID.substr(3 + 34, 1), "1");
    }
}

// Whatever the coupon, no NF-e carries a reference to it: not a CF-e's refECF (924), not an
// NFC-e's or CF-e's key (679), not even one the ERP sent broken.
TEST_F(Montagem, NoNfeReferencesTheCoupon) {
    auto chave = [](int modelo, int nNF, const char* cnpj = "08723218000186") {
        const std::string base = nfe::montarBaseChave(35, quinzeDeDezembro(), cnpj, modelo, 1, nNF, 1, 12345678);
        return base + std::to_string(nfe::calcularDigitoChave(base));
    };
    for (const std::string& cupom : {std::string("35150708723218000186599000040190000215133408"), chave(65, 987654),
                                     chave(55, 321), std::string("0")}) {
        SCOPED_TRACE(cupom);
        carregar(notaFiscal(cliente("1", "11.222.333/0001-81", "", "SP", "50308"), kItem, cupom), true);
        ASSERT_TRUE(nfe());
        EXPECT_TRUE(componente.NotasFiscais.Items(0).NFe.Ide.NFref.empty());
        assinarEValidar(componente);
        const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
        EXPECT_EQ(xml.find("<NFref>"), std::string::npos);
        EXPECT_EQ(xml.find("5929"), std::string::npos);
    }
}

// --- the authority's rules, held before any number is used -----------------------------------

// What the authority checks the document against, table by table: the sale, then the field as
// the document must carry it, or the refusal that names the rule and the field.
TEST_F(Montagem, TheDocumentKeepsTheAuthoritysRulesOrTheSaleIsRefusedSayingWhich) {
    const std::string arroz = "1001;ARROZ 5KG;10063021;5102;UN;2;3.50;18;0;0;0;102;;;;;";
    const struct {
        const char* regra;
        std::string mensagem;
        std::function<void(sale::SaleTables&)> ajuste; // after loading
        std::function<void(const nfe::TNFe&)> confere; // when built
        const char* recusa;                            // when refused: what the reason says
    } casos[] = {
        {"items and totals: the header's total must be the items' (610)",
         venda("", "DINHEIRO;1;;0", "0", "100.00", arroz),
         {},
         {},
         "Total da venda (R$ 100,00) diferente do total dos itens (R$ 7,00 menos R$ 0,00 de desconto = R$ 7,00)"},
        {"a cent of rounding in the header is taken",
         venda("", "DINHEIRO;1;;0", "0", "7.01", arroz),
         {},
         [](const nfe::TNFe& n) { EXPECT_EQ(n.Total.ICMSTot.vNF, base::Money::fromRaw(70000)); },
         nullptr},
        {"an NCM is required (778)",
         venda("", "DINHEIRO;1;;0", "0", "7.00", "1;PAO;;5102;UN;2;3.50;0;0;0;0;102;;;;;"),
         {},
         {},
         "Item 1 (código 1): NCM '00000000' inválido"},
        {"an NCM of seven digits is no NCM",
         venda("", "DINHEIRO;1;;0", "0", "7.00", "1;PAO;1905209;5102;UN;2;3.50;0;0;0;0;102;;;;;"),
         {},
         {},
         "NCM '1905209' inválido"},
        {"the NFC-e carries no ICMS charged by substitution: CSOSN 201",
         venda("", "DINHEIRO;1;;0", "0", "7.00", "1;PAO;19052090;5405;UN;2;3.50;0;0;0;0;201;;;;;"),
         {},
         {},
         "CSOSN 201 (ICMS cobrado por substituição tributária nesta venda) não é permitido na NFC-e"},
        {"an origin the layout lacks",
         venda("", "DINHEIRO;1;;0", "0", "7.00", "1;PAO;19052090;5102;UN;2;3.50;0;0;0;9;102;;;;;"),
         {},
         {},
         "origem da mercadoria '9' inválida"},
        {"a CPF whose check digits fail (237)",
         venda("123.456.789-00", "DINHEIRO;1;;0", "0", "7.00", arroz),
         {},
         {},
         "CPF do consumidor inválido: '12345678900'"},
        {"a CNPJ whose check digits fail (208)",
         venda("11.222.333/0001-80", "DINHEIRO;1;;0", "0", "7.00", arroz),
         {},
         {},
         "CNPJ do consumidor inválido"},
        {"a CPF the ERP sent without its leading zero",
         venda("1234567890", "DINHEIRO;1;;0", "0", "7.00", arroz),
         {},
         [](const nfe::TNFe& n) { EXPECT_EQ(n.Dest.CNPJCPF, "01234567890"); },
         nullptr},
        {"a foreigner's passport is idEstrangeiro, not a CNPJ of zeros",
         venda("AB123456", "DINHEIRO;1;;0", "0", "7.00", arroz),
         {},
         [](const nfe::TNFe& n) {
             EXPECT_EQ(n.Dest.CNPJCPF, "");
             EXPECT_EQ(n.Dest.idEstrangeiro, "AB123456");
             EXPECT_EQ(n.Dest.xNome, dfe::textos::kXNomeHomologacao);
         },
         nullptr},
        {"from R$ 10,000.00 the consumer is named",
         venda("", "DINHEIRO;1;;0", "0", "10000.00", "1;TV;85287200;5102;UN;1;10000.00;0;0;0;0;102;;;;;"),
         {},
         {},
         "NFC-e de R$ 10.000,00 sem o consumidor identificado: a partir de R$ 10.000,00 o CPF ou CNPJ"},
        {"named, the same sale goes",
         venda("123.456.789-09", "DINHEIRO;1;;0", "0", "10000.00", "1;TV;85287200;5102;UN;1;10000.00;0;0;0;0;102;;;;;"),
         {},
         [](const nfe::TNFe& n) { EXPECT_EQ(n.Dest.CNPJCPF, "12345678909"); },
         nullptr},
        {"PIX is PIX, with its card group, and the change is the difference (866, 869)",
         venda("", "PIX;1;DINHEIRO;0", "0", "7.00", arroz),
         [](sale::SaleTables& t) {
             t.rxPgto[0].valor = 5;  // PIX
             t.rxPgto[1].valor = 10; // cash, 8.00 of change
         },
         [](const nfe::TNFe& n) {
             ASSERT_EQ(n.pag.detPag.size(), 2u);
             const auto pix = std::find_if(n.pag.detPag.begin(), n.pag.detPag.end(),
                                           [](const nfe::TDetPag& p) { return p.tPag == "17"; });
             ASSERT_NE(pix, n.pag.detPag.end());
             EXPECT_EQ(pix->card.tpIntegra, 2);
             EXPECT_EQ(pix->card.tBand, "") << "a PIX has no card brand";
             EXPECT_EQ(n.pag.vTroco, base::Money::fromRaw(80000));
         },
         nullptr},
        {"payments short of the total (865)",
         venda("", "DINHEIRO;1;;0", "0", "7.00", arroz),
         [](sale::SaleTables& t) { t.rxPgto[0].valor = 6.99; },
         {},
         "Pagamentos da venda (R$ 6,99) menores que o total da nota (R$ 7,00)"},
        {"a method the layout has no code for is 99 with its text",
         venda("", "FIADO DO JOAO;1;;0", "0", "7.00", arroz),
         {},
         [](const nfe::TNFe& n) {
             EXPECT_EQ(n.pag.detPag.at(0).tPag, "99");
             EXPECT_EQ(n.pag.detPag.at(0).xPag, "FIADO DO JOAO");
         },
         nullptr},
        {"a single payment without its amount paid all", venda("", "DINHEIRO;1;;0", "0", "7.00", arroz),
         [](sale::SaleTables& t) { t.rxPgto[0].valor = 0; },
         [](const nfe::TNFe& n) { EXPECT_EQ(n.pag.detPag.at(0).vPag, base::Money::fromRaw(70000)); }, nullptr},
        {"no payment at all", venda("", ";1;;0", "0", "7.00", arroz), {}, {}, "Venda sem forma de pagamento"},
        {"991 items are one too many",
         venda("", "DINHEIRO;1;;0", "0", "6937.00",
               [&] {
                   std::string itens;
                   for (int i = 0; i < 991; ++i)
                       itens += (i ? "\r\n" : "") + arroz;
                   return itens;
               }()),
         {},
         {},
         "A venda tem 991 itens; um documento fiscal leva no máximo 990"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        carregar(c.mensagem);
        if (c.ajuste) c.ajuste(tabelas);
        dfe::carregaDadosNFCe(componente, s);
        const auto r = dfe::processaNFCe(componente, tabelas, s, agora());
        if (c.recusa) {
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.error().starts_with("Erro na Emissão do Documento NFC-e\r")) << r.error();
            EXPECT_NE(r.error().find(c.recusa), std::string::npos) << r.error();
            EXPECT_EQ(componente.NotasFiscais.Count(), 0u);
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        c.confere(componente.NotasFiscais.Items(0).NFe);
        assinarEValidar(componente);
    }
}

// The sale's discount is spread over the items so that they add up to it exactly (535): where the
// sale tables' rounded shares add up to 7.79 for a discount of 7.77, the last item gives back the
// two cents. And vNF is the items' total less the discount, the sale's own total.
TEST_F(Montagem, TheDiscountOfTheItemsAddsUpToTheSales) {
    std::string itens;
    for (const char* preco : {"8.98", "9.86", "13.44", "16.61", "16.71", "1.04", "15.25"})
        itens += std::string(itens.empty() ? "" : "\r\n") + "1;ITEM;19052090;5102;UN;1;" + preco + ";0;0;0;0;102;;;;;";
    carregar(venda("", "DINHEIRO;1;;0", "7.77", "74.12", itens));
    double dasTabelas = 0;
    for (const sale::Item& i : tabelas.rxItens)
        dasTabelas += i.descontos;
    ASSERT_NEAR(dasTabelas, 7.79, 1e-9) << "the case the sale tables round past the discount";
    const nfe::TNFe& n = nfce();
    base::Money soma;
    for (const auto& d : n.Det)
        soma += d.Prod.vDesc;
    EXPECT_EQ(soma, base::Money::fromRaw(77700));
    EXPECT_EQ(n.Total.ICMSTot.vDesc, soma);
    EXPECT_EQ(n.Det.back().Prod.vDesc, base::Money::fromRaw(14300)); // 1.45 less the two cents
    EXPECT_EQ(n.Total.ICMSTot.vProd, base::Money::fromRaw(818900));
    EXPECT_EQ(n.Total.ICMSTot.vNF, base::Money::fromRaw(741200));
}

// The homologation environment's texts, which every test document must carry; in production the
// document says what the sale says.
TEST_F(Montagem, HomologationTextsOnlyInHomologation) {
    for (const int ambiente : {1, 0}) { // homologação, produção
        SCOPED_TRACE(ambiente);
        s.setInteger(config::Key::Ambiente, ambiente);
        carregar(venda("123.456.789-09", "DINHEIRO;1;;0", "0", "7.00", kItem));
        const nfe::TNFe& n = nfce();
        EXPECT_EQ(n.Det.at(0).Prod.xProd, ambiente == 1 ? std::string(dfe::textos::kXProdHomologacao) : "ARROZ 5KG");
        EXPECT_EQ(n.Dest.xNome, ambiente == 1 ? std::string(dfe::textos::kXNomeHomologacao) : "MARIA SILVA");
        carregar(notaFiscal(cliente("2", "11.222.333/0001-81", "", "SP", "50308"), kItem), true);
        ASSERT_TRUE(nfe());
        EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.Dest.xNome,
                  ambiente == 1 ? std::string(dfe::textos::kXNomeHomologacao) : "CLIENTE TESTE");
        // The NF-e's items keep their names: only the NFC-e's first item says it.
        EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.Det.at(0).Prod.xProd, "ARROZ 5KG");
    }
}

// Every date-time carries the issuing state's legal offset, whatever this computer's time zone,
// and the time is that state's.
TEST_F(Montagem, TimesAreTheIssuingStatesWithItsOffset) {
    const struct {
        const char* uf;
        const char* cidade;
        int fuso;
        const char* texto;
    } casos[] = {
        {"SP", "3550308", -180, "2026-12-15T10:15:00-03:00"},
        {"AM", "1302603", -240, "2026-12-15T09:15:00-04:00"},
        {"AC", "1200401", -300, "2026-12-15T08:15:00-05:00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.uf);
        s.set(config::Key::Estado, c.uf);
        s.set(config::Key::CodCidade, c.cidade);
        carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
        nfe::TNFe& n = nfce();
        EXPECT_EQ(n.Ide.dhEmi.fuso, c.fuso);
        EXPECT_EQ(nfe::dataHoraComFuso(n.Ide.dhEmi), c.texto);
        componente.Configuracoes.Salvar = false;
        nfe::NotaFiscal& nota = componente.NotasFiscais.Items(0);
        nota.GerarXML();
        EXPECT_NE(nota.XMLOriginal.find(std::string("<dhEmi>") + c.texto + "</dhEmi>"), std::string::npos);
    }
}

TEST_F(Montagem, TheSeriesIsTheTillsOwn) {
    s.setInteger(config::Key::SerieNFCe, 7);
    s.setInteger(config::Key::SerieNFe, 12);
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    EXPECT_EQ(nfce().Ide.serie, 7);
    componente.Configuracoes.Salvar = false;
    componente.NotasFiscais.Items(0).GerarXML();
    EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.infNFe.ID.substr(3 + 22, 3), "007");
    carregar(notaFiscal(cliente("2", "11.222.333/0001-81", "", "SP", "50308"), kItem), true);
    ASSERT_TRUE(nfe());
    EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.Ide.serie, 12);
    s.set(config::Key::SerieNFCe, "890");
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    dfe::carregaDadosNFCe(componente, s);
    const auto r = dfe::processaNFCe(componente, tabelas, s, agora());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("Série da NFC-e inválida: '890'"), std::string::npos) << r.error();
}

// The NF-e to another state: the CFOP follows where the goods go, the item charges the interstate
// rate, and a consumer who pays no ICMS owes the destination its internal rate's difference. A
// contributor owes no DIFAL; a foreign customer is abroad (7xxx, idEstrangeiro, "EX").
TEST_F(Montagem, TheInterstateNfeFollowsTheDestination) {
    s.setInteger(config::Key::RegTributario, 1); // normal regime: the items charge ICMS by CST 00
    const std::string item = "1;TV;85287200;5102;UN;1;100.00;18;0;0;0;000;;;;;";
    const std::string importado = "2;TV;85287200;5102;UN;1;100.00;18;0;0;3;000;;;;;";
    carregar(notaFiscal(cliente("2", "123.456.789-09", "", "GO", "5208707"), item + "\r\n" + importado, "0", "200.00"),
             true);
    ASSERT_TRUE(nfe());
    nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
    EXPECT_EQ(n.Ide.idDest, 2);
    EXPECT_EQ(n.Ide.indPres, 1) << "issued at the till";
    EXPECT_EQ(n.Det[0].Prod.CFOP, "6102");
    EXPECT_EQ(n.Det[0].Imposto.ICMS.pICMS, base::Money::fromRaw(70000)); // SP to GO: 7 %
    EXPECT_EQ(n.Det[0].Imposto.ICMS.vICMS, base::Money::fromRaw(70000));
    EXPECT_EQ(n.Det[0].Imposto.ICMSUFDest.pICMSUFDest, base::Money::fromRaw(190000)); // Goiás's 19 %
    EXPECT_EQ(n.Det[0].Imposto.ICMSUFDest.vICMSUFDest, base::Money::fromRaw(120000));
    EXPECT_EQ(n.Det[1].Imposto.ICMS.orig, xml::TOrigemMercadoria::oeNacionalConteudoImportacaoSuperior40);
    EXPECT_EQ(n.Det[1].Imposto.ICMS.pICMS, base::Money::fromRaw(40000)); // imported content: 4 %
    EXPECT_EQ(n.Det[1].Imposto.ICMSUFDest.vICMSUFDest, base::Money::fromRaw(150000));
    EXPECT_EQ(n.Total.ICMSTot.vICMS, base::Money::fromRaw(110000));
    assinarEValidar(componente);

    // Goiás's rate is the shop's to keep.
    s.set(config::Key::ICMSInternoGO, "20");
    ASSERT_TRUE(nfe());
    EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.Det[0].Imposto.ICMSUFDest.vICMSUFDest, base::Money::fromRaw(130000));

    // A contributor in Paraná: 12 % between the South's states, no DIFAL.
    carregar(notaFiscal(cliente("2", "11.222.333/0001-81", "123.456.789", "PR", "4106902"), item, "0", "100.00"), true);
    ASSERT_TRUE(nfe());
    const nfe::TNFe& pr = componente.NotasFiscais.Items(0).NFe;
    EXPECT_EQ(pr.Det[0].Prod.CFOP, "6102");
    EXPECT_EQ(pr.Det[0].Imposto.ICMS.pICMS, base::Money::fromRaw(120000));
    EXPECT_EQ(pr.Det[0].Imposto.ICMSUFDest.pICMSInterPart, base::Money());
    assinarEValidar(componente);

    // Abroad.
    carregar(notaFiscal("2;JOHN SMITH;P1234567;;Main St;10;;Miami;;Downtown;;;2496;;\r\n", item, "0", "100.00"), true);
    ASSERT_TRUE(nfe());
    const nfe::TNFe& ex = componente.NotasFiscais.Items(0).NFe;
    EXPECT_EQ(ex.Ide.idDest, 3);
    EXPECT_EQ(ex.Det[0].Prod.CFOP, "7102");
    EXPECT_EQ(ex.Dest.idEstrangeiro, "P1234567");
    EXPECT_EQ(ex.Dest.CNPJCPF, "");
    EXPECT_EQ(ex.Dest.EnderDest.UF, "EX");
    EXPECT_EQ(ex.Dest.EnderDest.cMun, 9999999);
    EXPECT_EQ(ex.Dest.EnderDest.cPais, 2496);
    assinarEValidar(componente);
    const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
    EXPECT_NE(xml.find("<idEstrangeiro>P1234567</idEstrangeiro>"), std::string::npos);
}

// CST 51 writes its own group, which the writer had and the builder never chose.
TEST_F(Montagem, Cst51WritesItsGroup) {
    s.setInteger(config::Key::RegTributario, 1);
    carregar(venda("", "DINHEIRO;1;;0", "0", "100.00", "1;TV;85287200;5102;UN;1;100.00;18;0;0;0;051;;;;;"));
    const nfe::TNFe& n = nfce();
    EXPECT_EQ(n.Det.at(0).Imposto.ICMS.CST, xml::TCSTIcms::cst51);
    EXPECT_EQ(n.Total.ICMSTot.vICMS, base::Money::fromRaw(180000));
    assinarEValidar(componente);
    EXPECT_NE(componente.NotasFiscais.Items(0).XMLOriginal.find("<ICMS51><orig>0</orig><CST>51</CST>"),
              std::string::npos);
}

// The approximate taxes of the IBPT table in the program folder: per item and in total, with the
// table's source on the receipt; without a table, zero and a word in the log.
TEST_F(Montagem, ApproximateTaxesComeFromTheIbptTable) {
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    (void)nfce();
    EXPECT_EQ(componente.NotasFiscais.Items(0).NFe.Total.ICMSTot.vTotTrib, base::Money());
    ASSERT_EQ(opcoes.avisos.size(), 1u);
    EXPECT_NE(opcoes.avisos[0].find("tabela do IBPT (TabelaIBPTaxSP*.csv) não encontrada"), std::string::npos);

    test::writeFile(dir.path() / "TabelaIBPTaxSP26.1.A.csv",
                    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                    "vigenciafim;chave;versao;fonte\r\n"
                    "10063021;;0;Arroz;13.45;15.45;18.00;0.00;01/01/2026;31/12/2027;A1B2C3;26.1.A;IBPT\r\n");
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    const nfe::TNFe& n = nfce();
    // 7.00 × (13.45 + 18) % = 0.94 + 1.26
    EXPECT_EQ(n.Det.at(0).Imposto.vTotTrib, base::Money::fromRaw(22000));
    EXPECT_EQ(n.Total.ICMSTot.vTotTrib, base::Money::fromRaw(22000));
    EXPECT_EQ(n.InfAdic.infCpl, "Venda: 1234 Trib aprox R$ 0,94 Federal, R$ 1,26 Estadual, R$ 0,00 Municipal. Fonte: "
                                "IBPT A1B2C3 26.1.A");
    EXPECT_TRUE(opcoes.avisos.empty());
    assinarEValidar(componente);

    // A table of another layout is refused, and said.
    test::writeFile(dir.path() / "TabelaIBPTaxSP26.2.A.csv", "ncm;aliquota\r\n10063021;13.45\r\n");
    carregar(venda("", "DINHEIRO;1;;0", "0", "7.00", kItem));
    EXPECT_EQ(nfce().Total.ICMSTot.vTotTrib, base::Money());
    ASSERT_EQ(opcoes.avisos.size(), 1u);
    EXPECT_NE(opcoes.avisos[0].find("TabelaIBPTaxSP26.2.A.csv recusada (cabeçalho diferente do publicado pelo IBPT"),
              std::string::npos)
        << opcoes.avisos[0];
}

// The tax reform's rates come from the row of the year of issue; a year whose rate nobody set is
// never issued at a guessed one: refused for the normal regime, without the groups (and said) for
// the Simples Nacional. From 2027 PIS and COFINS charge nothing under the CST of the settings, in
// groups the layout still requires.
TEST_F(Montagem, TheYearOfIssueChoosesTheRatesAndPisCofinsEnd) {
    const std::string item = "1;TV;85287200;5102;UN;1;100.00;18;0;0;0;000;;;;;";
    const struct {
        const char* caso;
        int crt;
        int ano;
        const char* cbs2027;                // the setting
        std::int64_t pCBS, pIBSUF, pIBSMun; // ten-thousandths; -1: no groups
        const char* recusa;
        const char* pis; // the PIS group written
    } casos[] = {
        {"normal regime, 2026: the test rates", 3, 2026, "", 9000, 1000, 0, nullptr, "<PISOutr><CST>99</CST>"},
        {"normal regime, 2027 without its CBS", 3, 2027, "", -1, -1, -1, "Alíquota de CBS de 2027 não configurada",
         nullptr},
        {"normal regime, 2027 with its CBS", 3, 2027, "8.80", 88000, 500, 500, nullptr, "<PISNT><CST>08</CST></PISNT>"},
        {"normal regime, a year of no row", 3, 2034, "8.80", -1, -1, -1,
         "Alíquota de CBS, IBS estadual, IBS municipal de 2034", nullptr},
        {"Simples, 2027 without its CBS: no groups", 1, 2027, "", -1, -1, -1, nullptr, "<PISNT><CST>08</CST></PISNT>"},
    };
    for (const bool nfe : {false, true}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.caso) + (nfe ? ", NF-e" : ", NFC-e"));
            s.setInteger(config::Key::RegTributario, c.crt == 3 ? 1 : 0);
            s.set(config::Key::pCBS2027, c.cbs2027);
            dfe::OpcoesMontagem quando{instante(c.ano, 3, 10, 9, 0, 0), std::nullopt, {}};
            if (nfe) {
                carregar(notaFiscal(cliente("2", "11.222.333/0001-81", "", "SP", "50308"), item, "0", "100.00"), true);
                dfe::carregaDadosNFe(componente, s);
            } else {
                carregar(venda("", "DINHEIRO;1;;0", "0", "100.00", item));
                dfe::carregaDadosNFCe(componente, s);
            }
            const auto r = nfe ? dfe::dadosdaNotaFiscal(componente, tabelas, s, tabelas.statusNfe, quando)
                               : dfe::processaNFCe(componente, tabelas, s, quando);
            if (c.recusa) {
                ASSERT_FALSE(r);
                EXPECT_NE(r.error().find(c.recusa), std::string::npos) << r.error();
                EXPECT_NE(r.error().find("a nota não é emitida com uma alíquota presumida"), std::string::npos);
                continue;
            }
            ASSERT_TRUE(r) << r.error();
            const nfe::TNFe& n = componente.NotasFiscais.Items(0).NFe;
            const auto& g = n.Det.at(0).Imposto.IBSCBS.gIBSCBS;
            if (c.pCBS < 0) {
                EXPECT_EQ(n.Det.at(0).Imposto.IBSCBS.CST, "");
                EXPECT_NE(std::find_if(quando.avisos.begin(), quando.avisos.end(),
                                       [](const std::string& a) {
                                           return a.find("Alíquota de CBS de 2027 não configurada") != a.npos &&
                                                  a.find("sai sem os grupos do IBS/CBS") != a.npos;
                                       }),
                          quando.avisos.end());
            } else {
                EXPECT_EQ(g.gCBS.pCBS.raw(), c.pCBS);
                EXPECT_EQ(g.gIBSUF.pIBSUF.raw(), c.pIBSUF);
                EXPECT_EQ(g.gIBSMun.pIBSMun.raw(), c.pIBSMun);
            }
            assinarEValidar(componente);
            const std::string& xml = componente.NotasFiscais.Items(0).XMLOriginal;
            if (c.ano >= 2027 || nfe) {
                EXPECT_NE(xml.find(c.pis), std::string::npos) << xml.substr(xml.find("<imposto>"), 600);
            } else {
                EXPECT_EQ(xml.find("<PIS>"), std::string::npos) << "an NFC-e of 2026 leaves out empty PIS";
            }
        }
    }
}
