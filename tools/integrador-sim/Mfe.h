#pragma once

#include "Requisicao.h"

#include "base/DateTime.h"
#include "base/Fixed4.h"

#include <map>
#include <random>
#include <string>

namespace quillet::sim {

// The issuer the simulated MF-e is activated for. A fictitious grocery in São Paulo; the CNPJ
// has valid check digits.
struct EmitenteSim {
    std::string cnpj = "53124786000115";
    std::string ie = "123456785004";
    std::string xNome = "MERCEARIA QUILLET DEMONSTRACAO LTDA";
    std::string xFant = "MERCEARIA QUILLET";
    std::string xLgr = "RUA DAS AMOSTRAS";
    std::string nro = "100";
    std::string xCpl;
    std::string xBairro = "CENTRO";
    std::string xMun = "SAO PAULO";
    int cep = 1001000;
};

struct MfeConfig {
    int cUF = 35;              // state of the device (35: São Paulo)
    int nserieSAT = 900004019; // serial number of the device
    int primeiroNCFe = 1;      // number of the first document issued
    bool producao = false;     // tpAmb of the coupons: homologation unless set
    EmitenteSim emitente;
};

// What the simulated MF-e answered: the `retorno` line and, on success, the document it issued.
struct RetornoMfe {
    std::string linha;
    std::string chave; // 44 digits of the document issued; empty on a refusal
    int nCFe = 0;
    std::string resumo; // one line for the log
};

// The MF-e behind the Integrador: authorizes sales and cancellations.
//
// EnviarDadosVenda reads the sale data with the project's CF-e reader and fills what the device
// fills: cUF, cNF (random), modelo 59, nserieSAT, nCFe (counting up), emission date and time,
// the access key with its check digit, the issuer's name and address, item values (vProd, shares
// of the subtotal discount and surcharge, vItem, ICMS, PIS and COFINS amounts from the rates
// given), the totals, the change, a QR signature and a signature block (random Base64: nothing
// is really signed). The issuer's CNPJ and IE are the sale's when it carries them, otherwise the
// configured ones; the tax regime follows the items (CSOSN: Simples Nacional; CST: regime normal).
// The answer is "sessão|06000|0000|Emitido com sucesso|0000|Autorizado|<Base64 of the CF-e>|
// <yyyymmddhhmmss>|CFe<chave>|<vCFe>|<CPF/CNPJ>|<assinaturaQRCODE>".
//
// CancelarUltimaVenda takes the key from chCanc of dadosCancelamento (or from `chave`), and
// answers "sessão|07000|0000|Cupom cancelado com sucesso|..." with an authorized CFeCanc that has
// its own key and number. A coupon this device issued lends its dates, issuer, consumer and
// total; any other well-formed key is cancelled too, with the configured issuer and a zero total.
//
// Content the device would refuse gets 06010 or 07007 lines with the reason in the last field.
// Not thread-safe: one caller at a time.
class MfeSimulado {
public:
    explicit MfeSimulado(MfeConfig config);

    [[nodiscard]] RetornoMfe enviarDadosVenda(const Requisicao& requisicao, base::DateTime agora);
    [[nodiscard]] RetornoMfe cancelarUltimaVenda(const Requisicao& requisicao, base::DateTime agora);

    // Keeps the answer line of a sale or cancellation request by its session, as the device does.
    void lembrarSessao(const Requisicao& requisicao, const std::string& linha);
    // ConsultarNumeroSessao: the answer line the session cNumeroDeSessao was given, or
    // "sessão|11003|0000|Sessão não existe|0000|" when the device never saw it.
    [[nodiscard]] RetornoMfe consultarNumeroSessao(const Requisicao& requisicao) const;

    // A refusal line: "sessão|codigo|0000|mensagem|0000|motivo", the session zero-filled to 6.
    [[nodiscard]] static std::string linhaRecusa(const Requisicao& requisicao, std::string_view codigo,
                                                 std::string_view mensagem, std::string_view motivo = {});

private:
    struct CupomEmitido {
        std::string versao, dEmi, hEmi;
        std::string cnpjEmitente, ieEmitente, imEmitente;
        std::string destinatario;
        base::Money vCFe;
        bool cancelado = false;
    };

    int proximoNumero() { return m_proximoNCFe++; }
    int cNFAleatorio();
    std::string base64Aleatorio(std::size_t bytes);

    MfeConfig m_config;
    int m_proximoNCFe;
    std::mt19937 m_aleatorio;
    std::map<std::string, CupomEmitido> m_cupons; // by key
    std::map<int, std::string> m_sessoes;         // answer lines by session number
};

} // namespace quillet::sim
