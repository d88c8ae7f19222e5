// Real authorized coupons rendered to PDF and read back: the text with pdftotext, the symbols
// with zbarimg on a 300 dpi raster of the page.
#include "PdfReader.h"
#include "base/TextHelpers.h"
#include "print/QtExtratoPrinter.h"
#include "support/TempDir.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet::print::teste {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// UTF-8 byte-order mark. zbarimg runs in binary mode and returns the symbol's raw bytes, so
// expected QR texts have to start with these three.
constexpr const char* kBom = "\xEF\xBB\xBF";
// Key of the 2015 sample, 44 digits. The extract shows it in groups of four, the QR code carries
// it whole, and the two barcodes take 22 digits apiece: 3515070872321800018659 and
// 9000040190000215133408.
constexpr const char* kChave006 = "35150708723218000186599000040190000215133408";

// Fixture that builds an extract, writes it to a temporary folder and hands back the path for the
// PdfReader.h helpers. GoogleTest makes a new fixture object for each test, so files from one test
// are not seen by another, while Qt is started once for the suite by the base class.
class ExtratoPdf : public ComQt {
protected:
    // The file name matters when a test writes more than one document: with the default, a second
    // call goes to the same path, so the first PDF must be read before it. simbolosPdf also names
    // its raster after the PDF's stem.
    std::filesystem::path pdf(const ExtratoDocument& doc, const std::string& nome = "extrato.pdf") {
        const auto arquivo = m_dir / nome;
        doc.writePdf(arquivo);
        return arquivo;
    }
    // Leaving out `config` gives the default ExtratoConfig, which the tests below call the
    // system's settings. The file is extrato.pdf whatever the coupon.
    std::filesystem::path venda(const cfe::TCFe& c, const ExtratoConfig& config = {}) {
        return pdf(QtExtratoPrinter::montarExtrato(c, config));
    }
    // Default settings except for the layout, so a comparison with the full extract differs in
    // that alone.
    static ExtratoConfig resumido() {
        ExtratoConfig c;
        c.layout = Layout::Resumido;
        return c;
    }

    test::TempDir m_dir;
};

// The first line of `texto` holding `trecho`, or "" when none does.
std::string linhaCom(const std::string& texto, const std::string& trecho) {
    // The search is case-sensitive and stops at the first hit, so `trecho` has to be specific
    // enough not to match an earlier line: "TOTAL R$" does not hit "Total Bruto de Itens".
    for (const auto& l : linhas(texto)) {
        if (l.find(trecho) != std::string::npos) return l;
    }
    // With no match the empty string fails a HasSubstr check but passes Not(HasSubstr), so a
    // negative check on a line needs a positive one beside it.
    return {};
}

