#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillet::base {

// An access key of a fiscal coupon: exactly 44 ASCII digits, checked once when it is made, so
// that whatever holds one may name a file or draw a barcode with it. Text from a sale message, a
// record or an answer becomes a key only through de().
class ChaveAcesso {
public:
    // The key of a text that is exactly 44 digits; std::nullopt for anything else, blanks included.
    [[nodiscard]] static std::optional<ChaveAcesso> de(std::string_view texto);

    [[nodiscard]] const std::string& texto() const { return m_texto; }
    friend bool operator==(const ChaveAcesso&, const ChaveAcesso&) = default;

private:
    explicit ChaveAcesso(std::string texto) : m_texto(std::move(texto)) {}
    std::string m_texto;
};

} // namespace quillet::base
