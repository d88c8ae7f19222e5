/*
 * Turns a sale into the ordered blocks of its receipt. extratoVenda drives the whole: heading,
 * number and consumer, then the item list in the full layout, then totals, payments, notes,
 * delivery address and the footer with key and QR code. Each section routine appends to the same
 * Receipt and decides from the data whether its optional lines appear. The Itens class does the
 * close work, fitting each description to the text column, first by counting characters and then
 * by measuring the real width.
 */
#include "base/TextHelpers.h"
#include "print/Extrato.h"
#include "print/ExtratoPartes.h"
#include "print/Formatos.h"

#include <algorithm>
#include <cmath>

namespace quillet::print {

using namespace partes;

namespace {

// Counts characters by skipping UTF-8 continuation bytes, whose top bits are 10: "ação" has 6
// bytes and counts 4. Column arithmetic on bytes would give accented texts too little room.
std::size_t utf8Length(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first `n` characters of `s`, blank-filled to exactly `n`.
std::string ajustar(std::string_view s, std::size_t n) {
    // bytes moves over whole characters, so the cut cannot split an accented letter. For "pão" and
    // n = 5 it ends at 4 bytes and 3 characters, and 2 blanks follow; for n = 2 the result is
    // "pã", 3 bytes. chars cannot pass n, so the fill count does not go below zero.
    std::size_t bytes = 0, chars = 0;
    while (bytes < s.size() && chars < n) {
        ++bytes;
        while (bytes < s.size() && (s[bytes] & 0xC0) == 0x80)
            ++bytes;
        ++chars;
    }
    std::string out(s.substr(0, bytes));
    out.append(n - chars, ' ');
    return out;
}

// A semicolon in the free texts stands for a line break on paper.
std::string quebrasDeLinha(std::string_view s) {
    std::string out(s);
    std::replace(out.begin(), out.end(), ';', '\n');
    return out;
}

// Zero and negative amounts both count as absent for the optional lines.
bool positivo(base::Money v) {
    return v.raw() > 0;
}

RowBlock linha(std::string rotulo, std::string valor) {
    return RowBlock{std::move(rotulo), std::move(valor), kNormal, kNormal};
}

// Prints the item list. Column widths and the character budget are worked out once in the
// constructor and reused for each item. The configuration and the measure are held by reference,
// so both must outlive the object.
class Itens {
public:
    Itens(const ExtratoConfig& config, const TextMeasure& measure, double largura)
        : m_config(config), m_measure(measure), m_columns(itemColumns(measure, kNormal, largura)) {
        // The text column counted in "*" characters, the unit the description is fitted in.
        const double asterisco = measure.width("*", kNormal);
        // Rounded down so that a partly fitting character is not counted: a column of 200 with
        // asterisks 3.6 wide holds 55. A measure that reports no width gives 0 instead of dividing
        // by zero, and the descriptions then wrap.
        m_caracteres = asterisco > 0 ? static_cast<long>(std::floor(m_columns.textWidth / asterisco)) : 0;
    }

    void imprimir(Receipt& r, const cfe::TCFe& cfe) const {
        for (std::size_t i = 0; i < cfe.Det.size(); ++i) {
            const auto& det = cfe.Det[i];
            char numero[16];
            // Item 7 prints as "007"; a number above 999 keeps all its digits.
            std::snprintf(numero, sizeof numero, "%03d", det.nItem);
            r.blocks.emplace_back(ItemBlock{numero, texto(det), formatarValor(det.Prod.vProd), kNormal});
            // A gap sets off an item that has extra lines from the next one. Items without extras
            // follow each other closely, and the last item leaves its spacing to extratoVenda.
            const bool extras = linhasExtras(r, det);
            if (extras && i + 1 < cfe.Det.size()) r.blocks.emplace_back(GapBlock{3});
        }
    }

private:
    // Gives the item's text column; number and item total are separate fields of the ItemBlock.
    // The EAN replaces the product code when it is switched on and not blank.
    std::string texto(const cfe::TDetCollectionItem& det) const {
        const auto& p = det.Prod;
        const std::string_view ean = base::trim(p.cEAN);
        const std::string codigo(m_config.imprimeCodigoEan && !ean.empty() ? ean : base::trim(p.cProd));
        const std::string qtd = formatarQuantidade(p.qCom, m_config.casasDecimais);
        const std::string un(base::trim(p.uCom));
        const std::string preco = formatarValorUnitario(p.vUnCom, p.EhCombustivel, m_config.casasDecimais);
        const std::string_view descricao = base::trim(p.xProd);
        if (!m_config.imprimeEmUmaLinha) return duasLinhas(det, codigo, qtd, un, preco);

        // Everything after the description is built first, because the description gets what room
        // remains. With 60 characters, code "123" and a rest of " 1 UN X 5,00" (12), the sum is 3
        // + 1 + 9 + 12 = 25, which leaves 60 - 2 - 25 = 33 for the description.
        std::string resto = " " + qtd + " " + un + " X " + preco;
        if (positivo(det.Imposto.vItem12741)) resto += " (" + formatarValor(det.Imposto.vItem12741) + ") ";
        // A placeholder of nine characters stands for the description while the room is measured.
        const long sobra = m_caracteres - 2 - static_cast<long>(utf8Length(codigo + " " + std::string(9, '#') + resto));
        // No room at all (a very narrow roll or a very long code): the whole description wraps
        // rather than vanish.
        std::string desc = sobra > 0 ? ajustar(descricao, static_cast<std::size_t>(sobra)) : std::string(descricao);
        // Counting "*" only estimates a proportional font; when the line is still wider than its
        // column the description gives up characters from its end, so the item keeps to one line.
        auto largura = [&] { return m_measure.width(base::trim(codigo + " " + desc + resto), kNormal); };
        // Each pass removes one whole character. The filling blanks go first, being at the end,
        // and letters follow while the line is still too wide. The loop stops at an empty
        // description, so a long code cannot keep it running, and it leaves a description alone
        // that was meant to wrap.
        while (sobra > 0 && !desc.empty() && largura() > m_columns.textWidth) {
            while (!desc.empty() && (desc.back() & 0xC0) == 0x80)
                desc.pop_back(); // continuation bytes
            if (!desc.empty()) desc.pop_back();
        }
        return codigo + " " + desc + resto;
    }

    // The form used when imprimeEmUmaLinha is off: code, full description and the item's
    // additional information above, quantity, price and tax below. The description is not cut
    // here, and the tax in brackets prints even when it is zero.
    std::string duasLinhas(const cfe::TDetCollectionItem& det, const std::string& codigo, const std::string& qtd,
                           const std::string& un, const std::string& preco) const {
        std::string l1 = codigo + " " + std::string(base::trim(det.Prod.xProd));
        if (!base::trim(det.infAdProd).empty()) l1 += "-" + quebrasDeLinha(base::trim(det.infAdProd));
        // The "|" separators widen so that the second line spans the text column.
        const std::string partes[3] = {qtd, un + " X " + preco, "(" + formatarValor(det.Imposto.vItem12741) + ")"};
        // Character counts again, not bytes, so an accented unit does not narrow the gaps.
        std::size_t usados = 0;
        for (const auto& p : partes)
            usados += utf8Length(p);
        // The free room is shared between two gaps, and the first takes the odd blank: 60
        // characters with 25 used leave 33, split into 17 and 16. The minimum of 3 gives gaps of 2
        // and 1, so the three parts stay apart even when they overrun the column.
        const long livre = std::max<long>(3, m_caracteres - 2 - static_cast<long>(usados));
        std::string l2;
        for (int i = 0; i < 3; ++i) {
            l2 += partes[i];
            if (i < 2) l2.append(static_cast<std::size_t>(livre / 2 + (i == 0 ? livre % 2 : 0)), ' ');
        }
        return l1 + "\n" + l2;
    }

    // Appends the item's adjustment lines and reports whether there were any by comparing the
    // block count before and after, so a new line added here needs no flag of its own.
    bool linhasExtras(Receipt& r, const cfe::TDetCollectionItem& det) const {
        const std::size_t antes = r.blocks.size();
        const auto& p = det.Prod;
        if (m_config.imprimeDescAcrescItem) {
            // The sign comes from the mask, because just amounts above zero get this far.
            if (positivo(p.vDesc))
                r.blocks.emplace_back(linha("desconto sobre item", formatarMascara(p.vDesc, "-,0.00")));
            if (positivo(p.vOutro))
                r.blocks.emplace_back(linha("acréscimo sobre item", formatarMascara(p.vOutro, "+,0.00")));
            if (positivo(p.vRatDesc)) {
                r.blocks.emplace_back(
                    linha("rateio de desconto sobre subtotal", formatarMascara(p.vRatDesc, "-,0.00")));
            }
            if (positivo(p.vRatAcr)) {
                r.blocks.emplace_back(
                    linha("rateio de acréscimo sobre subtotal", formatarMascara(p.vRatAcr, "+,0.00")));
            }
        }
        // The ISSQN lines do not depend on imprimeDescAcrescItem: a deduction above zero brings
        // both the deduction and the tax base.
        const auto& iss = det.Imposto.ISSQN;
        if (positivo(iss.vDeducISSQN)) {
            r.blocks.emplace_back(linha("Dedução para ISSQN", formatarMascara(iss.vDeducISSQN, "-,0.00")));
            r.blocks.emplace_back(linha("Base de cálculo ISSQN", formatarValor(iss.vBC)));
        }
        return r.blocks.size() != antes;
    }

    const ExtratoConfig& m_config;
    const TextMeasure& m_measure;
    ItemColumns m_columns;
    long m_caracteres = 0;
};

void totais(Receipt& r, const cfe::TTotal& t) {
    // Item surcharges less item discounts: 2.00 and 5.00 give -3.00. Equal amounts cancel out, and
    // the line for the difference is then left out.
    const base::Money diferenca = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
    const auto& da = t.DescAcrEntr;
    // The gross total prints when something stands between it and the final total; without
    // adjustments TOTAL R$ alone is enough.
    if (!diferenca.isZero() || !da.vDescSubtot.isZero() || !da.vAcresSubtot.isZero()) {
        r.blocks.emplace_back(linha("Total Bruto de Itens", formatarValor(t.ICMSTot.vProd)));
    }
    if (!diferenca.isZero()) {
        const bool negativo = diferenca.raw() < 0;
        // The sign is written by hand and the amount is formatted as positive, so -3.00 becomes a
        // "-" before the formatted 3.00.
        r.blocks.emplace_back(linha("Total de descontos / acréscimos sobre item",
                                    (negativo ? "-" : "+") + formatarValor(negativo ? -diferenca : diferenca)));
    }
    if (positivo(da.vDescSubtot))
        r.blocks.emplace_back(linha("Desconto sobre subtotal", formatarMascara(da.vDescSubtot, "-,0.00")));
    if (positivo(da.vAcresSubtot))
        r.blocks.emplace_back(linha("Acréscimo sobre subtotal", formatarMascara(da.vAcresSubtot, "+,0.00")));
    r.blocks.emplace_back(RowBlock{"TOTAL R$", formatarValor(t.vCFe), kTotal, kTotal});
}

void pagamentos(Receipt& r, const cfe::TMPCollection& pgto) {
    r.blocks.emplace_back(GapBlock{4});
    // One line for each payment in document order, without merging equal methods; change follows
    // when it is above zero.
    for (const auto& mp : pgto.Items)
        r.blocks.emplace_back(linha(std::string(xml::codigoMPToDescricao(mp.cMP)), formatarValor(mp.vMP)));
    if (positivo(pgto.vTroco)) r.blocks.emplace_back(linha("Troco R$", formatarValor(pgto.vTroco)));
}

void observacoesFisco(Receipt& r, const cfe::TCFe& cfe) {
    // Notes are collected before anything is appended, so the gap appears just when there is a
    // note to follow it. The Simples Nacional text goes ahead of the document's own notes.
    std::vector<std::string> notas;
    if (cfe.Emit.cRegTrib == xml::TRegTrib::RTSimplesNacional)
        notas.emplace_back("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    for (const auto& o : cfe.obsFisco)
        notas.push_back(o.xCampo + "-" + o.xTexto);
    if (!notas.empty()) r.blocks.emplace_back(GapBlock{4});
    for (auto& n : notas)
        r.blocks.emplace_back(TextBlock{std::move(n), kPequena, Align::Left, false});
}

void entrega(Receipt& r, const cfe::TEntrega& e) {
    auto parte = [](std::string_view prefixo, std::string_view v) {
        return base::trim(v).empty() ? std::string() : std::string(prefixo) + std::string(base::trim(v));
    };
    // City and state are joined first, as "Campinas-SP"; the hyphen needs both sides, so a state
    // alone prints as "SP".
    std::string municipio(base::trim(e.xMun));
    if (!base::trim(e.UF).empty()) municipio += (municipio.empty() ? "" : "-") + std::string(base::trim(e.UF));
    std::string texto = std::string(base::trim(e.xLgr)) + parte(", ", e.nro) + parte(" ", e.xCpl) +
                        parte(" ", e.xBairro) + parte(" ", municipio);
    // Leaving before the gap means that a sale without a delivery address takes up no paper for
    // it.
    if (base::trim(texto).empty()) return;
    r.blocks.emplace_back(GapBlock{4});
    r.blocks.emplace_back(
        TextBlock{"ENDEREÇO DE ENTREGA: " + std::string(base::trim(texto)), kNormal, Align::Left, false});
}

void observacoesContribuinte(Receipt& r, const cfe::TCFe& cfe, const ExtratoConfig& config) {
    const std::string_view infCpl = base::trim(cfe.InfAdic.infCpl);
    const bool tributos = positivo(cfe.Total.vCFeLei12741);
    // Taxes alone open the section when imprimeMsgOlhoNoImposto is on; a contributor's text opens
    // it in any case.
    if (infCpl.empty() && !(config.imprimeMsgOlhoNoImposto && tributos)) return;
    r.blocks.emplace_back(GapBlock{4});
    r.blocks.emplace_back(TextBlock{"OBSERVAÇÕES DO CONTRIBUINTE", kNegrito, Align::Left, false});
    if (!infCpl.empty()) r.blocks.emplace_back(TextBlock{quebrasDeLinha(infCpl), kMono, Align::Left, false});
    if (tributos) {
        r.blocks.emplace_back(RowBlock{"Valor aproximado dos Tributos deste Cupom\n(Conforme Lei Fed. 12.741/2012)",
                                       formatarValor(cfe.Total.vCFeLei12741), kNormal, kNegrito});
    }
    // The note explains the asterisk in the item heading, so the summary layout, which has no
    // items, goes without it. With the QR side panel on, the footer places the note there instead.
    if (config.layout != Layout::Resumido && !config.imprimeQRCodeLateral) {
        r.blocks.emplace_back(TextBlock{std::string(kNotaTributosItens), kPequena, Align::Left, false});
    }
}

} // namespace

// The call order below is the printing order. novoExtrato has to run first, as it refuses a roll
// that is too narrow and sets the margins that contentWidth needs for the item columns.
Receipt extratoVenda(const cfe::TCFe& cfe, const ExtratoConfig& config, const TextMeasure& measure) {
    Receipt r = novoExtrato(config, "CFe", cfe.infCFe.ID);
    const bool homologacao = cfe.ide.tpAmb == xml::TTipoAmbiente::taHomologacao;
    const bool completo = config.layout != Layout::Resumido;
    cabecalho(r, cfe.Emit, config);
    char numero[16];
    // Test documents print "000000" whatever their number; otherwise number 123 prints as
    // "000123".
    std::snprintf(numero, sizeof numero, "%06d", homologacao ? 0 : cfe.ide.nCFe);
    linhaNumero(r, numero);
    if (homologacao) blocoTeste(r);
    blocoConsumidor(r, cfe.Dest, config, true);
    if (completo) {
        r.blocks.emplace_back(GapBlock{3});
        r.blocks.emplace_back(
            TextBlock{"#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$", kNormal, Align::Left, false});
        Itens(config, measure, r.contentWidth()).imprimir(r, cfe);
        r.blocks.emplace_back(GapBlock{4});
    } else {
        r.blocks.emplace_back(GapBlock{4});
    }
    totais(r, cfe.Total);
    pagamentos(r, cfe.Pagto);
    observacoesFisco(r, cfe);
    entrega(r, cfe.Entrega);
    observacoesContribuinte(r, cfe, config);
    r.blocks.emplace_back(GapBlock{4});

    // The footer gets the sale's data with both panel notes switched on; they show when
    // rodapeDocumento draws the side panel.
    Identificacao doc;
    doc.chave = cfe.infCFe.ID;
    doc.serieSat = cfe.ide.nserieSAT;
    doc.emissao = cfe.ide.dhEmi();
    doc.qrTexto =
        textoQrCode(cfe.infCFe.ID, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF, cfe.ide.assinaturaQRCODE);
    doc.consumidor = textoConsumidor(cfe.Dest, config);
    doc.mensagemApp = true;
    doc.notaTributos = true;
    rodapeDocumento(r, doc, config);
    rodapeFinal(r, config);
    return r;
}

} // namespace quillet::print
