#include "xml/Valor.h"

#include "base/TextHelpers.h"
#include "xml/Erros.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quillet::xml {
namespace {

template <class... F> struct Visitante : F... { using F::operator()...; };
template <class... F> Visitante(F...) -> Visitante<F...>;

std::optional<double> lerDecimal(std::string_view texto) {
    return base::parseDecimal(base::trim(texto));
}

// Shortest digits that read back as the same double: 0.1 gives "0.1". to_chars takes the exponent
// form when that is shorter, so 100000.0 gives "1e+05".
std::string realCurto(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    // to_chars writes no terminating zero, so the end of the text comes from r.ptr.
    return std::string(buf, r.ptr);
}

} // namespace

std::string Valor::comoTexto() const {
    return std::visit(Visitante{
                          [](const std::string& s) { return s; },
                          [](std::int64_t i) { return std::to_string(i); },
                          [](base::Money m) { return m.toShortString(); },
                          [](double d) { return realCurto(d); },
                          [](base::DateTime dt) {
                              std::string s = dt.toIso();
                              // Position 10 is the "T" between date and time:
                              // "2015-07-08T10:20:30" becomes "2015-07-08 10:20:30". The emptiness
                              // check must come first, as an empty text has no such position.
                              if (!s.empty()) s[10] = ' ';
                              // A date without an ISO form is shown as its day count instead.
                              return s.empty() ? realCurto(dt.value()) : s;
                          },
                          [](bool b) { return std::string(b ? "True" : "False"); },
                      },
                      m_v);
}

std::optional<std::int64_t> Valor::comoInteiro() const {
    return std::visit(Visitante{
                          [](const std::string& s) -> std::optional<std::int64_t> {
                              const std::string_view t = base::trim(s);
                              std::int64_t v = 0;
                              // from_chars rejects a leading "+", so it is skipped here: "+7"
                              // reads as 7.
                              const char* inicio = t.data() + (t.starts_with('+') ? 1 : 0);
                              const auto r = std::from_chars(inicio, t.data() + t.size(), v);
                              // The whole trimmed text must be consumed. "12.0" stops at the "."
                              // and gives std::nullopt, as do an empty text and one too large for
                              // 64 bits.
                              if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
                              return v;
                          },
                          [](std::int64_t i) -> std::optional<std::int64_t> { return i; },
                          [](base::Money m) { return base::roundToInt64(m.toDouble()); },
                          [](double d) { return base::roundToInt64(d); },
                          [](base::DateTime dt) { return base::roundToInt64(dt.value()); },
                          [](bool b) -> std::optional<std::int64_t> { return b ? 1 : 0; },
                      },
                      m_v);
}

std::optional<std::string> Valor::comoDecimal(int decimais) const {
    return std::visit(Visitante{
                          [&](const std::string& s) -> std::optional<std::string> {
                              const auto d = lerDecimal(s);
                              return d ? base::formatFixed(*d, decimais) : std::nullopt;
                          },
                          [&](std::int64_t i) -> std::optional<std::string> {
                              // Built from the integer's own digits without passing through
                              // double, which would lose digits above 2^53. With two decimals 5
                              // gives "5.00"; with none it gives "5", without a point.
                              std::string out = std::to_string(i);
                              if (decimais > 0) out += "." + std::string(static_cast<std::size_t>(decimais), '0');
                              return out;
                          },
                          [&](base::Money m) -> std::optional<std::string> { return m.toFixedString(decimais); },
                          [&](double d) { return base::formatFixed(d, decimais); },
                          [&](base::DateTime dt) { return base::formatFixed(dt.value(), decimais); },
                          [&](bool b) { return base::formatFixed(b ? 1 : 0, decimais); },
                      },
                      m_v);
}

bool Valor::ehZero() const {
    return std::visit(Visitante{
                          [](const std::string& s) {
                              const auto d = lerDecimal(s);
                              // Empty or unreadable text counts as zero, so false here means that
                              // a number other than zero was read.
                              return !d || *d == 0;
                          },
                          [](std::int64_t i) { return i == 0; },
                          [](base::Money m) { return m.isZero(); },
                          [](double d) { return d == 0 || !std::isfinite(d); },
                          [](base::DateTime dt) { return dt.value() == 0; },
                          [](bool b) { return !b; },
                      },
                      m_v);
}

// Looks at the value, not at how it is written: the text "12.0" passes here although comoInteiro
// cannot read it.
bool Valor::ehInteiro() const {
    return std::visit(Visitante{
                          [](const std::string& s) {
                              const auto d = lerDecimal(s);
                              return d && std::trunc(*d) == *d;
                          },
                          [](std::int64_t) { return true; },
                          [](base::Money m) { return m.raw() % base::Money::kScale == 0; },
                          [](double d) { return std::isfinite(d) && std::trunc(d) == d; },
                          [](base::DateTime dt) { return std::trunc(dt.value()) == dt.value(); },
                          [](bool) { return true; },
                      },
                      m_v);
}

base::DateTime Valor::comoDataHora() const {
    return std::visit(
        Visitante{
            [](const std::string& s) {
                const std::string_view t = base::trim(s);
                if (t.empty()) return base::DateTime();
                const auto dt = base::DateTime::parseIso(t);
                if (!dt) throw ConversionError("'" + std::string(t) + "' não é uma data válida");
                return *dt;
            },
            [](std::int64_t i) { return base::DateTime(static_cast<double>(i)); },
            [](base::Money m) { return base::DateTime(m.toDouble()); },
            [](double d) { return base::DateTime(d); },
            [](base::DateTime dt) { return dt; },
            [](bool) -> base::DateTime { throw ConversionError("um valor lógico não é uma data válida"); },
        },
        m_v);
}

} // namespace quillet::xml
