/*
 * Cuts in Windows-1252, where one byte is one character, then converts back.
 */
#include "sale/SaleTables.h"

#include "base/Cp1252.h"

namespace quillet::sale {

std::string fitField(std::string_view utf8, std::size_t width) {
    return base::fromCp1252(base::toCp1252(utf8).substr(0, width));
}

} // namespace quillet::sale
