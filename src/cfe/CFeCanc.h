#pragma once

#include "cfe/CFe.h"
#include "cfe/CFeModelo.h"
#include "xml/Signature.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillet::cfe {

struct TInfCFeCanc : DataHoraEmissao {
    double versao = 0;
    std::string ID;     // 44-digit key of the cancellation document
    std::string chCanc; // "CFe" + the key of the coupon cancelled
};

struct TideCanc : DataHoraEmissao {
    int cUF = 0, cNF = 0, modelo = 0, nserieSAT = 0, nCFe = 0, cDV = 0;
    std::string CNPJ; // software house
    std::string signAC, assinaturaQRCODE;
    int numeroCaixa = 0;
};

struct TEmitCanc {
    std::string CNPJ, xNome, xFant;
    TenderEmit EnderEmit;
    std::string IE, IM;
};

struct TDestCanc {
    std::string CNPJCPF;
};

struct TTotalCanc {
    Money vCFe;
};

struct TInfAdicCanc {
    std::vector<TobsFiscoCollectionItem> obsFisco;
};

// A CF-e cancellation: the request that names the coupon to cancel (sale-data form) and the
// authorized cancellation the MF-e returns. It has no environment, issuer regime, items or
// payments. Like TCFe it keeps the XML it was last written to or read from in XMLOriginal.
class TCFeCanc {
public:
    TInfCFeCanc infCFe;
    TideCanc ide;
    TEmitCanc Emit;
    TDestCanc Dest;
    TTotalCanc Total;
    TInfAdicCanc InfAdic;
    xml::TSignature signature;

    std::string NomeArquivo;
    std::string XMLOriginal;

    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;

    TCFeCanc() { clear(); }

    // Resets infCFe, ide and Emit, then clearSessao(). Options stay.
    void clear();
    // Empties XMLOriginal, NomeArquivo, cNF, nCFe, the emission date-time, cDV and
    // assinaturaQRCODE of ide, Dest, Total, the notes and the signature.
    void clearSessao();

    // Writes the request (`apenasTagsAplicacao`) or the whole document, starting with
    // <?xml version="1.0" encoding="UTF-8"?>, keeps the UTF-8 bytes in XMLOriginal and returns
    // them. Alerts are not a failure here; pass `alertas` to receive them.
    std::string gerarXML(bool apenasTagsAplicacao, std::vector<std::string>* alertas = nullptr);
    // XMLOriginal when set, else a freshly written whole document.
    const std::string& asXMLString();
    // Reads a cancellation (the model is cleared first) and keeps the bytes in XMLOriginal.
    // Throws xml::ConversionError for an emission date or time that is not one.
    void setXMLString(std::string bytes);
    // As for TCFe. Throw base::FileError.
    bool loadFromFile(const std::filesystem::path& arquivo);
    bool saveToFile(const std::filesystem::path& arquivo);
};

// Fills the cancellation request of an authorized coupon: after clear(), versao, chCanc ("CFe" +
// the coupon's key), the emission date and time, the software house CNPJ, signAC, numeroCaixa
// and the consumer's CNPJ or CPF come from the coupon.
void cfe2CFeCanc(const TCFe& cupom, TCFeCanc& cancelamento);

} // namespace quillet::cfe
