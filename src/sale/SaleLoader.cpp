#include "sale/SaleLoader.h"

#include "base/Cp1252.h"
#include "base/Fixed4.h"
#include "base/TextHelpers.h"
#include "sale/SaleFields.h"
#include "sale/SaleTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillet::sale {
namespace {

namespace wv = width::venda;
namespace wi = width::item;
namespace wp = width::pgto;
namespace wc = width::cliente;

// A decimal rounded through its text form with `decimals` places, as the sale row's total and
// discount percentage are.
double roundThroughText(double value, int decimals) {
    // Text that cannot be produced or read back gives 0, not an error.
    const auto text = base::formatFixed(value, decimals);
    return text ? base::parseDecimal(*text).value_or(0.0) : 0.0;
}

// Carries a finished LoadError from a reader up to loadSale, which then drops the sale row; after
// a ConversionError the row stays.
struct Refused {
    LoadError error;
};

void readHeader(std::string_view line, SaleTables& t, std::optional<int>& numeroLido) {
    FieldCutter cut(line);
    Venda v;
    (void)cut.next(); // field 1 is not used
    const std::string_view saleNumber = cut.next();
    v.venda = asStrictInteger(saleNumber, {1, 2});
    numeroLido = v.venda;
    v.codigoPk = asText(saleNumber, wv::CODIGOPK);
    const std::string_view kind = cut.next();
    t.tipoPedido = TipoPedido(base::fromCp1252(kind));
    v.reimpressao = asInteger(kind);
    v.caixa = asInteger(cut.next());
    v.mesa = asInteger(cut.next());
    v.cpfCnpj = asUnmasked(cut.next(), wv::CpfCnpj);
    v.cliente = asText(cut.next(), wv::Cliente);
    v.regime = asText(cut.next(), wv::Regime);
    v.situacao = asText(cut.next(), wv::Situacao);
    v.pagamento = asText(cut.next(), wv::Pagamento);
    v.parcelas = asStrictInteger(cut.next(), {1, 11});
    v.pagamentos2 = asText(cut.next(), wv::Pagamentos2);
    v.parcelas2 = asInteger(cut.next());
    v.descontos = asDecimal(cut.next());
    v.comissao = asDecimal(cut.next());
    v.valorTotal = roundThroughText(asDecimal(cut.next()), 3);
    v.obs = asText(cut.next(), wv::Obs);
    v.bandeira = asText(cut.next(), wv::Bandeira);
    v.bandeira2 = asText(cut.next(), wv::Bandeira2);
    v.valorPgto1 = asDecimal(cut.next());
    v.valorPgto2 = asDecimal(cut.next());
    const std::string_view key = cut.next();
    if (t.tipoPedido != TipoPedido::Valor::Emissao) {
        // A reprint or a cancellation must name the document; "0" is the ERP's "no key".
        if (key == "0") {
            throw Refused{{LoadError::Kind::Refusal, std::string(texts::VendaSemChave), std::nullopt, v.venda}};
        }
        v.chave = asText(key, wv::CHAVE);
        v.chaveCupom = asText(key, wv::ChaveCupom);
    }
    if (v.descontos != 0) {
        const double base = v.valorTotal + v.descontos;
        if (base == 0) throw ConversionError(std::string(texts::DescontoSemBase));
        v.percDescontos = roundThroughText(v.descontos * 100 / base, 5);
    }
    t.rxVenda = std::move(v);
}

Cliente readCustomer(std::string_view line, std::string_view statusField, const Venda& venda) {
    FieldCutter cut(line);
    (void)cut.next(); // the status, already read
    // Trimming comes after the mask is removed because that can expose blanks: "- 123" becomes "
    // 123" and then "123".
    auto unmaskedTrimmed = [&](std::size_t w) { return asText(base::trim(base::retiraMascara(cut.next())), w); };
    Cliente c;
    c.status = asText(statusField, wc::status);
    c.razao = unmaskedTrimmed(wc::razao);
    // The sale's client name is already UTF-8, so it is copied without conversion.
    if (c.razao.empty()) c.razao = venda.cliente;
    c.cnpj = unmaskedTrimmed(wc::cnpj);
    c.estadual = unmaskedTrimmed(wc::estadual);
    c.endereco = asTrimmed(cut.next(), wc::endereco);
    if (c.endereco.empty()) c.endereco = "Centro";
    c.numero = asInteger(cut.next());
    c.complemento = asTrimmed(cut.next(), wc::complemento);
    c.cidade = asTrimmed(cut.next(), wc::cidade);
    c.estado = asTrimmed(cut.next(), wc::estado);
    c.bairro = asTrimmed(cut.next(), wc::bairro);
    c.cep = unmaskedTrimmed(wc::cep);
    c.codMunicipio = asTrimmed(cut.next(), wc::cod_municipio);
    c.codPais = asText(cut.next(), wc::cod_pais);
    c.chavedanfe = asText(cut.next(), wc::chavedanfe);
    return c;
}

// The field is read as a CST under the normal regime and as a CSOSN otherwise, and the other code
// is derived from it. Under the normal regime "500" gives cst "060" with csosn "500", and an empty
// field gives "000" with "102". item.cfop must be set before the call.
void applyTaxSituation(Item& item, std::string_view field, RegimeTributario regime) {
    std::string value(field);
    if (regime == RegimeTributario::Normal) {
        if (value.empty()) value = "000";
        if (value == "500") value = "060";
        item.csosn = value == "060" ? "500" : "102";
        item.cst = asText(value, wi::Cst);
    } else {
        if (value.empty()) value = "102";
        // This runs before cst is derived, so with CFOP 5102 even "500" ends as "102" in both
        // fields.
        if (value != "102" && item.cfop == "5102") value = "102";
        item.cst = value == "500" ? "060" : "102";
        item.csosn = asText(value, wi::CSOSN);
    }
}

// Spreads the sale's discount over the items in ten-thousandths, so the shares add up to it.
class DiscountSpreader {
public:
    // Only a reference is kept, so the sale row must stay in place while items are read.
    explicit DiscountSpreader(const Venda& venda) : m_venda(venda) {}