// pdftotext -layout pads with spaces to mimic the page, and their number depends on positions and
// fonts. Comparing without them leaves only the characters. Line breaks stay, so a match still
// cannot run across two lines.
std::string semBrancos(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Offset of the first occurrence, used to compare the order of two texts on the page.
std::size_t posicao(const std::string& texto, const std::string& trecho) {
    const auto p = texto.find(trecho);
    // Without this check a missing text on the right of EXPECT_LT would pass, since npos is the
    // largest size_t. It is an EXPECT because the ASSERT macros need a function that returns void.
    EXPECT_NE(p, std::string::npos) << trecho;
    return p;
}

// Sale in the test environment: zeros for the number, the test block, and no consumer. It goes
// through text, symbols and PDF properties, so it is the widest check of the default layout.
TEST_F(ExtratoPdf, AmostraEmHomologacao) {
    const cfe::TCFe c = cupom("CFe-autorizado-v006-SP-2015.xml");
    const auto arquivo = venda(c);
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT"));
    // Compared without spaces, so letters set apart from one another still match.
    EXPECT_THAT(semBrancos(t), HasSubstr("=TESTE="));
    const auto todas = linhas(t);
    // Counts the lines that, spaces removed, are exactly 45 arrows; a line that wrapped or lost a
    // character would not be counted.
    const auto setas = std::count_if(todas.begin(), todas.end(),
                                     [](const std::string& l) { return semBrancos(l) == std::string(45, '>'); });
    EXPECT_EQ(setas, 3);
    EXPECT_THAT(t, HasSubstr("TANCA INFORMATICA EIRELI"));
    EXPECT_THAT(t, HasSubstr("VILA MASCOTE - SAO PAULO - 04362-060"));
    EXPECT_THAT(t, HasSubstr("CNPJ:08723218000186 IE:149626224113 IM:123123"));
    EXPECT_THAT(t, HasSubstr("#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$"));
    // An item line opens with the item number filled to three digits, then the product code and
    // the description.
    const std::string item = linhaCom(t, "001 7894321722016 TODDYNHO 200 ML");
    EXPECT_THAT(item, HasSubstr("1 UN X 2,00"));
    EXPECT_THAT(item, Not(HasSubstr("("))); // no approximate tax on the item
    EXPECT_THAT(linhaCom(t, "TOTAL R$"), HasSubstr("2,00"));
    EXPECT_THAT(linhaCom(t, "Dinheiro"), HasSubstr("2,00"));
    EXPECT_THAT(t, Not(HasSubstr("LC 123/2006"))); // regime normal
    EXPECT_THAT(t, HasSubstr("xCampo1-xTexto1"));
    EXPECT_THAT(t, HasSubstr("OBSERVAÇÕES DO CONTRIBUINTE"));
    EXPECT_THAT(t, HasSubstr("Fonte: IBPT (9oi3aC)"));
    EXPECT_THAT(t, HasSubstr("3515 0708 7232 1800 0186 5990 0004 0190 0002 1513 3408"));
    EXPECT_THAT(t, HasSubstr("N° Série SAT 900.004.019"));
    EXPECT_THAT(t, HasSubstr("18/07/2015 - 15:44:23"));
    // No consumer and the system's settings: no consumer block and no consumer box.
    EXPECT_THAT(t, Not(HasSubstr("CPF/CNPJ Consumidor")));
    // The line break limits the match to a line that ends in the word, which a plain search for
    // "Consumidor" would not do.
    EXPECT_THAT(t, Not(HasSubstr("Consumidor\n")));
    EXPECT_THAT(t, HasSubstr("Orvalia"));

    const Simbolos s = simbolosPdf(arquivo);
    // Fields are joined by bars: key, date and time, total, consumer document, signature. Here
    // 18/07/2015 15:44:23 becomes 20150718154423 and 2,00 becomes 2.00 with a point; the missing
    // consumer leaves its field empty, hence the two bars together.
    EXPECT_THAT(s.qr, ::testing::ElementsAre(std::string(kBom) + kChave006 + "|20150718154423|2.00||" +
                                             c.ide.assinaturaQRCODE));
    // ElementsAre depends on order, which holds because simbolosPdf sorts: the half starting with
    // 3 comes before the one starting with 9.
    EXPECT_THAT(s.code128, ::testing::ElementsAre("3515070872321800018659", "9000040190000215133408"));

    const std::string info = infoPdf(arquivo);
    // The title is the key in groups of four joined by underscores. The run of spaces is the
    // column padding of pdfinfo's output, so it has to match exactly.
    EXPECT_THAT(info, HasSubstr("Title:           CFe-3515_0708_7232_1800_0186_5990_0004_0190_0002_1513_3408"));
    EXPECT_THAT(info, HasSubstr("Pages:           1"));
}

// Sale in production with an identified consumer, three different items, discounts, a delivery
// address and change, none of which the first sample covers.
TEST_F(ExtratoPdf, SimplesNacionalComConsumidorEmProducao) {
    cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
    // The third item gets a description too long for one line; its last word, PRESENTE, serves
    // below to tell whether the text was cut.
    c.Det[2].Prod.xProd = "SERVICO DE ENTREGA EXPRESSA COM HORA MARCADA E EMBALAGEM PARA PRESENTE";
    const auto arquivo = venda(c);
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("EXTRATO N° 000215 do CUPOM FISCAL ELETRÔNICO - SAT"));
    EXPECT_THAT(semBrancos(t), Not(HasSubstr("TESTE")));
    // The Simples Nacional note comes first among the tax authority's notes.
    const auto lc = posicao(t, "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    EXPECT_LT(lc, posicao(t, "xCampo1-texto um"));
    EXPECT_LT(posicao(t, "xCampo1-texto um"), posicao(t, "xCampo2-texto dois"));
    // Items: one line each, the tax in parentheses only when there is one, fuel with 3 decimals,
    // a long description cut to keep the line whole.
    EXPECT_THAT(linhaCom(t, "001 001 PAO FRANCES"),
                ::testing::AllOf(HasSubstr("1,23 KG X 2,13 (0,50)"), HasSubstr("2,62")));
    // Kept in a variable because the same line must show the three-decimal price and also have no
    // parenthesis, as this item has no tax to show.
    const std::string gasolina = linhaCom(t, "002 002 GASOLINA");
    EXPECT_THAT(gasolina, ::testing::AllOf(HasSubstr("10 L X 4,999"), HasSubstr("49,99"), Not(HasSubstr("("))));
    // Quantity, price and total must still stand on the line where the description begins, so it
    // is the description that gives way.
    EXPECT_THAT(linhaCom(t, "003 003 SERVICO DE ENTREGA"),
                ::testing::AllOf(HasSubstr("1 UN X 10,00"), HasSubstr("10,00")));
    // The last word of the long description is gone from the whole text, which rules out its
    // having wrapped onto another line.
    EXPECT_THAT(t, Not(HasSubstr("PRESENTE")));
    // Totals and payments.
    EXPECT_THAT(linhaCom(t, "Total Bruto de Itens"), HasSubstr("52,61"));
    // One line for the item discounts and surcharges together, with the sign of their balance; the
    // discount on the subtotal has its own line.
    EXPECT_THAT(linhaCom(t, "Total de descontos / acréscimos sobre item"), HasSubstr("-0,10"));
    EXPECT_THAT(linhaCom(t, "Desconto sobre subtotal"), HasSubstr("-0,50"));
    EXPECT_THAT(linhaCom(t, "TOTAL R$"), HasSubstr("62,51"));
    EXPECT_THAT(linhaCom(t, "Cartão de Crédito"), HasSubstr("50,00"));
    EXPECT_THAT(linhaCom(t, "Troco R$"), HasSubstr("7,49"));
    EXPECT_THAT(t, HasSubstr("ENDEREÇO DE ENTREGA: RUA B, 10 VILA SANTOS-SP"));
    EXPECT_THAT(linhaCom(t, "Valor aproximado dos Tributos deste Cupom"), HasSubstr("5,25"));
    EXPECT_THAT(t, HasSubstr("(Conforme Lei Fed. 12.741/2012)"));
    // The consumer beside the QR code, CPF masked.
    EXPECT_THAT(t, HasSubstr("123.456.789-09 - MARIA"));
    // With the consumer beside the QR code, the labelled line used by the other arrangement must
    // not appear as well.
    EXPECT_THAT(t, Not(HasSubstr("CPF/CNPJ Consumidor")));

    const Simbolos s = simbolosPdf(arquivo);
    // The consumer's CPF goes into the QR code as bare digits, 12345678909, although the text
    // beside it prints 123.456.789-09.
    EXPECT_THAT(s.qr, ::testing::ElementsAre(std::string(kBom) +
                                             "35200108723218000186599000040190000215133409|20200131235959|62.51|"
                                             "12345678909|QR=="));
    EXPECT_THAT(s.code128, ::testing::ElementsAre("3520010872321800018659", "9000040190000215133409"));
}

// Items on two lines with their adjustments. It also separates what depends on a setting, the item
// discount, from what does not, the ISSQN deduction.
TEST_F(ExtratoPdf, ItensEmDuasLinhasComDescontosEDeducaoDeIssqn) {
    cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
    // Only the deduction is set. The base printed below still reads 10,00, so the extract does not
    // take the 1,00 off it.
    c.Det[2].Imposto.ISSQN.vDeducISSQN = base::Money::fromDoubleOrZero(1);
    ExtratoConfig config;
    config.imprimeEmUmaLinha = false;
    config.imprimeDescAcrescItem = true;
    const std::string t = textoPdf(venda(c, config));
    // In the two-line form the item total sits on the description line, and the quantity, unit
    // price and tax move to the next one.
    EXPECT_THAT(linhaCom(t, "001 001 PAO FRANCES-FRESCO"), HasSubstr("2,62"));
    // An equality, not a substring check: nothing else, the item total included, may share the
    // second line.
    EXPECT_THAT(semBrancos(linhaCom(t, "KG X 2,13")), "1,23KGX2,13(0,50)");
    EXPECT_THAT(linhaCom(t, "desconto sobre item"), HasSubstr("-0,10"));
    EXPECT_THAT(linhaCom(t, "Dedução para ISSQN"), HasSubstr("-1,00"));
    EXPECT_THAT(linhaCom(t, "Base de cálculo ISSQN"), HasSubstr("10,00"));
    // The discount belongs to the first item, so it has to print before the second one begins.
    EXPECT_LT(posicao(t, "desconto sobre item"), posicao(t, "002 GASOLINA"));

    // With the system's settings the discount line stays out; the ISSQN deduction always prints.
    const std::string padrao = textoPdf(venda(c));
    EXPECT_THAT(padrao, Not(HasSubstr("desconto sobre item")));
    EXPECT_THAT(padrao, HasSubstr("Dedução para ISSQN"));
}

// Renders one coupon in both layouts and compares them line by line, so the summary is held to the
// full extract rather than to figures written here.
TEST_F(ExtratoPdf, ResumoSemItensComOsMesmosTotaisERodape) {
    const cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
    // Both files are read after both are written, so they need different names.
    const auto completo = pdf(QtExtratoPrinter::montarExtrato(c, {}), "completo.pdf");
    const auto resumo = pdf(QtExtratoPrinter::montarExtrato(c, resumido()), "resumo.pdf");
    const std::string tc = textoPdf(completo), tr = textoPdf(resumo);
    for (const char* item : {"#|COD|DESC", "PAO FRANCES", "GASOLINA", "SERVICO DE ENTREGA"}) {
        // Finding the text in the full extract first gives meaning to its absence from the
        // summary; a misspelt entry would fail here.
        EXPECT_THAT(tc, HasSubstr(item));
        EXPECT_THAT(tr, Not(HasSubstr(item)));
    }
    for (const char* mesmo : {"TOTAL R$", "Total Bruto de Itens", "Desconto sobre subtotal", "Troco R$", "Dinheiro",
                              "LC 123/2006", "ENDEREÇO DE ENTREGA", "OBSERVAÇÕES DO CONTRIBUINTE", "N° Série SAT",
                              "3520 0108 7232 1800 0186 5990 0004 0190 0002 1513 3409", "Orvalia"}) {
        SCOPED_TRACE(mesmo);
        EXPECT_EQ(semBrancos(linhaCom(tr, mesmo)), semBrancos(linhaCom(tc, mesmo)));
        // Needed beside the equality: if a line were missing from both documents, linhaCom would
        // return "" twice and the two would compare equal.
        EXPECT_THAT(tr, HasSubstr(mesmo));
    }
    const Simbolos sc = simbolosPdf(completo), sr = simbolosPdf(resumo);
    EXPECT_EQ(sr.qr, sc.qr);
    EXPECT_EQ(sr.code128, sc.code128);
    // Equal lists could both be empty, so the count makes sure a QR code was read at all.
    EXPECT_EQ(sr.qr.size(), 1u);
}

// A cancellation extract shows two documents, the cancelled sale and then the cancellation, each
// with its key, time and symbols. The order checks tie each key to its own heading.
TEST_F(ExtratoPdf, CancelamentoComOsDoisDocumentos) {
    // Not const, because the environment is switched to production at the end of the test.
    cfe::TCFe c = cupom("CFe-autorizado-v006-SP-2015.xml");
    const cfe::TCFeCanc canc = cancelamento("cfe-canc-autorizado.xml");
    const auto arquivo = pdf(QtExtratoPrinter::montarCancelamento(c, canc, {}));
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT"));
    EXPECT_THAT(t, HasSubstr("CANCELAMENTO"));
    EXPECT_THAT(semBrancos(t), HasSubstr("=TESTE="));
    EXPECT_LT(posicao(t, "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO"), posicao(t, "TOTAL R$"));
    EXPECT_THAT(linhaCom(t, "TOTAL R$"), HasSubstr("2,00"));
    // The sale's key must come before the second heading and the cancellation's key after it.
    // Swapped keys would still satisfy plain substring checks.
    EXPECT_LT(posicao(t, "3515 0708 7232 1800 0186 5990 0004 0190 0002 1513 3408"),
              posicao(t, "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"));
    EXPECT_LT(posicao(t, "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO"),
              posicao(t, "3515 0708 7232 1800 0186 5990 0004 0190 0002 2555 5557"));
    EXPECT_THAT(t, HasSubstr("18/07/2015 - 15:44:23"));
    EXPECT_THAT(t, HasSubstr("18/07/2015 - 16:01:05"));
    EXPECT_THAT(t, Not(HasSubstr("#|COD|DESC")));
    EXPECT_THAT(t, Not(HasSubstr("TODDYNHO")));

    const Simbolos s = simbolosPdf(arquivo);
    // Two QR codes with separate contents. The second carries the cancellation's own key, time and
    // signature, and the same total of 2.00.
    EXPECT_THAT(s.qr, ::testing::UnorderedElementsAre(
                          std::string(kBom) + kChave006 + "|20150718154423|2.00||" + c.ide.assinaturaQRCODE,
                          std::string(kBom) + "35150708723218000186599000040190000225555557|20150718160105|2.00|"
                                              "12345678909|QRC"));
    // Both keys start with the same 22 digits, which zbar reports once.
    EXPECT_THAT(s.code128, ::testing::IsSupersetOf(
                               {"3515070872321800018659", "9000040190000215133408", "9000040190000225555557"}));
    // The PDF is titled after the cancellation's key, not the sale's, with its own prefix CFeCan.
    EXPECT_THAT(infoPdf(arquivo),
                HasSubstr("Title:           CFeCan-3515_0708_7232_1800_0186_5990_0004_0190_0002_2555_5557"));

    // In production the cancellation's number prints as it is, without zero fill or test block.
    c.ide.tpAmb = xml::TTipoAmbiente::taProducao;
    const std::string producao = textoPdf(pdf(QtExtratoPrinter::montarCancelamento(c, canc, {}), "producao.pdf"));
    EXPECT_THAT(producao, HasSubstr("EXTRATO N° 22 do CUPOM FISCAL ELETRÔNICO - SAT"));
    EXPECT_THAT(semBrancos(producao), Not(HasSubstr("TESTE")));
}

// Other arrangement of the footer: the consumer and SAT details go above and below the QR code
// instead of beside it, with other labels.
TEST_F(ExtratoPdf, InformacoesAcimaEAbaixoDoQrQuandoNaoLaterais) {
    ExtratoConfig config;
    config.imprimeQRCodeLateral = false;
    // The sample has no consumer, so this setting is what brings out the "not identified" line
    // checked below.
    config.imprimeCPFNaoInformado = true;
    const auto arquivo = venda(cupom("CFe-autorizado-v006-SP-2015.xml"), config);
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("CPF/CNPJ Consumidor: CONSUMIDOR NÃO IDENTIFICADO"));
    EXPECT_THAT(t, HasSubstr("SAT N°: 900.004.019"));
    EXPECT_THAT(t, Not(HasSubstr("N° Série SAT")));
    EXPECT_THAT(t, HasSubstr("* Valor Aproximado dos Tributos dos Itens"));
    // Spaces are stripped on both sides because the expected sentence has its own.
    EXPECT_THAT(semBrancos(t), HasSubstr(semBrancos("Consulte o QR Code pelo aplicativo")));
    EXPECT_LT(posicao(t, "SAT N°: 900.004.019"), posicao(t, "3515 0708 7232"));
    EXPECT_EQ(simbolosPdf(arquivo).qr.size(), 1u);
}

