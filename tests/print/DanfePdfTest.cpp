// The A4 DANFE and the event print of NF-e signed by the nfe layer and of an authorized sample,
// rendered to PDF and read back: text and page count with poppler, the key's Code 128 with zbarimg.
#include "NotasDeTeste.h"
#include "PdfReader.h"
#include "print/DanfeCampos.h"
#include "print/QtDanfePrinter.h"
#include "support/TempDir.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace quillet::print::teste {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kChaveAmostra = "41170706117473000150550010000463202612756525";

int paginas(const std::filesystem::path& pdf) {
    std::smatch m;
    const std::string info = infoPdf(pdf);
    return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : 0;
}

class DanfePdf : public ComQt {
protected:
    std::filesystem::path pdf(const DocumentoA4& doc, const std::string& nome = "danfe.pdf") {
        const auto arquivo = m_dir / nome;
        doc.writePdf(arquivo);
        return arquivo;
    }
    std::filesystem::path danfe(const nfe::TNFe& n, const DanfeConfig& c = {}, const std::string& nome = "danfe.pdf") {
        return pdf(QtDanfePrinter::montarDanfe(n, c), nome);
    }
    static nfe::TNFe amostra() {
        nfe::TNFeComponent componente;
        const auto lido =
            componente.NotasFiscais.LoadFromFile(std::string(QUILLET_TEST_DATA) + "/nfe/nfeProc-55-PR-hom-2017.xml");
        EXPECT_TRUE(lido && *lido);
        return componente.NotasFiscais.Items(0).NFe;
    }
    template <typename Ajustar, typename Preencher>
    NotaAssinada nfe(Ajustar ajustar, Preencher preencher, const Protocolo& p = {}, int itens = 3) {
        return assinar(
            55, m_dir.path(), ajustar,
            [&](nfe::TNFe& n) {
                nfe::teste::preencherNFe(n, itens);
                preencher(n);
            },
            p);
    }

    test::TempDir m_dir;
};

TEST_F(DanfePdf, AmostraAutorizadaDoParana) {
    const auto arquivo = danfe(amostra());
    EXPECT_EQ(paginas(arquivo), 1);
    EXPECT_THAT(infoPdf(arquivo), HasSubstr("Page size:       595 x 842 pts (A4)"));
    const std::string t = textoPdf(arquivo);
    for (const char* trecho : {
             "RECEBEMOS DE UNIMAKE SOLUCOES CORPORATIVAS LTDA",
             "DATA DE RECEBIMENTO",
             "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
             "DANFE",
             "0 - ENTRADA",
             "1 - SAÍDA",
             "Nº 000.046.320",
             "SÉRIE 001",
             "FOLHA 1/1",
             "4117 0706 1174 7300 0150 5500 1000 0463 2026 1275 6525",
             "PROTOCOLO DE AUTORIZAÇÃO DE USO",
             "141170000487910 - 12/07/2017 10:03:59",
             "VENDA PRODUC.DO ESTABELEC",
             "903.20003-01",
             "06.117.473/0001-50",
             "RUA ANTONIO FELIPE, 01500",
             "CENTRO - CEP: 87704-030",
             "Fone: (44)3141-4900",
             "NF-e EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL",
             "DESTINATÁRIO / REMETENTE",
             "27.373.722/0001-48",
             "RUA DUARTINA, 850",
             "15810-150",
             "(17)3523-7730",
             "260.205.835.115",
             "09:45:50",
             "CÁLCULO DO IMPOSTO",
             "0 - Remetente (CIF)",
             "DADOS DOS PRODUTOS / SERVIÇOS",
             "O/CSOSN",
             "CONTROLE: 0000178652",
             "PEDIDO(S) ATENDIDO(S): 230772",
             "Fonte: IBPT 16.2.A Ar5Fr7",
             "RESERVADO AO FISCO",
             "Ardenex & Morvane",
         }) {
        EXPECT_THAT(t, HasSubstr(trecho));
    }
    // The item's row: code, NCM, origin and CSOSN, CFOP, unit, quantity, prices.
    const std::regex item(
        "01042 +NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO.* 84714900 +0101 +6101 +LU +1,00 +84,90 +84,90");
    EXPECT_TRUE(std::regex_search(t, item)) << t;
    EXPECT_EQ(simbolosPdf(arquivo).code128, std::vector<std::string>{kChaveAmostra});
}