    // The share of one item, given its quantity times price. `last` is the message's last line.
    double share(double gross, bool last, std::size_t lineNumber) {
        if (m_venda.percDescontos == 0) return 0;
        // Each share is rounded to cents and then counted in ten-thousandths. With a discount of 1
        // on three items of 10, the percentage is 3.33333 and each share is 0.33, or 3300.
        const double rounded = std::nearbyint(m_venda.percDescontos / 100 * gross * 100) / 100;
        std::int64_t v = checked(base::roundToInt64(rounded * 10000), lineNumber);
        m_total = add(m_total, v, lineNumber);
        const double saleDiscount = m_venda.descontos * 10000;
        // The last line takes what rounding left over: in that example the total is 9900 of 10000,
        // so the missing 100 raises its share from 3300 to 3400, or 0.34.
        if (last && static_cast<double>(m_total) < saleDiscount) {
            const std::int64_t whole = checked(base::roundToInt64(saleDiscount), lineNumber);
            v = add(whole - m_total, v, lineNumber);
            m_total = whole;
        }
        return static_cast<double>(v) / 10000;
    }

private:
    static std::int64_t checked(std::optional<std::int64_t> value, std::size_t lineNumber) {
        if (!value) throw ConversionError(texts::valorForaDoIntervalo(lineNumber));
        return *value;
    }
    static std::int64_t add(std::int64_t a, std::int64_t b, std::size_t lineNumber) {
        std::int64_t sum = 0;
        // Signed overflow is undefined behaviour in C++, so the built-in detects it and the load
        // ends with the line number.
        if (__builtin_add_overflow(a, b, &sum)) throw ConversionError(texts::valorForaDoIntervalo(lineNumber));
        return sum;
    }