// The separator " - " joins document and name only when both exist; the cases are document alone,
// both, and name alone.
TEST_F(ExtratoPdf, TextoDoConsumidorAoLadoDoQr) {
    struct Caso {
        const char* documento;
        const char* nome;
        const char* esperado;
    } casos[] = {
        {"12345678909", "", "123.456.789-09"},
        {"08723218000186", "EMPRESA X", "08.723.218/0001-86 - EMPRESA X"},
        {"", "JOSE", "JOSE"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.esperado);
        // Loaded again for each case, so nothing set for one consumer carries over to the next.
        cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
        c.Dest.CNPJCPF = caso.documento;
        c.Dest.xNome = caso.nome;
        const std::string t = textoPdf(venda(c));
        const std::string linha = linhaCom(t, caso.esperado);
        // The whole line must match, which catches a separator left dangling when one of the two
        // parts is empty.
        EXPECT_EQ(std::string(base::trim(linha)), caso.esperado);
        EXPECT_LT(posicao(t, "Consumidor"), posicao(t, "N° Série SAT"));
    }
}

// Extracts from incomplete coupons: one with identification only, one with a damaged key, and one
// without names or address. What is missing must not stop the rest from printing.
TEST_F(ExtratoPdf, CupomSemGruposImprimeOQueTem) {
    cfe::TCFe c;
    // No issuer, items, totals or payments in this XML, only the identification group and the key.
    c.setXMLString("<CFe><infCFe Id=\"CFe35150708723218000186599000040190000215133408\" versao=\"0.07\"><ide>"
                   "<nserieSAT>900004019</nserieSAT><nCFe>000007</nCFe><dEmi>20200131</dEmi><hEmi>080000</hEmi>"
                   "<tpAmb>1</tpAmb></ide></infCFe></CFe>");
    const auto arquivo = venda(c);
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("EXTRATO N° 000007 do CUPOM FISCAL ELETRÔNICO - SAT"));
    // The total line prints even without a totals group, as zero.
    EXPECT_THAT(linhaCom(t, "TOTAL R$"), HasSubstr("0,00"));
    EXPECT_THAT(t, HasSubstr("3515 0708 7232 1800 0186 5990 0004 0190 0002 1513 3408"));
    EXPECT_EQ(simbolosPdf(arquivo).code128.size(), 2u);

    // A damaged key still prints as text and in the QR code, without barcodes.
    c.infCFe.ID = "3515070872";
    const auto danificada = pdf(QtExtratoPrinter::montarExtrato(c, {}), "danificada.pdf");
    // Grouping by four goes on to the end and leaves a short last group, "72".
    EXPECT_THAT(textoPdf(danificada), HasSubstr("3515 0708 72"));
    const Simbolos s = simbolosPdf(danificada);
    EXPECT_TRUE(s.code128.empty());
    // Fatal on failure, because the next line reads the first element.
    ASSERT_EQ(s.qr.size(), 1u);
    // Skips the three bytes of the byte-order mark and takes eleven characters: the ten digits and
    // the bar, which shows that the key was not filled up to 44.
    EXPECT_EQ(s.qr[0].substr(3, 11), "3515070872|");

    // Version 0.08 with no names or address: the heading keeps what there is.
    const std::string t008 = textoPdf(venda(cupom("cfe-autorizado-008-obsfisco.xml")));
    EXPECT_THAT(t008, HasSubstr("CNPJ:08723218000186 IE:111111111111"));
    EXPECT_THAT(t008, HasSubstr("xCampo1-nota do fisco"));
}

