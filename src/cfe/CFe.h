#pragma once

#include "cfe/CFeModelo.h"
#include "xml/Signature.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillet::cfe {

// One CF-e in memory: what the till sends the MF-e (the sale data) and what the MF-e returns
// (the authorized coupon). The object keeps the XML it was last written to or read from
// (XMLOriginal), so an authorized coupon is stored and passed on byte for byte as the MF-e
// produced it.
class TCFe {
public:
    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TEntrega Entrega;
    std::vector<TDetCollectionItem> Det; // items, in document order
    TTotal Total;
    TMPCollection Pagto;
    TInfAdic InfAdic;
    std::vector<TobsFiscoCollectionItem> obsFisco; // document-level notes of layout 0.08 and later
    xml::TSignature signature;

    std::string NomeArquivo; // the file last loaded or saved
    std::string XMLOriginal; // the XML bytes last produced or read

    // Writer options.
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    bool AjustarTagNro = true; // zero-fill street numbers of one or two digits

    TCFe() { clear(); }

    // Resets everything: infCFe, ide, Emit with its address, then clearSessao(). Options stay.
    void clear();
    // Resets what belongs to one sale and keeps the installation data: empties XMLOriginal,
    // NomeArquivo, cNF, nCFe, the emission date-time, cDV, assinaturaQRCODE, Dest, Entrega, Det,
    // Total, Pagto, InfAdic, obsFisco and signature. infCFe, Emit and the rest of ide stay.
    void clearSessao();

    // Writes the sale data (`apenasTagsAplicacao`) or the whole coupon, as UTF-8 bytes starting
    // with <?xml version="1.0" encoding="UTF-8"?>, keeps them in XMLOriginal and returns them.
    // Text Windows-1252 cannot hold becomes "?". The writer's alerts are not a failure here; pass
    // `alertas` to receive them.
    std::string gerarXML(bool apenasTagsAplicacao, std::vector<std::string>* alertas = nullptr);

    // XMLOriginal when set, else a freshly written whole coupon (which then becomes XMLOriginal).
    const std::string& asXMLString();
    // Reads a CF-e from `bytes` (UTF-8 or Windows-1252, see readers) and keeps the bytes
    // unchanged in XMLOriginal. An authorized coupon (one with nserieSAT) replaces the whole
    // model; a sale-data document is laid over it. Throws xml::ConversionError for an item number
    // or an emission date or time that cannot be converted.
    void setXMLString(std::string bytes);

    // Loads a file through setXMLString. The bytes are kept as they are (a UTF-16 file is
    // turned into UTF-8). Throws base::FileError and what setXMLString throws. Returns true.
    bool loadFromFile(const std::filesystem::path& arquivo);
    // Writes asXMLString() byte for byte, replacing the file atomically; an existing file is left
    // untouched when there is nothing to write. The folder must exist. Throws base::FileError.
    // Returns true.
    bool saveToFile(const std::filesystem::path& arquivo);
};

} // namespace quillet::cfe