    const Venda& m_venda;
    std::int64_t m_total = 0;
};

// Whether the fields of an item up to its tax situation (field 12) reach the reader: every cut
// keeps only the next 1500 characters, so a description longer than that takes the quantity, the
// price and the taxes with it. Such an item is refused for what it is, not as one "sem Quantidade".
void checkItemFits(std::string_view line, std::size_t lineNumber, const SaleTables& t) {
    if (t.tipoPedido != TipoPedido::Valor::Emissao) return;
    const std::size_t first = line.find(';');
    if (first == std::string_view::npos) return;
    std::size_t p = first;
    for (int field = 2; field <= 11 && p != std::string_view::npos; ++field)
        p = line.find(';', p + 1);
    if (p == std::string_view::npos || p - (first + 1) < kRestLimit) return;
    const std::size_t second = line.find(';', first + 1);
    const std::string codigo = asText(line.substr(0, first), wi::Codigo);
    throw Refused{{LoadError::Kind::Refusal,
                   texts::itemLongoDemais(lineNumber, codigo, line.size(), second - first - 1, kRestLimit),
                   std::nullopt, t.rxVenda->venda}};
}

// A message that holds what no field may (control characters, bytes no code page gives a letter,
// what the ERP's service sent as something XML cannot carry and the client read as U+FFFD) is
// refused whole and said where: issued, the document would carry them, and the authority refuses
// it; answered with nothing, the ERP would offer the same sale on every tick.
void checkCharacters(const std::vector<std::string>& lines, int venda) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        std::size_t field = 1;
        for (std::size_t pos = 0; pos < line.size();) {
            const std::size_t start = pos;
            const char32_t c = base::nextCodePoint(line, pos);
            if (c == U';') ++field;
            const bool control = (c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F);
            if (control || c == 0xFFFD) {
                throw Refused{{LoadError::Kind::Refusal, texts::caractereIlegivel(n + 1, field, line.substr(0, start)),
                               std::nullopt, venda}};
            }
        }
    }
}

void readItem(std::string_view line, std::size_t lineNumber, bool last, const LoadOptions& options,
              DiscountSpreader& discount, SaleTables& t) {
    checkItemFits(line, lineNumber, t);
    FieldCutter cut(line);
    Item item;
    item.codigo = asText(cut.next(), wi::Codigo);
    item.descricao = asText(cut.next(), wi::Descricao);
    const std::string_view ncm = cut.next();
    item.ncm = ncm.empty() ? "00000000" : asText(ncm, wi::Ncm);
    const std::string_view cfop = cut.next();
    item.cfop = cfop == "0" ? "5102" : asText(cfop, wi::Cfop);
    item.unidade = asText(cut.next(), wi::Unidade);
    const double quantity = base::simpleRoundTo(asDecimal(cut.next()), -3);
    const auto fixed = base::Fixed4::fromDouble(quantity);
    if (!fixed) throw ConversionError(texts::valorForaDoIntervalo(lineNumber));
    item.quantidade = *fixed;
    item.valor = asDecimal(cut.next());
    const double gross = item.quantidade.toDouble() * item.valor;
    item.descontos = discount.share(gross, last, lineNumber);
    item.total = gross - item.descontos;
    item.icms = asDecimal(cut.next());
    item.pis = asDecimal(cut.next());
    item.cofins = asDecimal(cut.next());
    item.origem = asText(cut.next(), wi::origem);
    applyTaxSituation(item, cut.next(), options.regime);
    // The firearm fields stay empty unless sent.
    item.armaTipo = asText(cut.next(), wi::arma_tipo);
    item.armaSerie = asText(cut.next(), wi::arma_serie);
    item.armaCano = asText(cut.next(), wi::arma_cano);
    item.armaDescr = asText(cut.next(), wi::arma_descr);

    if (t.tipoPedido == TipoPedido::Valor::Emissao && t.statusNfe.cupom()) {
        const int venda = t.rxVenda->venda;
        if (item.quantidade.raw() <= 0) {
            throw Refused{{LoadError::Kind::Refusal, std::string(texts::ProdutoSemQuantidade),
                           texts::produtoSemQuantidadeBox(item.codigo), venda}};
        }
        if (item.valor <= 0) {
            throw Refused{{LoadError::Kind::Refusal, std::string(texts::ProdutoSemValorUnitario),
                           texts::produtoSemValorUnitarioBox(item.codigo), venda}};
        }
    }
    t.rxItens.push_back(std::move(item));
}

