#pragma once

#include "nfe/NFeModelo.h"

#include <string_view>

namespace quillet::nfe {

// Fills a TNFe from the text of one document: an NFe, or an nfeProc with its protNFe (and the
// cancellation retEvento some emitters append after it). Tolerant: a missing group or field
// leaves the model's value at its default; an enumeration text outside its table gives the
// table's first member. Reads 15- and 17-digit protocol numbers alike. Throws
// xml::ConversionError for a date or time text that is not one.
class TNFeR {
public:
    explicit TNFeR(TNFe& nfe) : m_nfe(nfe) {}

    // Reads `documento` (UTF-8) into the model; true when it holds an infNFe.
    bool lerXml(std::string_view documento);

private:
    TNFe& m_nfe;
};

} // namespace quillet::nfe