// A missing or unreadable logo must leave an extract that still prints, just without the picture.
TEST_F(ExtratoPdf, LogoSoQuandoOArquivoCarrega) {
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    const auto png = m_dir / "logo.png";
    // Two of the cases below need this file to exist, so a failed save ends the test here instead
    // of showing up as a wrong image count.
    ASSERT_TRUE(logo.save(QString::fromStdString(png.string())));
    // Has a PNG name but holds plain text, so the file is found and yet cannot be decoded.
    test::writeFile(m_dir / "quebrado.png", "isto não é uma imagem");
    struct Caso {
        std::filesystem::path arquivo;
        bool lateral;
        int imagens;
    } casos[] = {
        {png, true, 1}, {png, false, 1}, {m_dir / "nao-existe.png", true, 0}, {m_dir / "quebrado.png", true, 0}};
    const cfe::TCFe c = cupom("CFe-autorizado-v006-SP-2015.xml");
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo.string());
        ExtratoConfig config;
        config.logo = caso.arquivo;
        config.imprimeLogoLateral = caso.lateral;
        const auto arquivo = pdf(QtExtratoPrinter::montarExtrato(c, config), "logo" + std::to_string(n++) + ".pdf");
        // A count of zero without a logo also means that the QR code and barcodes are not embedded
        // as images; drawing them as bitmaps would change the expected numbers.
        EXPECT_EQ(imagensPdf(arquivo), caso.imagens);
        EXPECT_THAT(textoPdf(arquivo), HasSubstr("TANCA INFORMATICA EIRELI"));
    }
}

