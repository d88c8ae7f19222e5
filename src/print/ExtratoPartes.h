#pragma once

#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "print/ExtratoConfig.h"
#include "print/Receipt.h"

#include <string>
#include <string_view>

// The pieces the sale and cancellation extratos share: fonts, the heading, the test block, the
// consumer, the key with its barcodes and QR code, and the closing lines.
namespace quillet::print::partes {

// The reference layout's sizes: Arial 7 to 10 points, totals 10 points bold.
inline constexpr FontStyle kNormal{7, false, false};
inline constexpr FontStyle kNegrito{7, true, false};
inline constexpr FontStyle kPequena{6, false, false};
inline constexpr FontStyle kPequenaNegrito{6, true, false};
inline constexpr FontStyle kMinima{5, false, false};
inline constexpr FontStyle kFantasia{10, true, false};
inline constexpr FontStyle kTitulo{8, true, false};
inline constexpr FontStyle kTotal{10, true, false};
inline constexpr FontStyle kMono{7, true, true};
inline constexpr FontStyle kMonoPequena{6, false, true};

inline constexpr std::string_view kNaoIdentificado = "CONSUMIDOR NÃO IDENTIFICADO";
inline constexpr std::string_view kNotaTributosItens = "* Valor Aproximado dos Tributos dos Itens";

// The paper of `config` and the report title: `prefixo` ("CFe", "CFeCan"), "-", the grouped key
// with its blanks turned into "_". Throws std::runtime_error when the roll is too narrow to
// hold a receipt.
[[nodiscard]] Receipt novoExtrato(const ExtratoConfig& config, std::string_view prefixo, std::string_view chave);

// The issuer's heading with the logo rules.
void cabecalho(Receipt& r, const cfe::TEmit& emit, const ExtratoConfig& config);
// "EXTRATO N° <numero> do CUPOM FISCAL ELETRÔNICO - SAT", shrunk to fit.
void linhaNumero(Receipt& r, std::string_view numero);
// "= T E S T E =" and three lines of 45 ">".
void blocoTeste(Receipt& r);
// The consumer between rules, when the QR panel does not carry it and there is something to say.
void blocoConsumidor(Receipt& r, const cfe::TDest& dest, const ExtratoConfig& config, bool comNome);

// The consumer text of the QR panel: name, or the formatted document and " - " name; empty
// hides the consumer box.
[[nodiscard]] std::string textoConsumidor(const cfe::TDest& dest, const ExtratoConfig& config);
// key|yyyymmddhhnnss|total|CPF or CNPJ|signature: what the QR code carries.
[[nodiscard]] std::string textoQrCode(std::string_view chave, base::DateTime emissao, base::Money total,
                                      std::string_view documento, std::string_view assinatura);

// What identifies one authorized document in the footer.
struct Identificacao {
    std::string chave;
    int serieSat = 0;
    base::DateTime emissao;
    std::string qrTexto;
    std::string consumidor;    // empty: no consumer box beside the QR code
    bool mensagemApp = false;  // MsgAppQRCode at the bottom of the panel
    bool notaTributos = false; // the asterisk note at the bottom of the panel
};

// "SAT N°:" with the serial and the date (when the panel does not carry them), the grouped key,
// the two key barcodes, and the QR code with its side panel.
void rodapeDocumento(Receipt& r, const Identificacao& doc, const ExtratoConfig& config);
// A rule, the app message when not beside the QR code, Sistema and Site, the final space and the
// dotted line.
void rodapeFinal(Receipt& r, const ExtratoConfig& config);

} // namespace quillet::print::partes
