#pragma once

namespace quillet::xml {

// Field types of the writer and the reader, in this order; the reader refuses the types after
// tcDatHorCFe.
enum class TTipoCampo {
    tcStr,       // trimmed text
    tcInt,       // integer, zero-filled on the left to the minimum size
    tcDat,       // yyyy-mm-dd
    tcDatHor,    // yyyy-mm-ddThh:nn:ss
    tcEsp,       // trimmed text of digits only
    tcDe2,       // fixed 2 decimals
    tcDe3,       // fixed 3 decimals
    tcDe4,       // fixed 4 decimals
    tcDe6,       // fixed 6 decimals
    tcDe8,       // fixed 8 decimals
    tcDe10,      // fixed 10 decimals
    tcHor,       // hh:nn:ss
    tcDatCFe,    // yyyymmdd
    tcHorCFe,    // hhnnss
    tcDatVcto,   // dd/mm/yyyy
    tcDatHorCFe, // yyyymmddhhnnss
    tcBoolStr,   // "true" or "false"
    tcStrOrig,   // text as given, not trimmed before the size check
    tcNumStr,    // trimmed text, zero-filled on the left to the minimum size
};

} // namespace quillet::xml