// The receipt is a continuous roll: the page grows with the content instead of breaking, even with
// 500 items.
TEST_F(ExtratoPdf, QuinhentosItensNumaPaginaContinua) {
    cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
    // A copy of the items, taken before the list is cleared, since the loop reads from it.
    const auto modelo = c.Det;
    c.Det.clear();
    for (int i = 0; i < 500; ++i) {
        // Cycles through the three sample items. The last pass has i = 499, and 499 % 3 is 1, the
        // second sample, so item 500 is GASOLINA.
        c.Det.push_back(modelo[static_cast<std::size_t>(i) % modelo.size()]);
        // The copies bring their sample's item number along, so they are numbered again from 1.
        c.Det.back().nItem = i + 1;
    }
    const auto arquivo = venda(c);
    const std::string info = infoPdf(arquivo);
    EXPECT_THAT(info, HasSubstr("Pages:           1"));
    const std::string t = textoPdf(arquivo);
    EXPECT_THAT(t, HasSubstr("001 001 PAO FRANCES"));
    EXPECT_THAT(t, HasSubstr("500 002 GASOLINA"));
    EXPECT_LT(posicao(t, "500 002 GASOLINA"), posicao(t, "TOTAL R$"));
}

// The issuer's registration line is tried with two lengths of IM to reach both outcomes, shrinking
// and wrapping.
TEST_F(ExtratoPdf, LinhasLongasEncolhemAteSeisPontos) {
    cfe::TCFe c = cupom("CFe-autorizado-v006-SP-2015.xml");
    // Too wide at 7 points, fits at 6: stays one line.
    c.Emit.IM = "12345678901234567890";
    std::string t = textoPdf(venda(c));
    EXPECT_THAT(t, HasSubstr("CNPJ:08723218000186 IE:149626224113 IM:12345678901234567890"));
    // Too wide even at 6 points: wraps, nothing lost.
    c.Emit.IM = std::string(40, '7');
    t = textoPdf(venda(c));
    // On its own this would pass if the line were missing; the next check shows that it is there.
    EXPECT_THAT(linhaCom(t, "CNPJ:08723218000186"), Not(HasSubstr("IM:")));
    EXPECT_THAT(linhaCom(t, "CNPJ:08723218000186"), HasSubstr("IE:149626224113"));
    // The 40 digits must be found in one piece, so the wrap falls between fields and not inside
    // the number.
    EXPECT_THAT(t, HasSubstr("IM:" + std::string(40, '7')));
}

