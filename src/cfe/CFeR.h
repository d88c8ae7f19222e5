#pragma once

#include "cfe/CFe.h"
#include "xml/Leitor.h"

namespace quillet::cfe {

// Fills a TCFe from CF-e XML: the authorized coupon the MF-e returns and the copies kept on disk,
// or a sale-data document. Tolerant: a missing group or field leaves the model's value at its
// cleared default; an enumeration text not in its table gives the table's first member.
// An authorized coupon (one holding "<nserieSAT>") clears the model first; a sale-data document
// is laid over it (issuer texts replaced only when present, items, payments and notes appended).
class TCFeR {
public:
    explicit TCFeR(TCFe& cfe) : m_cfe(cfe) {}

    // The reader whose arquivo() holds the document text (UTF-8, no declaration needed).
    [[nodiscard]] xml::TLeitor& leitor() { return m_leitor; }

    // Reads leitor().arquivo() into the model; returns true. Throws xml::ConversionError for an
    // item number that is not an integer or an emission date or time that is not one.
    bool lerXml();

private:
    void lerInfCFe();
    void lerIde();
    void lerEmit();
    void lerDest();
    void lerEntrega();
    void lerItens(const std::string& documento);
    void lerItem(int nItem);
    void lerTotal();
    void lerPgto();
    void lerInfAdic();
    void lerObsFiscoDoDocumento();
    void lerAssinatura(const std::string& documento);

    TCFe& m_cfe;
    xml::TLeitor m_leitor;
    char m_aspa = '"';
};

} // namespace quillet::cfe