Pagamento makePayment(const std::string& method, const std::string& brand, double valor, const Venda& venda,
                      int counter) {
    Pagamento p;
    p.metodo = method;
    if (method.find("CREDITO") != std::string::npos) {
        p.codigo = "03", p.descricao = "CREDITO", p.tipo = "CARTAO", p.ordem = 1;
    } else if (method.find("DEBITO") != std::string::npos) {
        p.codigo = "04", p.descricao = "DEBITO", p.tipo = "CARTAO", p.ordem = 2;
    } else {
        p.codigo = "01", p.descricao = "DINHEIRO", p.tipo = "DINHEIRO", p.ordem = 3;
    }
    p.bandeira = base::fromCp1252(base::upperCp1252(base::toCp1252(brand)));
    p.valor = valor;
    p.codigoPk = fitField(venda.codigoPk + std::to_string(counter), wp::CodigoPk);
    return p;
}

void readPayments(SaleTables& t) {
    const Venda& v = *t.rxVenda;
    int counter = 1;
    if (!v.pagamento.empty()) {
        t.rxPgto.push_back(makePayment(v.pagamento, v.bandeira, v.valorPgto1, v, counter++));
        if (!v.pagamentos2.empty())
            t.rxPgto.push_back(makePayment(v.pagamentos2, v.bandeira2, v.valorPgto2, v, counter++));
    }
    // Two rows of the same kind keep their message order.
    std::stable_sort(t.rxPgto.begin(), t.rxPgto.end(),
                     [](const Pagamento& a, const Pagamento& b) { return a.ordem < b.ordem; });
}

} // namespace

Result<void, LoadError> loadSale(const SaleMessage& message, const LoadOptions& options, SaleTables& t) {
    t.close();
    const auto& lines = message.lines();
    std::optional<int> numeroLido; // known once the header's sale number was read
    try {
        if (lines.empty()) throw ConversionError(std::string(texts::MensagemVazia));
        readHeader(base::toCp1252(lines[0]), t, numeroLido);
        checkCharacters(lines, *numeroLido);

        std::size_t firstItem = 1; // 0-based: line 2
        if (options.nfe || options.nfce) {
            if (lines.size() < 2) throw ConversionError(std::string(texts::SemLinha2));
            const std::string line2 = base::toCp1252(lines[1]);
            FieldCutter cut(line2);
            const std::string_view status = cut.next();
            if (asStrictInteger(status, {2, 1}) < 5) {
                t.statusNfe = StatusNfe(base::fromCp1252(status));
                t.rxCliente = readCustomer(line2, status, *t.rxVenda);
                firstItem = 2;
            }
        } else if (options.prodLinha2) {
            firstItem = 2;
        }

        DiscountSpreader discount(*t.rxVenda);
        if (lines.size() > firstItem) t.rxItens.reserve(lines.size() - firstItem);
        for (std::size_t i = firstItem; i < lines.size(); ++i) {
            readItem(base::toCp1252(lines[i]), i + 1, i + 1 == lines.size(), options, discount, t);
        }
        readPayments(t);
        return {};
    } catch (Refused& refused) {
        t.rxVenda.reset();
        return fail(std::move(refused.error));
    } catch (const ConversionError& e) {
        return fail(LoadError{LoadError::Kind::Conversion, e.what(), std::nullopt, numeroLido});
    }
}

} // namespace quillet::sale
