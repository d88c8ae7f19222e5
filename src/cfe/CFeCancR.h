#pragma once

#include "cfe/CFeCanc.h"
#include "xml/Leitor.h"

namespace quillet::cfe {

// Fills a TCFeCanc from cancellation XML (the authorized cancellation or a copy kept on disk).
// The model is cleared first; missing groups and fields leave the defaults.
class TCFeCancR {
public:
    explicit TCFeCancR(TCFeCanc& canc) : m_canc(canc) {}

    [[nodiscard]] xml::TLeitor& leitor() { return m_leitor; }

    // Reads leitor().arquivo(); returns true. Throws xml::ConversionError for an emission date or
    // time that is not one.
    bool lerXml();

private:
    TCFeCanc& m_canc;
    xml::TLeitor m_leitor;
};

} // namespace quillet::cfe