TEST_F(DanfePdf, CentoEVinteItensContinuamNasFolhasSeguintes) {
    // Items a page holds, as measured: a continuation page held 77 before the IBS/CBS columns and
    // the IBS/CBS/IS box, and still does; the first page held 38 with the document's IBS/CBS row
    // (41 without it) and holds 37 under the box, which is always there. Three pages either way.
    const std::vector<int> itensPorPagina{37, 77, 6};
    for (const bool comReforma : {true, false}) {
        SCOPED_TRACE(comReforma ? "com IBS/CBS" : "sem IBS/CBS");
        const auto nota = nfe([](nfe::TConfiguracoesNFe&) {},
                              [&](nfe::TNFe& n) {
                                  if (comReforma) return;
                                  for (auto& det : n.Det)
                                      det.Imposto.IBSCBS = {};
                                  n.Total.IBSCBSTot = {};
                              },
                              {}, 120);
        const DocumentoA4 doc = QtDanfePrinter::montarDanfe(nota.nfe, {});
        const auto arquivo = pdf(doc);
        const int total = paginas(arquivo);
        ASSERT_GE(total, 2);
        EXPECT_EQ(doc.paginas(), total);
        std::map<int, int> vistos; // item number, how many times
        std::vector<int> porPagina;
        // The whole row on one line: no cell wraps in the narrower columns.
        const std::regex linha(std::string("\\bP([0-9]+) +Mercadoria numero ([0-9]+) +84713012 +000 +6102 +UN +1,00 "
                                           "+100,00 +100,00 +0,00 +100,00 +12,00 +0,00 +12,00 +0,00 ") +
                               (comReforma ? "+0,10 +0,90" : "+0,00 +0,00") + "\\b");
        for (int p = 1; p <= total; ++p) {
            SCOPED_TRACE(p);
            const std::string t = textoPagina(arquivo, p);
            // Every page repeats the heading: the number, the page, the key and its barcode, the protocol.
            EXPECT_THAT(t, HasSubstr("FOLHA " + std::to_string(p) + "/" + std::to_string(total)));
            EXPECT_THAT(t, HasSubstr("Nº 000.001.234"));
            EXPECT_THAT(t, HasSubstr(formatarChave(nota.chave)));
            EXPECT_THAT(t, HasSubstr("135260000123456 - 15/12/2026 10:15:20"));
            EXPECT_EQ(simbolosPdf(arquivo, p).code128, std::vector<std::string>{nota.chave});
            EXPECT_EQ(t.find("DESTINATÁRIO / REMETENTE") != std::string::npos, p == 1);
            EXPECT_EQ(t.find("(CONTINUAÇÃO)") != std::string::npos, p > 1);
            int nestaPagina = 0;
            for (auto it = std::sregex_iterator(t.begin(), t.end(), linha); it != std::sregex_iterator(); ++it) {
                EXPECT_EQ((*it)[1], (*it)[2]);
                ++vistos[std::stoi((*it)[1])];
                ++nestaPagina;
            }
            porPagina.push_back(nestaPagina);
        }
        ASSERT_EQ(vistos.size(), 120u);
        for (const auto& [numero, vezes] : vistos) {
            EXPECT_EQ(vezes, 1) << numero;
            EXPECT_TRUE(numero >= 1 && numero <= 120) << numero;
        }
        EXPECT_EQ(porPagina, itensPorPagina);
        // Totals and the tax reform's amounts on the first page.
        const std::string primeira = textoPagina(arquivo, 1);
        EXPECT_THAT(primeira, HasSubstr("12.000,00"));
        EXPECT_THAT(primeira, HasSubstr("BASE DE CÁLC. IBS/CBS"));
        if (comReforma) {
            EXPECT_THAT(primeira, HasSubstr("108,00"));
        }
    }
}

// The line of captions holding `ultimo` and the values on the line under it, split at blanks.
struct LinhaDeCampos {
    std::string rotulos;
    std::vector<std::string> valores;
};

