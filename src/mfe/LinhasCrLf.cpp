/*
 * Splits a text into lines and joins them with CR LF after each, the last one included.
 */
#include "mfe/LinhasCrLf.h"

#include "sale/SaleMessage.h"

namespace quillet::mfe {

std::string comLinhasCrLf(std::string_view texto) {
    std::string out;
    out.reserve(texto.size() + 2);
    for (const std::string& linha : sale::splitLines(texto)) {
        out += linha;
        out += "\r\n";
    }
    return out;
}

} // namespace quillet::mfe
