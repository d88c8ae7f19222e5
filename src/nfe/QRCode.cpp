#include "nfe/QRCode.h"

#include "base/Base64.h"
#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/Cnpj.h"
#include "nfe/FusoHorario.h"
#include "nfe/Textos.h"

#include <cstdio>

namespace quillet::nfe {
namespace {

std::string doisDigitos(int n) {
    char t[8];
    std::snprintf(t, sizeof t, "%02d", n % 100);
    return t;
}

} // namespace

int versaoQRCodeEfetiva(int configurada, const TNFe& nfe) {
    if (nfe.infNFe.versao.raw() <= 31000) return 1;
    if (limparCnpjCpf(nfe.Emit.CNPJCPF).size() == 11) return 3;
    if (configurada < 2) return 1;
    return configurada >= 3 ? 3 : 2;
}

std::string hexadecimal(std::string_view texto, bool minusculas) {
    return hexadecimalDosBytes(base::toCp1252(texto), minusculas);
}

std::string hexadecimalDosBytes(std::string_view bytes, bool minusculas) {
    static constexpr char kMaiusculas[] = "0123456789ABCDEF";
    static constexpr char kMinusculas[] = "0123456789abcdef";
    const char* digitos = minusculas ? kMinusculas : kMaiusculas;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const unsigned char c : bytes) {
        out.push_back(digitos[c >> 4]);
        out.push_back(digitos[c & 0x0F]);
    }
    return out;
}

Result<std::string, std::string> gerarQRCode(const TNFe& nfe, const ParametrosQRCode& p,
                                             const Certificado* certificado) {
    const auto chave = ChaveAcesso::ler(nfe.infNFe.ID);
    if (!chave) return fail(std::string(textos::kChaveInvalida) + nfe.infNFe.ID);
    const int versao = versaoQRCodeEfetiva(p.versao, nfe);
    const std::string idCSC(base::trim(p.idCSC));
    if (versao < 3) {
        if (idCSC.empty()) return fail(std::string(textos::kIdCscNaoInformado));
        if (base::trim(p.csc).empty()) return fail(std::string(textos::kCscNaoInformado));
    }
    const std::string url(base::trim(p.urlBase));
    if (url.empty()) {
        const std::string_view uf = base::cufToUf(nfe.Ide.cUF);
        return fail(std::string(textos::kUrlQRCodeNaoEncontrada) +
                    (uf.empty() ? std::to_string(nfe.Ide.cUF) : std::string(uf)) + " (ambiente " +
                    std::to_string(nfe.Ide.tpAmb) + ")");
    }
    const std::string tpAmb = std::to_string(nfe.Ide.tpAmb);
    const bool offline = chave->tpEmis() == 9;
    const std::string vNF = nfe.Total.ICMSTot.vNF.toFixedString(2);
    const int dia = nfe.Ide.dhEmi.decode() ? nfe.Ide.dhEmi.decode()->day : 0;
    const std::string& digest = nfe.signature.DigestValue;

    if (versao == 1) {
        if (digest.empty()) return fail(std::string(textos::kQRCodeSemAssinatura));
        const bool minusculas = nfe.Ide.cUF == 35 || nfe.Ide.cUF == 41 || nfe.Ide.cUF == 50;
        std::string entrada = "chNFe=" + chave->texto() + "&nVersao=100&tpAmb=" + tpAmb;
        const std::string consumidor =
            nfe.Dest.CNPJCPF.empty() ? nfe.Dest.idEstrangeiro : limparCnpjCpf(nfe.Dest.CNPJCPF);
        if (!consumidor.empty()) entrada += "&cDest=" + consumidor;
        entrada += "&dhEmi=" + hexadecimal(dataHoraComFuso(nfe.Ide.dhEmi), minusculas) + "&vNF=" + vNF +
                   "&vICMS=" + nfe.Total.ICMSTot.vICMS.toFixedString(2) + "&digVal=" + hexadecimal(digest, minusculas) +
                   "&cIdToken=";
        std::string id6 = idCSC;
        if (id6.size() < 6) id6.insert(0, 6 - id6.size(), '0');
        const std::string hash = hexadecimalDosBytes(sha1(entrada + id6 + std::string(base::trim(p.csc))));
        return url + (url.find('?') == std::string::npos ? "?" : "&") + entrada + id6 + "&cHashQRCode=" + hash;
    }

    const std::string prefixo = url.find("?p=") == std::string::npos ? "?p=" : "";
    if (versao == 2) {
        std::string entrada = chave->texto() + "|2|" + tpAmb + "|";
        if (offline) {
            if (digest.empty()) return fail(std::string(textos::kQRCodeSemAssinatura));
            entrada += doisDigitos(dia) + "|" + vNF + "|" + hexadecimal(digest) + "|";
        }
        // The identifier is written as a plain number.
        std::string id = idCSC;
        while (id.size() > 1 && id[0] == '0')
            id.erase(0, 1);
        const std::string hash = hexadecimalDosBytes(sha1(entrada + id + std::string(base::trim(p.csc))));
        return url + prefixo + entrada + id + "|" + hash;
    }

    std::string texto = chave->texto() + "|3|" + tpAmb;
    if (!offline) return url + prefixo + texto;
    if (!certificado) return fail(std::string(textos::kQRCodeV3SemCertificado));
    std::string tipo;
    std::string id;
    const std::string doc = limparCnpjCpf(nfe.Dest.CNPJCPF);
    if (!doc.empty()) {
        const bool cpf = doc.size() <= 11 && doc.find_first_not_of("0123456789") == std::string::npos;
        tipo = cpf ? "2" : "1";
        id = cpf ? std::string(11 - doc.size(), '0') + doc
                 : std::string(doc.size() < 14 ? 14 - doc.size() : 0, '0') + doc;
    } else if (!nfe.Dest.idEstrangeiro.empty() || nfe.Dest.EnderDest.UF == "EX") {
        tipo = "3";
    }
    texto += "|" + doisDigitos(dia) + "|" + vNF + "|" + tipo + "|" + id;
    const auto assinatura = certificado->assinarSha1(texto);
    if (!assinatura) return fail(std::string(textos::kFalhaAssinatura) + assinatura.error());
    return url + prefixo + texto + "|" + base::encodeBase64(*assinatura);
}

} // namespace quillet::nfe