LinhaDeCampos campos(const std::string& texto, const std::string& ultimo) {
    const auto todas = linhas(texto);
    for (std::size_t i = 0; i + 1 < todas.size(); ++i) {
        if (todas[i].find(ultimo) == std::string::npos) continue;
        LinhaDeCampos out{todas[i], {}};
        std::istringstream in(todas[i + 1]);
        for (std::string v; in >> v;)
            out.valores.push_back(v);
        return out;
    }
    return {};
}

// The last cells of an item's row, from the line the item's code starts.
std::string fimDaLinha(const std::string& texto, const std::string& codigo, std::size_t celulas) {
    for (const auto& l : linhas(texto)) {
        std::istringstream in(l);
        std::vector<std::string> palavras;
        for (std::string p; in >> p;)
            palavras.push_back(p);
        if (palavras.empty() || palavras.front() != codigo || palavras.size() < celulas) continue;
        std::string out;
        for (auto i = palavras.size() - celulas; i < palavras.size(); ++i)
            out += (out.empty() ? "" : " ") + palavras[i];
        return out;
    }
    return {};
}

// The tax reform on the A4 DANFE: the IBS/CBS/IS box from total/IBSCBSTot, the issuer's CRT and
// each item's IBS and CBS. A document without the groups prints the same box with zeros.
TEST_F(DanfePdf, TotalDoIbsCbsIsCrtEValoresDoItem) {
    // On 100,00 an item: IBS 0,05 % for the state and 0,04 % for the town (different, so that a swap
    // shows), CBS 8,8 %.
    const auto reforma = nfe([](nfe::TConfiguracoesNFe&) {},
                             [](nfe::TNFe& n) {
                                 for (auto& det : n.Det) {
                                     nfe::TgIBSCBS& g = det.Imposto.IBSCBS.gIBSCBS;
                                     g.gIBSUF.pIBSUF = g.gIBSUF.vIBSUF = dinheiro(0.05);
                                     g.gIBSMun.pIBSMun = g.gIBSMun.vIBSMun = dinheiro(0.04);
                                     g.vIBS = dinheiro(0.09);
                                     g.gCBS.pCBS = dinheiro(8.8);
                                     g.gCBS.vCBS = dinheiro(8.8);
                                 }
                                 nfe::TIBSCBSTot& t = n.Total.IBSCBSTot;
                                 t.gIBS.gIBSUF.vIBSUF = dinheiro(0.15);
                                 t.gIBS.gIBSMun.vIBSMun = dinheiro(0.12);
                                 t.gIBS.vIBS = dinheiro(0.27);
                                 t.gCBS.vCBS = dinheiro(26.4);
                             });
    const auto anterior = nfe([](nfe::TConfiguracoesNFe&) {},
                              [](nfe::TNFe& n) {
                                  for (auto& det : n.Det)
                                      det.Imposto.IBSCBS = {};
                                  n.Total.IBSCBSTot = {};
                              });
    ASSERT_EQ(reforma.nfe.Total.IBSCBSTot.gIBS.gIBSMun.vIBSMun, dinheiro(0.12)); // read back from the XML
    ASSERT_TRUE(anterior.nfe.Det[0].Imposto.IBSCBS.CST.empty());
    const auto comCrt = [](nfe::TNFe n, int crt) {
        n.Emit.CRT = crt;
        return n;
    };
    const std::vector<std::string> zeros(7, "0,00");
    struct Caso {
        const char* nome;
        nfe::TNFe nota;
        std::vector<std::string> quadro; // the box's values in its order
        const char* crt;
        const char* item;  // the first item's code, empty for none to check
        const char* final; // its row's last four cells: ICMS and IPI rates, IBS, CBS
    };
    const Caso casos[] = {
        {"com IBS/CBS",
         reforma.nfe,
         {"300,00", "0,15", "0,12", "0,27", "26,40", "0,00", "26,67"},
         "CRT: 3 - Regime Normal",
         "P1",
         "12,00 0,00 0,09 8,80"},
        {"sem IBS/CBS", anterior.nfe, zeros, "CRT: 3 - Regime Normal", "P1", "12,00 0,00 0,00 0,00"},
        {"Simples Nacional de 2017", amostra(), zeros, "CRT: 1 - Simples Nacional", "", ""},
        {"excesso de sublimite", comCrt(anterior.nfe, 2), zeros,
         "CRT: 2 - Simples Nacional, excesso de sublimite de receita bruta", "", ""},
        {"MEI", comCrt(anterior.nfe, 4), zeros, "CRT: 4 - Simples Nacional - Microempreendedor Individual (MEI)", "",
         ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto arquivo = danfe(c.nota);
        EXPECT_EQ(paginas(arquivo), 1);
        const std::string t = textoPdf(arquivo);
        EXPECT_THAT(t, HasSubstr("TOTAL DO IBS/CBS/IS"));
        const LinhaDeCampos quadro = campos(t, "VALOR TOTAL IBS/CBS/IS");
        EXPECT_TRUE(std::regex_search(quadro.rotulos,
                                      std::regex("^BASE DE CÁLC. IBS/CBS +VALOR DO IBS UF +VALOR DO IBS MUNICIPAL +"
                                                 "VALOR TOTAL DO IBS +VALOR TOTAL DA CBS +VALOR DO IS +"
                                                 "VALOR TOTAL IBS/CBS/IS *$")))
            << quadro.rotulos;
        EXPECT_EQ(quadro.valores, c.quadro);
        EXPECT_THAT(t, HasSubstr(c.crt));
        if (*c.item) {
            EXPECT_EQ(fimDaLinha(t, c.item, 4), c.final) << t;
        }
        EXPECT_THAT(t, HasSubstr("V. IBS"));
        EXPECT_THAT(t, HasSubstr("V. CBS"));
    }
    // The item's cells themselves, and a code the form does not know.
    const auto valores = danfe::valoresItem(reforma.nfe.Det[2], 3, false);
    EXPECT_EQ(valores[15], "0,09");
    EXPECT_EQ(valores[16], "8,80");
    EXPECT_EQ(danfe::regimeTributario(7), "CRT: 7");
}

TEST_F(DanfePdf, AvisosECarimbos) {
    struct Caso {
        const char* nome;
        int tpAmb;
        bool marcaDoWorkflow;
        int cStat;
        bool eventoNoXml;
        std::vector<std::string> presentes, ausentes;
    };
    const std::string homologacao = "NF-e EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    const Caso casos[] = {
        {"autorizada em produção",
         1,
         false,
         100,
         false,
         {"PROTOCOLO DE AUTORIZAÇÃO DE USO"},
         {"HOMOLOGAÇÃO", "CANCELADA", "DENEGADO"}},
        {"homologação", 2, false, 100, false, {homologacao}, {"CANCELADA"}},
        {"marcada cancelada", 1, true, 100, false, {"NF-e CANCELADA"}, {"HOMOLOGAÇÃO"}},
        {"cancelamento no XML", 1, false, 100, true, {"NF-e CANCELADA"}, {}},
        {"protocolo de cancelada", 1, false, 101, false, {"NF-e CANCELADA"}, {}},
        {"uso denegado",
         1,
         false,
         302,
         false,
         {"PROTOCOLO DE DENEGAÇÃO DE USO", "USO DENEGADO - Uso Denegado: Irregularidade fiscal do destinatario"},
         {"NF-e CANCELADA", "PROTOCOLO DE AUTORIZAÇÃO DE USO"}},
    };
    const nfe::TNFe base = nfeAutorizada(m_dir.path(), 1).nfe;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe::TNFe n = base;
        n.Ide.tpAmb = c.tpAmb;
        n.procNFe.cStat = c.cStat;
        if (c.cStat == 302) n.procNFe.xMotivo = "Uso Denegado: Irregularidade fiscal do destinatario";
        if (c.eventoNoXml) {
            n.retEvento.tpEvento = "110111";
            n.retEvento.cStat = 135;
        }
        DanfeConfig config;
        config.cancelada = c.marcaDoWorkflow;
        const std::string t = textoPdf(danfe(n, config));
        // The watermark is drawn, not written: the notice band is the only text that says it.
        std::size_t vezes = 0;
        for (auto p = t.find("CANCELADA"); p != std::string::npos; p = t.find("CANCELADA", p + 1))
            ++vezes;
        EXPECT_LE(vezes, 1u);
        for (const auto& p : c.presentes)
            EXPECT_THAT(t, HasSubstr(p));
        for (const auto& a : c.ausentes)
            EXPECT_THAT(t, Not(HasSubstr(a)));
    }
}

