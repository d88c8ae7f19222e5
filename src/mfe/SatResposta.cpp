#include "mfe/SatResposta.h"

#include "base/Base64.h"
#include "base/TextHelpers.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"

#include <stdexcept>

namespace quillet::mfe {
namespace {

int inteiro(const std::string& campo) {
    return base::parseInteger(campo).value_or(0);
}

// Fields count from zero here, so field 6 is the seventh, which the error message calls "campo 7".
std::string campo6(const TSATResposta& r) {
    if (r.RetornoLst.size() < 7) throw std::runtime_error("Retorno do MF-e sem o documento (campo 7)");
    return decodificaBase64(r.RetornoLst[6]);
}

} // namespace

// The object is reset before valor is read, so valor must not refer to this object's own strings.
void TSATResposta::setRetornoStr(const std::string& valor) {
    *this = TSATResposta{};
    RetornoStr = valor;
    std::size_t inicio = 0;
    while (true) {
        const std::size_t p = valor.find('|', inicio);
        // Empty fields are kept, so positions stay fixed: "a||b" gives three fields, and an empty
        // line gives one empty field.
        RetornoLst.push_back(valor.substr(inicio, p == std::string::npos ? std::string::npos : p - inicio));
        if (p == std::string::npos) break;
        inicio = p + 1;
    }
    if (RetornoLst.size() >= 2) {
        numeroSessao = inteiro(RetornoLst[0]);
        codigoDeRetorno = inteiro(RetornoLst[1]);
    }
    // The error code is optional. In "12|6000|0000|Ok|100|Sim" the third field is four digits, so
    // the messages start at index 3; in "12|6000|Ok|100|Sim" it is not, and they start at 2.
    std::size_t indice = 2;
    if (RetornoLst.size() >= 3) {
        const std::string_view erro = base::trim(RetornoLst[2]);
        if (erro.size() == 4 && erro.find_first_not_of("0123456789") == std::string_view::npos) {
            codigoDeErro = inteiro(std::string(erro));
            indice = 3;
        }
    }
    // Three fields must remain from indice on: message, SEFAZ code and SEFAZ message.
    if (indice + 2 < RetornoLst.size()) {
        mensagemRetorno = std::string(base::trim(RetornoLst[indice]));
        codigoSEFAZ = inteiro(RetornoLst[indice + 1]);
        mensagemSEFAZ = std::string(base::trim(RetornoLst[indice + 2]));
    } else {
        mensagemRetorno = valor;
    }
}

std::string decodificaBase64(const std::string& texto) {
    auto bytes = base::decodeBase64(texto);
    if (!bytes) throw std::runtime_error("Documento do retorno do MF-e não está em Base64");
    return std::move(*bytes);
}

void decodificaRetorno6000(const TSATResposta& resposta, cfe::TCFe& cfe) {
    if (resposta.codigoDeRetorno != 6000) return;
    std::string xml = campo6(resposta);
    const auto abre = xml.find("<?");
    // The check avoids a second declaration, which would make the XML malformed.
    if (abre == std::string::npos || xml.find("?>", abre) == std::string::npos) {
        xml.insert(0, R"(<?xml version="1.0" encoding="UTF-8"?>)");
    }
    cfe.setXMLString(std::move(xml));
}

void decodificaRetorno7000(const TSATResposta& resposta, cfe::TCFeCanc& canc) {
    if (resposta.codigoDeRetorno != 7000) return;
    canc.setXMLString(campo6(resposta));
}

} // namespace quillet::mfe