// The configured width is in pixels, and the page comes out at a whole number of millimetres. The
// last case tells the two apart: 220 pixels at 96 per inch would be 165 points, while 58 mm is
// 164.4, shown as 164.
TEST_F(ExtratoPdf, LarguraDaBobina) {
    struct Caso {
        int pixels;
        const char* pagina; // pdfinfo's page width in points: 80, 77 and 58 mm
    } casos[] = {{302, "Page size:       227 x"}, {290, "Page size:       218 x"}, {220, "Page size:       164 x"}};
    const cfe::TCFe c = cupom("cfe-autorizado-007-tres-itens.xml");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.pixels);
        ExtratoConfig config;
        config.larguraBobina = caso.pixels;
        const auto arquivo = pdf(QtExtratoPrinter::montarExtrato(c, config), std::to_string(caso.pixels) + ".pdf");
        EXPECT_THAT(infoPdf(arquivo), HasSubstr(caso.pagina));
        const Simbolos s = simbolosPdf(arquivo);
        // One QR code and both barcodes must still be readable from the raster at the narrowest
        // width too.
        EXPECT_EQ(s.qr.size(), 1u);
        EXPECT_EQ(s.code128.size(), 2u);
    }
    ExtratoConfig estreita;
    estreita.larguraBobina = 0;
    // A zero width is refused while the document is being built, before there is any PDF to write.
    EXPECT_THROW((void)QtExtratoPrinter::montarExtrato(c, estreita), std::runtime_error);
}

} // namespace
} // namespace quillet::print::teste