TEST_F(DanfePdf, ContingenciaESemProtocolo) {
    Protocolo semProtocolo;
    semProtocolo.nProt.clear();
    const auto svc = nfe([](nfe::TConfiguracoesNFe& c) { c.FormaEmissao = 6; },
                         [](nfe::TNFe& n) {
                             n.Ide.dhCont = dataHora(2026, 12, 15, 9, 30, 0);
                             n.Ide.xJust = "SEFAZ de origem fora do ar desde as nove horas";
                         },
                         semProtocolo);
    const std::string t = textoPdf(danfe(svc.nfe));
    EXPECT_THAT(t, HasSubstr("EMITIDA EM CONTINGÊNCIA (SVC-AN) - Pendente de Autorização"));
    EXPECT_THAT(t, HasSubstr("Contingência desde 15/12/2026 09:30:00: SEFAZ de origem fora do ar desde as nove horas"));

    const auto normal = nfe([](nfe::TConfiguracoesNFe&) {}, [](nfe::TNFe&) {}, semProtocolo);
    EXPECT_THAT(textoPdf(danfe(normal.nfe, {}, "normal.pdf")), HasSubstr("NF-E NÃO ENVIADA PARA SEFAZ"));
}

TEST_F(DanfePdf, DadosAdicionaisQueNaoCabemContinuam) {
    // Sixty observations do not fit the first page's box: the rest follows the items, on the
    // last page of items or on a page of its own; not one line is lost.
    std::string observacoes;
    for (int i = 1; i <= 60; ++i)
        observacoes += (i > 1 ? ";" : "") + std::string("Observacao numero ") + std::to_string(i) + " do pedido";
    for (const int itens : {1, 120}) {
        SCOPED_TRACE(itens);
        const auto nota =
            nfe([](nfe::TConfiguracoesNFe&) {}, [&](nfe::TNFe& n) { n.InfAdic.infCpl = observacoes; }, {}, itens);
        const auto arquivo = danfe(nota.nfe);
        const std::string t = textoPdf(arquivo);
        EXPECT_THAT(t, HasSubstr("DADOS ADICIONAIS (CONTINUAÇÃO)"));
        for (int i = 1; i <= 60; ++i)
            EXPECT_THAT(t, HasSubstr("Observacao numero " + std::to_string(i) + " do pedido"));
        const int total = paginas(arquivo);
        EXPECT_THAT(textoPagina(arquivo, total), HasSubstr("Observacao numero 60 do pedido"));
        EXPECT_THAT(textoPagina(arquivo, total),
                    HasSubstr("FOLHA " + std::to_string(total) + "/" + std::to_string(total)));
    }
}

