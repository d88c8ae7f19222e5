// The DANFCe of NFC-e signed by the nfe layer, rendered to PDF and read back: the text with
// pdftotext, the page with pdfinfo, the QR code with zbarimg on a 300 dpi raster.
#include "NotasDeTeste.h"
#include "PdfReader.h"
#include "print/Danfce.h"
#include "print/DanfcePartes.h"
#include "print/QtDanfePrinter.h"
#include "print/ReceiptRenderer.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace quillet::print::teste {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Every text a receipt prints, one entry per block or line, for checks on the layout itself.
std::vector<std::string> textos(const Receipt& r) {
    std::vector<std::string> out;
    for (const Block& b : r.blocks) {
        if (const auto* t = std::get_if<TextBlock>(&b)) out.push_back(t->text);
        if (const auto* row = std::get_if<RowBlock>(&b)) out.push_back(row->left + " | " + row->right);
        if (const auto* h = std::get_if<HeaderBlock>(&b)) {
            for (const auto& l : h->lines)
                out.push_back(l.text);
        }
    }
    return out;
}

bool contem(const std::vector<std::string>& textos, const std::string& trecho) {
    return std::any_of(textos.begin(), textos.end(),
                       [&](const std::string& t) { return t.find(trecho) != std::string::npos; });
}

int contar(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
        ++n;
    return n;
}

// The page's width and the right end of the rightmost word, in points (pdftotext -bbox).
struct Margem {
    double pagina = 0;
    double texto = 0;
};