TEST_F(DanfePdf, DetalhesDoItem) {
    const auto nota = nfe([](nfe::TConfiguracoesNFe&) {},
                          [](nfe::TNFe& n) {
                              nfe::TProd& p = n.Det[0].Prod;
                              p.xProd = "PARAFUSO SEXTAVADO ACO INOX M8 X 40 MM ROSCA TOTAL CAIXA COM CEM UNIDADES "
                                        "EMBALAGEM REFORCADA";
                              p.qCom = dinheiro(1.2345);
                              p.vUnCom = 3.14159;
                              p.rastro.push_back({"L2026-77", dinheiro(10), dataHora(2026, 1, 5, 0, 0, 0),
                                                  dataHora(2028, 1, 5, 0, 0, 0), ""});
                              n.Det[0].infAdProd = "Pedido do cliente 555";
                          },
                          {}, 1);
    const std::string t = textoPdf(danfe(nota.nfe));
    // Every word of a description that wraps, the item's information and its batch.
    for (const char* trecho : {"PARAFUSO SEXTAVADO", "CAIXA COM CEM", "EMBALAGEM REFORCADA", "Pedido do cliente 555",
                               "Lote: L2026-77 Qtd.: 10 Fab.: 05/01/2026 Val.: 05/01/2028"}) {
        EXPECT_THAT(t, HasSubstr(trecho));
    }
    // Quantities and unit prices keep the decimals the document has.
    EXPECT_THAT(t, HasSubstr("1,2345"));
    EXPECT_THAT(t, HasSubstr("3,14159"));
    const auto valores = danfe::valoresItem(nota.nfe.Det[0], 3, false);
    EXPECT_EQ(valores[6], "1,2345");
    EXPECT_EQ(valores[7], "3,14159");
    EXPECT_EQ(danfe::valoresItem(nfeAutorizada(m_dir.path(), 1).nfe.Det[0], 3, false)[7], "100,00");
}