Margem margemDireita(const std::filesystem::path& pdf) {
    const std::string html = executar("pdftotext -bbox " + aspas(pdf) + " -");
    Margem m;
    std::smatch g;
    if (std::regex_search(html, g, std::regex("<page width=\"([0-9.]+)\""))) m.pagina = std::stod(g[1]);
    const std::regex palavra("xMax=\"([0-9.]+)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), palavra); it != std::sregex_iterator(); ++it)
        m.texto = std::max(m.texto, std::stod((*it)[1]));
    return m;
}

class DanfcePdf : public ComQt {
protected:
    std::filesystem::path pdf(const ExtratoDocument& doc, const std::string& nome = "danfce.pdf") {
        const auto arquivo = m_dir / nome;
        doc.writePdf(arquivo);
        return arquivo;
    }
    std::filesystem::path venda(const nfe::TNFe& n, const DanfceConfig& c = {}) {
        return pdf(QtDanfePrinter::montarDanfce(n, c));
    }
    static DanfceConfig largura(int pixels) {
        DanfceConfig c;
        c.larguraBobina = pixels;
        return c;
    }
    // An NFC-e signed with the test certificate after `ajustar` changed the configuration and
    // `preencher` the filled document.
    template <typename Ajustar, typename Preencher>
    NotaAssinada nfce(Ajustar ajustar, Preencher preencher, const Protocolo& p = {}) {
        return assinar(
            65, m_dir.path(), ajustar,
            [&](nfe::TNFe& n) {
                nfe::teste::preencherNFCe(n);
                preencher(n);
            },
            p);
    }

    test::TempDir m_dir;
};

TEST_F(DanfcePdf, VendaAutorizadaEmProducaoNoRoloDe80mm) {
    const auto nota = nfce([](nfe::TConfiguracoesNFe& c) { c.Ambiente = 1; }, [](nfe::TNFe&) {});
    ASSERT_EQ(nota.nfe.procNFe.nProt, "135260000123456");
    const auto arquivo = venda(nota.nfe, largura(302));
    const std::string t = textoPdf(arquivo);

    EXPECT_THAT(t, HasSubstr("Padaria Teste"));
    EXPECT_THAT(t, HasSubstr("CNPJ: 12.345.678/0001-95 EMPRESA TESTE LTDA"));
    EXPECT_TRUE(contem(textos(danfceVenda(nota.nfe, largura(302), QtTextMeasure())),
                       "Rua das Flores, 100 Centro - Sao Paulo - SP 01001-000 Fone: (11)3333-4444 I.E.: "
                       "111.222.333.444"));
    EXPECT_THAT(t, HasSubstr("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA"));
    EXPECT_THAT(t, HasSubstr("001 1001 Produto 1"));
    EXPECT_THAT(t, HasSubstr("002 1002 Produto 2"));
    EXPECT_THAT(t, HasSubstr("QTD. TOTAL DE ITENS"));
    EXPECT_THAT(t, Not(HasSubstr("VALOR A PAGAR R$"))); // neither discount nor charges
    EXPECT_THAT(t, HasSubstr("Cartão de Crédito"));
    EXPECT_THAT(t, HasSubstr("Consulte pela Chave de Acesso em"));
    EXPECT_THAT(t, HasSubstr(nota.nfe.infNFeSupl.urlChave));
    EXPECT_THAT(t, HasSubstr(formatarChave(nota.chave)));
    EXPECT_THAT(t, HasSubstr("CONSUMIDOR NÃO IDENTIFICADO"));
    EXPECT_THAT(t, HasSubstr("NFC-e nº 000000042 Série 001 15/12/2026 10:15:00"));
    EXPECT_THAT(t, HasSubstr("Protocolo de Autorização: 135260000123456"));
    EXPECT_THAT(t, HasSubstr("Data de Autorização 15/12/2026 10:15:20"));
    EXPECT_THAT(t, HasSubstr("Venda: 123"));
    EXPECT_THAT(t, HasSubstr("Ardenex & Morvane"));
    // Production, authorized, the system's settings: no environment block, no copy name, no tax line.
    EXPECT_THAT(t, Not(HasSubstr("HOMOLOGAÇÃO")));
    EXPECT_THAT(t, Not(HasSubstr(" Via ")));
    EXPECT_THAT(t, Not(HasSubstr("Tributos")));

    const auto linhasTexto = linhas(t);
    const auto linhaCom = [&](const std::string& trecho) {
        for (const auto& l : linhasTexto) {
            if (l.find(trecho) != std::string::npos) return l;
        }
        return std::string();
    };
    EXPECT_THAT(linhaCom("VALOR TOTAL R$"), HasSubstr("14,00"));
    EXPECT_THAT(linhaCom("QTD. TOTAL DE ITENS"), HasSubstr("002"));
    EXPECT_THAT(linhaCom("Dinheiro"), HasSubstr("9,00"));
    EXPECT_THAT(linhaCom("Cartão de Crédito"), HasSubstr("5,00"));
    EXPECT_THAT(linhaCom("UN X 3,50"), HasSubstr("7,00"));

    // The QR code holds infNFeSupl/qrCode byte for byte, without a byte-order mark.
    const Simbolos s = simbolosPdf(arquivo);
    ASSERT_EQ(s.qr.size(), 1u);
    EXPECT_EQ(s.qr[0], nota.nfe.infNFeSupl.qrCode);
    EXPECT_THAT(s.qr[0], HasSubstr("?p=" + nota.chave + "|2|1|"));
    EXPECT_THAT(infoPdf(arquivo), HasSubstr("Title:           " + nota.chave + "-nfe.xml"));
}

// Quantities and unit prices print with the decimals the document holds (1,235 kg, not 1,24), the
// change the document carries, and its approximate taxes.
TEST_F(DanfcePdf, CasasDoDocumentoTrocoETributosAproximados) {
    const auto nota = nfce([](nfe::TConfiguracoesNFe&) {},
                           [](nfe::TNFe& n) {
                               n.Det[0].Prod.qCom = base::Money::fromRaw(12350);
                               n.Det[0].Prod.vUnCom = 12.9;
                               n.Det[0].Prod.uCom = "KG";
                               n.Det[1].Prod.vUnCom = 2.999;
                               n.pag.detPag[0].vPag = nfe::teste::dinheiro(12);
                               n.pag.vTroco = nfe::teste::dinheiro(3);
                               n.Total.ICMSTot.vTotTrib = nfe::teste::dinheiro(4.56);
                           });
    const auto t = textos(danfceVenda(nota.nfe, largura(302), QtTextMeasure()));
    const auto linha = [&](const std::string& trecho) {
        const auto it =
            std::find_if(t.begin(), t.end(), [&](const std::string& l) { return l.find(trecho) != l.npos; });
        return it == t.end() ? std::string() : *it;
    };
    // The price keeps the receipt's two decimals at least.
    EXPECT_THAT(linha("KG X 12,90"), HasSubstr("1,235"));
    EXPECT_THAT(linha("UN X 2,999"), HasSubstr("7,00"));
    EXPECT_TRUE(contem(t, "Troco R$ | 3,00"));
    EXPECT_TRUE(contem(t, "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 4,56"));
}

// The IBS and CBS totals print when the document carries the groups, zero or not, whatever the
// approximate-taxes setting; a document without them prints no such line.
TEST_F(DanfcePdf, IbsECbsDoDocumento) {
    struct Caso {
        const char* nome;
        const char* cst; // empty: no IBS/CBS group
        double ibs, cbs; // an item's
        const char* linhaIbs;
        const char* linhaCbs;
    };
    const Caso casos[] = {
        {"tributada", "000", 0.01, 0.06, "0,02", "0,12"},
        {"isenta, sem valores", "040", 0, 0, "0,00", "0,00"},
        {"sem os grupos", "", 0, 0, nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto nota = nfce([](nfe::TConfiguracoesNFe&) {},
                               [&](nfe::TNFe& n) {
                                   if (!*c.cst) return;
                                   for (auto& det : n.Det) {
                                       det.Imposto.IBSCBS.CST = c.cst;
                                       det.Imposto.IBSCBS.cClassTrib = std::string(c.cst) + "001";
                                       if (c.ibs == 0) continue;
                                       nfe::TgIBSCBS& g = det.Imposto.IBSCBS.gIBSCBS;
                                       g.vBC = det.Prod.vProd;
                                       g.gIBSUF.pIBSUF = dinheiro(0.1);
                                       g.gIBSUF.vIBSUF = g.vIBS = dinheiro(c.ibs);
                                       g.gCBS.pCBS = dinheiro(0.9);
                                       g.gCBS.vCBS = dinheiro(c.cbs);
                                       nfe::TIBSCBSTot& t = n.Total.IBSCBSTot;
                                       t.vBCIBSCBS += g.vBC;
                                       t.gIBS.gIBSUF.vIBSUF += g.vIBS;
                                       t.gIBS.vIBS += g.vIBS;
                                       t.gCBS.vCBS += g.gCBS.vCBS;
                                   }
                               });
        ASSERT_EQ(nota.nfe.Det[0].Imposto.IBSCBS.CST, c.cst); // as read back from the XML
        const std::string t = textoPdf(venda(nota.nfe, largura(302)));
        DanfceConfig semAproximados = largura(302);
        semAproximados.imprimeTributos = ImprimeTributos::Nenhum;
        const auto blocos = textos(danfceVenda(nota.nfe, semAproximados, QtTextMeasure()));
        if (!c.linhaIbs) {
            EXPECT_THAT(t, Not(HasSubstr("IBS")));
            EXPECT_THAT(t, Not(HasSubstr("CBS")));
            EXPECT_FALSE(contem(blocos, "IBS"));
            continue;
        }
        const auto todas = linhas(t);
        const auto linhaCom = [&](const std::string& rotulo) {
            const auto it = std::find_if(todas.begin(), todas.end(),
                                         [&](const std::string& l) { return l.find(rotulo) != std::string::npos; });
            return it == todas.end() ? std::string() : *it;
        };
        EXPECT_TRUE(
            std::regex_search(linhaCom("IBS R$"), std::regex(std::string("^ *IBS R\\$ +") + c.linhaIbs + " *$")))
            << t;
        EXPECT_TRUE(
            std::regex_search(linhaCom("CBS R$"), std::regex(std::string("^ *CBS R\\$ +") + c.linhaCbs + " *$")))
            << t;
        EXPECT_TRUE(contem(blocos, std::string("IBS R$ | ") + c.linhaIbs));
        EXPECT_TRUE(contem(blocos, std::string("CBS R$ | ") + c.linhaCbs));
    }
}

TEST_F(DanfcePdf, PapelDaLarguraDaBobina) {
    // 290 pixels, the system's setting, is a 77 mm roll; 302 is 80 mm; 219 is 58 mm.
    const auto nota = nfceAutorizada(m_dir.path());
    // PDF pages are whole points wide.
    for (const auto& [pixels, pontos] : {std::pair{290, "218 x"}, {302, "227 x"}, {219, "164 x"}}) {
        SCOPED_TRACE(pixels);
        const auto arquivo = pdf(QtDanfePrinter::montarDanfce(nota.nfe, largura(pixels)), "largura.pdf");
        EXPECT_THAT(infoPdf(arquivo), HasSubstr(std::string("Page size:       ") + pontos));
    }
}

TEST_F(DanfcePdf, Bobina58mmCabeNaLarguraELeQRCode) {
    // A long description and a long consultation address: everything wraps or shrinks inside the
    // narrow roll, and the QR code still reads.
    const auto nota = nfce([](nfe::TConfiguracoesNFe&) {},
                           [](nfe::TNFe& n) {
                               n.Det[0].Prod.xProd = "BISCOITO RECHEADO SABOR CHOCOLATE COM AVELA PACOTE FAMILIA 400G";
                               n.Det[0].infAdProd = "Lote 123;Validade 12/2027";
                           });
    for (const bool resumido : {false, true}) {
        SCOPED_TRACE(resumido);
        DanfceConfig c = largura(219);
        c.resumido = resumido;
        const auto arquivo = pdf(QtDanfePrinter::montarDanfce(nota.nfe, c), "58mm.pdf");
        const Margem m = margemDireita(arquivo);
        ASSERT_GT(m.pagina, 160);
        EXPECT_LE(m.texto, m.pagina) << "texto além da borda do papel";
        const Simbolos s = simbolosPdf(arquivo);
        ASSERT_EQ(s.qr.size(), 1u);
        EXPECT_EQ(s.qr[0], nota.nfe.infNFeSupl.qrCode);
        const std::string t = textoPdf(arquivo);
        if (!resumido) {
            EXPECT_THAT(t, HasSubstr("BISCOITO RECHEADO"));
            EXPECT_THAT(t, HasSubstr("Validade 12/2027"));
        }
    }
}

TEST_F(DanfcePdf, ResumidoSemItensComTotaisPagamentosChaveEQRCode) {
    const auto nota = nfceAutorizada(m_dir.path());
    DanfceConfig c;
    c.resumido = true;
    const auto arquivo = venda(nota.nfe, c);
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, Not(HasSubstr("Produto 1")));
    EXPECT_THAT(t, Not(HasSubstr("Descrição")));
    EXPECT_THAT(t, HasSubstr("QTD. TOTAL DE ITENS"));
    EXPECT_THAT(t, HasSubstr("Dinheiro"));
    EXPECT_THAT(t, HasSubstr(formatarChave(nota.chave)));
    EXPECT_THAT(t, HasSubstr("CONSUMIDOR NÃO IDENTIFICADO"));
    EXPECT_THAT(t, HasSubstr("Ardenex & Morvane"));
    EXPECT_EQ(simbolosPdf(arquivo).qr.size(), 1u);
}

TEST_F(DanfcePdf, HomologacaoNoBlocoCinzaENasMensagens) {
    const auto nota = nfceAutorizada(m_dir.path());
    ASSERT_EQ(nota.nfe.Ide.tpAmb, 2);
    const std::string t = textoPdf(venda(nota.nfe));
    EXPECT_EQ(contar(t, "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), 2);
    EXPECT_EQ(contar(t, "SEM VALOR FISCAL"), 2);
    const Receipt r = danfceVenda(nota.nfe, {}, QtTextMeasure());
    const auto cinza = std::count_if(r.blocks.begin(), r.blocks.end(), [](const Block& b) {
        const auto* bloco = std::get_if<TextBlock>(&b);
        return bloco && bloco->shaded && bloco->text.find("HOMOLOGAÇÃO") != std::string::npos;
    });
    EXPECT_EQ(cinza, 1);
}

TEST_F(DanfcePdf, ContingenciaOffLineComQRCodeV3AssinadoEViaEmpresa) {
    // Offline contingency before transmission: no protocol, the v3 QR code with the issuer's
    // signature (the longest the receipt carries).
    Protocolo semProtocolo;
    semProtocolo.nProt.clear();
    const auto nota = nfce(
        [](nfe::TConfiguracoesNFe& c) {
            c.FormaEmissao = 9;
            c.VersaoQRCode = 3;
        },
        [](nfe::TNFe& n) {
            n.Ide.dhCont = dataHora(2026, 12, 15, 10, 0, 0);
            n.Ide.xJust = "Sem comunicacao com a SEFAZ do estado";
        },
        semProtocolo);
    ASSERT_EQ(nota.nfe.Ide.tpEmis, 9);
    ASSERT_THAT(nota.nfe.infNFeSupl.qrCode, HasSubstr("|3|2|15|14.00|||"));
    const auto arquivo = venda(nota.nfe, largura(219));
    const std::string t = textoPdf(arquivo);
    EXPECT_EQ(contar(t, "EMITIDA EM CONTINGÊNCIA"), 2); // grey block and consumer block
    EXPECT_EQ(contar(t, "Pendente de Autorização"), 2);
    EXPECT_THAT(t, HasSubstr("NFC-e nº 000000042 Série 001 15/12/2026 10:15:00"));
    EXPECT_THAT(t, HasSubstr("Via Empresa"));
    EXPECT_THAT(t, Not(HasSubstr("Protocolo de Autorização")));
    EXPECT_THAT(t, HasSubstr(formatarChave(nota.chave))); // a contingency document prints its key
    const Simbolos s = simbolosPdf(arquivo);
    ASSERT_EQ(s.qr.size(), 1u);
    EXPECT_EQ(s.qr[0], nota.nfe.infNFeSupl.qrCode);

    DanfceConfig via;
    via.viaConsumidor = true;
    EXPECT_THAT(textoPdf(venda(nota.nfe, via)), HasSubstr("10:15:00 Via Consumidor"));
    EXPECT_THAT(textoPdf(venda(nota.nfe, via)), Not(HasSubstr("Via Empresa")));
}

TEST_F(DanfcePdf, EmissaoNormalSemRespostaDaSefazEmVermelhoNoLugarDaChave) {
    Protocolo semProtocolo;
    semProtocolo.nProt.clear();
    const auto nota = nfce([](nfe::TConfiguracoesNFe&) {}, [](nfe::TNFe&) {}, semProtocolo);
    ASSERT_EQ(nota.nfe.procNFe.cStat, 0);
    const std::string t = textoPdf(venda(nota.nfe));
    EXPECT_THAT(t, HasSubstr("NFC-E NÃO ENVIADA PARA SEFAZ"));
    EXPECT_THAT(t, Not(HasSubstr(formatarChave(nota.chave))));
    const Receipt r = danfceVenda(nota.nfe, {}, QtTextMeasure());
    const bool vermelho = std::any_of(r.blocks.begin(), r.blocks.end(), [](const Block& b) {
        const auto* bloco = std::get_if<TextBlock>(&b);
        return bloco && bloco->text == "NFC-E NÃO ENVIADA PARA SEFAZ" && bloco->color == 0xFF0000;
    });
    EXPECT_TRUE(vermelho);
}

TEST_F(DanfcePdf, Consumidor) {
    struct Caso {
        const char* documento;
        const char* estrangeiro;
        const char* nome;
        const char* linha;
        bool mostraNome;
    };
    const Caso casos[] = {
        {"123.456.789-09", "", "MARIA DA SILVA", "CONSUMIDOR CPF: 123.456.789-09", true},
        {"11222333000181", "", "LOJA CLIENTE LTDA", "CONSUMIDOR CNPJ: 11.222.333/0001-81", true},
        {"", "AB123456", "JOHN SMITH", "CONSUMIDOR Id. Estrangeiro: AB123456", true},
        {"", "", "NOME SEM DOCUMENTO", "CONSUMIDOR NÃO IDENTIFICADO", false},
    };
    nfe::TNFe base = nfceAutorizada(m_dir.path()).nfe;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        nfe::TNFe n = base;
        n.Dest.CNPJCPF = c.documento;
        n.Dest.idEstrangeiro = c.estrangeiro;
        n.Dest.xNome = c.nome;
        n.Dest.EnderDest.xLgr = "Rua Um";
        n.Dest.EnderDest.nro = "5";
        n.Dest.EnderDest.xBairro = "Centro";
        n.Dest.EnderDest.xMun = "Campinas";
        const auto t = textos(danfceVenda(n, {}, QtTextMeasure()));
        EXPECT_TRUE(contem(t, c.linha));
        EXPECT_EQ(contem(t, c.nome), c.mostraNome);
        // The address keeps one blank per part, the missing complement's included.
        EXPECT_TRUE(contem(t, "Rua Um 5  Centro Campinas"));
    }
}

TEST_F(DanfcePdf, DescontosFreteEAcrescimos) {
    nfe::TNFe n = nfceAutorizada(m_dir.path()).nfe;
    n.Total.ICMSTot.vDesc = dinheiro(1.5);
    n.Total.ICMSTot.vFrete = dinheiro(2);
    n.Total.ICMSTot.vOutro = dinheiro(0.25);
    n.Total.ICMSTot.vNF = dinheiro(14.75);
    n.Det[0].Prod.vDesc = dinheiro(1.5);
    n.pag.vTroco = dinheiro(0.25);
    DanfceConfig c;
    c.imprimeDescAcrescItem = true;
    const auto t = textos(danfceVenda(n, c, QtTextMeasure()));
    EXPECT_TRUE(contem(t, "Descontos R$ | -1,50"));
    EXPECT_TRUE(contem(t, "Frete R$ | +2,00"));
    EXPECT_TRUE(contem(t, "Acréscimos R$ | +0,25"));
    EXPECT_TRUE(contem(t, "VALOR A PAGAR R$ | 14,75"));
    EXPECT_TRUE(contem(t, "Troco R$ | 0,25"));
    EXPECT_TRUE(contem(t, "Desconto -1,50 | Valor Líquido 5,50"));
}

TEST_F(DanfcePdf, ObservacoesComPontoEVirgulaEmLinhas) {
    nfe::TNFe n = nfceAutorizada(m_dir.path()).nfe;
    n.InfAdic.infCpl = "Venda: 123;Mesa: 7";
    n.InfAdic.obsCont = {{"Garcom", "Joao"}};
    const std::string t = textoPdf(venda(n));
    const auto todas = linhas(t);
    const auto i = std::find_if(todas.begin(), todas.end(),
                                [](const std::string& l) { return l.find("Garcom: Joao") != std::string::npos; });
    ASSERT_NE(i, todas.end());
    ASSERT_LT(std::distance(todas.begin(), i) + 2, static_cast<long>(todas.size()));
    EXPECT_THAT(*(i + 1), HasSubstr("Venda: 123"));
    EXPECT_THAT(*(i + 1), Not(HasSubstr("Mesa")));
    EXPECT_THAT(*(i + 2), HasSubstr("Mesa: 7"));
}

TEST_F(DanfcePdf, QRCodeAoLadoComAsInformacoesDoConsumidor) {
    const auto nota = nfceAutorizada(m_dir.path());
    DanfceConfig c;
    c.imprimeQRCodeLateral = true;
    const auto arquivo = venda(nota.nfe, c);
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("CONSUMIDOR NÃO IDENTIFICADO"));
    EXPECT_THAT(t, HasSubstr("NFC-e nº 000000042"));
    EXPECT_THAT(t, HasSubstr("Protocolo de Autorização:"));
    EXPECT_THAT(t, HasSubstr("135260000123456"));
    EXPECT_EQ(contar(t, "SEM VALOR FISCAL"), 2); // grey block, and beside the QR code
    // The panel beside the QR code holds what the block above it holds otherwise.
    EXPECT_EQ(contar(t, "CONSUMIDOR NÃO IDENTIFICADO"), 1);
    const Simbolos s = simbolosPdf(arquivo);
    ASSERT_EQ(s.qr.size(), 1u);
    EXPECT_EQ(s.qr[0], nota.nfe.infNFeSupl.qrCode);
}

TEST_F(DanfcePdf, ComprovanteDeCancelamento) {
    nfe::TNFe n = nfceAutorizada(m_dir.path()).nfe;
    n.Dest.CNPJCPF = "12345678909";
    n.Dest.xNome = "MARIA";
    DanfceConfig c = largura(302);
    c.nfeCancelada = true;
    const auto arquivo = pdf(QtDanfePrinter::montarDanfceCancelamento(n, c));
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("Padaria Teste"));
    EXPECT_THAT(t, HasSubstr("CNPJ:12345678000195 IE:111222333444")); // as stored
    EXPECT_THAT(t, HasSubstr("DOCUMENTO CANCELADO"));
    EXPECT_THAT(t, HasSubstr("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE"));
    EXPECT_THAT(t, HasSubstr("CONSUMIDOR CPF: 123.456.789-09 MARIA"));
    EXPECT_THAT(t, HasSubstr("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    EXPECT_THAT(t, HasSubstr("Número 000000042 - Série 001"));
    EXPECT_THAT(t, HasSubstr("Emissão 15/12/2026 10:15:00 - Via Estabelecimento"));
    EXPECT_THAT(t, HasSubstr("CHAVE DE ACESSO"));
    EXPECT_THAT(t, HasSubstr(formatarChave(n.procNFe.chNFe)));
    EXPECT_THAT(t, HasSubstr("NFC-e CANCELADA"));
    EXPECT_THAT(t, HasSubstr("Consulta via leitor de QR Code"));
    EXPECT_THAT(t, HasSubstr("Protocolo de Autorização: 135260000123456 15/12/2026 10:15:20"));
    EXPECT_THAT(infoPdf(arquivo), HasSubstr(n.procNFe.chNFe + "-cancelado-nfe.xml"));

    // On a 58 mm roll nothing passes the paper's edge, the key keeps to one line and the QR
    // code reads.
    const auto estreito = pdf(QtDanfePrinter::montarDanfceCancelamento(n, largura(219)), "58mm.pdf");
    const Margem m = margemDireita(estreito);
    EXPECT_LE(m.texto, m.pagina);
    EXPECT_THAT(textoPdf(estreito), HasSubstr(formatarChave(n.procNFe.chNFe)));
    const Simbolos s = simbolosPdf(estreito);
    ASSERT_EQ(s.qr.size(), 1u);
    EXPECT_EQ(s.qr[0], n.infNFeSupl.qrCode);
}

TEST_F(DanfcePdf, SemQRCodeNoDocumento) {
    nfe::TNFe n = nfceAutorizada(m_dir.path()).nfe;
    n.infNFeSupl.qrCode.clear();
    // Versions 1 and 2 need the CSC, which the printer is not given: a clear error, no receipt
    // without its QR code.
    try {
        (void)QtDanfePrinter::montarDanfce(n, {});
        FAIL() << "sem erro";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("NFC-e sem QR Code"));
        EXPECT_THAT(e.what(), HasSubstr("CSC"));
    }
    // With the settings' CSC and the state's address the receipt gets the QR code the document
    // should have carried.
    DanfceConfig c;
    c.qrCode.idCSC = "000001";
    c.qrCode.csc = "123456789012345678901234567890123456";
    c.qrCode.urlBase = "https://qr.loja.test/nfce";
    const auto arquivo = venda(n, c);
    const Simbolos s = simbolosPdf(arquivo);
    ASSERT_EQ(s.qr.size(), 1u);
    EXPECT_THAT(s.qr[0], StartsWith("https://qr.loja.test/nfce?p=" + n.procNFe.chNFe + "|2|2|1|"));
}

TEST_F(DanfcePdf, SemUrlChaveNoDocumentoAConsultaDaConfiguracao) {
    nfe::TNFe n = nfceAutorizada(m_dir.path()).nfe;
    const std::string doDocumento = n.infNFeSupl.urlChave;
    ASSERT_FALSE(doDocumento.empty());
    DanfceConfig c = largura(302);
    c.urlConsulta = "https://consulta.loja.test/nfce";
    // The document's own address wins; without one, the address the configuration was given.
    EXPECT_THAT(textoPdf(venda(n, c)), AllOf(HasSubstr(doDocumento), Not(HasSubstr(c.urlConsulta))));
    n.infNFeSupl.urlChave.clear();
    EXPECT_THAT(textoPdf(venda(n, c)), HasSubstr(c.urlConsulta));
    EXPECT_THAT(textoPdf(pdf(QtDanfePrinter::montarDanfceCancelamento(n, c), "cancelamento.pdf")),
                HasSubstr("Consulte pela Chave de Acesso em " + c.urlConsulta));
}

// Ten pixels a character, so that widths are counts.
class MedidaFixa final : public TextMeasure {
public:
    double width(std::string_view text, const FontStyle&) const override {
        return 10.0 *
               static_cast<double>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }
};

TEST(DanfceTexto, EspacarPelosSeparadores) {
    const MedidaFixa m;
    const FontStyle f;
    struct Caso {
        const char* texto;
        double largura;
        const char* esperado;
    } casos[] = {
        {"#|a|b", 100, "#   a   b"},                // six blanks shared by two separators
        {"#|a|b", 105, "#   a    b"},               // a seventh goes to the last separator
        {"#|Cód|Descrição", 10, "# Cód Descrição"}, // never shorter than the text
        {"sem separador", 150, "sem separador "},   // blank-filled on the right, narrower than 150
        {"|2|UN X 3,50|7,00", 200, " 2  UN X 3,50  7,00"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(danfce::espacar(c.texto, c.largura, f, m), c.esperado) << c.texto << " " << c.largura;
}

TEST(DanfceTexto, AjustarADescricaoALinha) {
    const MedidaFixa m;
    const FontStyle f;
    // 300 pixels leave 260 for the line: 26 characters, 20 of them the description.
    EXPECT_EQ(danfce::ajustarDescricao("001 [DesProd] X", "ABC", 300, f, m), "001 ABC                  X");
    EXPECT_EQ(danfce::ajustarDescricao("001 [DesProd] X", "  ABCDEFGHIJKLMNOPQRSTUVWXYZ  ", 300, f, m),
              "001 ABCDEFGHIJKLMNOPQRST X");
    // Ten characters at least, however narrow the line.
    EXPECT_EQ(danfce::ajustarDescricao("[DesProd]", "ÁGUA MINERAL SEM GÁS", 60, f, m), "ÁGUA MINER");
    EXPECT_EQ(danfce::ajustarDescricao("[DesProd]", "ÁGUA", 40, f, m), "");
}

TEST_F(DanfcePdf, NFeModelo55NaoViraDanfce) {
    const auto nota = nfeAutorizada(m_dir.path(), 1);
    try {
        (void)QtDanfePrinter::montarDanfce(nota.nfe, {});
        FAIL() << "sem erro";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("não é uma NFC-e (modelo 65)"));
    }
}

} // namespace
} // namespace quillet::print::teste