TEST_F(DanfePdf, LogoDoEmitente) {
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    const auto png = m_dir / "logo.png";
    ASSERT_TRUE(logo.save(QString::fromStdString(png.string())));
    for (const auto& [arquivo, imagens] : {std::pair{png, 1}, {m_dir / "nao-existe.png", 0}}) {
        SCOPED_TRACE(arquivo.string());
        DanfeConfig c;
        c.logo = arquivo;
        const auto saida = danfe(amostra(), c, "logo.pdf");
        EXPECT_EQ(imagensPdf(saida), imagens);
        EXPECT_THAT(textoPdf(saida), HasSubstr("UNIMAKE SOLUCOES CORPORATIVAS LTDA"));
    }
}

TEST_F(DanfePdf, ImpressaoDoEventoDeCancelamento) {
    const auto nota = nfeAutorizada(m_dir.path(), 2);
    const auto arquivo = pdf(QtDanfePrinter::montarEvento(nota.nfe, eventoCancelamento(nota.chave), {}), "evento.pdf");
    EXPECT_EQ(paginas(arquivo), 1);
    const std::string t = textoPdf(arquivo);
    for (const char* trecho :
         {"CANCELAMENTO DE NF-e", "EVENTO REGISTRADO EM AMBIENTE DE HOMOLOGAÇÃO", "15/12/2026 10:20:00", "110111",
          "135 - Evento registrado e vinculado a NF-e", "135260000999999", "15/12/2026 10:21:00", "135260000000001",
          "EMPRESA TESTE LTDA", "CLIENTE CONTRIBUINTE SA", "JUSTIFICATIVA",
          "Cancelamento por erro de digitacao do operador"}) {
        EXPECT_THAT(t, HasSubstr(trecho));
    }
    EXPECT_THAT(t, HasSubstr(formatarChave(nota.chave)));
    EXPECT_EQ(simbolosPdf(arquivo).code128, std::vector<std::string>{nota.chave});
}

TEST_F(DanfePdf, EventosQueNaoSeImprimem) {
    const auto nota = nfeAutorizada(m_dir.path(), 1);
    const auto outra = nfeAutorizada(m_dir.path(), 2);
    const std::string registrado = eventoCancelamento(nota.chave);
    const std::string semRetorno = registrado.substr(0, registrado.find("<retEvento")) + "</procEventoNFe>";
    struct Caso {
        const char* nome;
        std::string xml;
        const char* mensagem;
    } casos[] = {
        {"de outra nota", eventoCancelamento(outra.chave), "O evento é da chave"},
        {"pedido sem retorno", semRetorno, "não tem o retorno da SEFAZ"},
        {"recusado", eventoCancelamento(nota.chave, 573, "Rejeicao: Duplicidade de evento"),
         "Evento não registrado pela SEFAZ: 573 - Rejeicao: Duplicidade de evento"},
        {"não é evento", nota.xml, "não contém um evento"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            (void)QtDanfePrinter::montarEvento(nota.nfe, c.xml, {});
            ADD_FAILURE() << "sem erro";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.mensagem));
        }
    }
}

TEST_F(DanfePdf, SoDeNFeEComMargensQueCabem) {
    const auto nfce = nfceAutorizada(m_dir.path());
    try {
        (void)QtDanfePrinter::montarDanfe(nfce.nfe, {});
        ADD_FAILURE() << "sem erro";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("não é uma NF-e (modelo 55)"));
    }
    DanfeConfig c;
    c.margens = {5, 5, 40, 40};
    EXPECT_THROW((void)QtDanfePrinter::montarDanfe(amostra(), c), std::runtime_error);
    c.margens = {-1, 5, 7, 7};
    EXPECT_THROW((void)QtDanfePrinter::montarDanfe(amostra(), c), std::runtime_error);
}

} // namespace
} // namespace quillet::print::teste
