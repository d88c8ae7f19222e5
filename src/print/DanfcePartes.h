#pragma once

#include "nfe/NFeModelo.h"
#include "print/DanfceConfig.h"
#include "print/Receipt.h"

#include <string>
#include <string_view>

// The pieces the DANFCe's sale and cancellation receipts share: fonts, the issuer's and the
// consumer's lines, the payment descriptions, the QR code and consultation address, the title,
// and the two text-fitting rules of the receipt (spacing by separators, fitting a description).
namespace quillet::print::danfce {

// A font given, as the receipt's layout gives it, by its height in report pixels.
[[nodiscard]] constexpr FontStyle px(double pixels, bool bold = false, bool italic = false) {
    return FontStyle{pontosDePixels(pixels), bold, false, italic};
}

inline constexpr std::string_view kHomologacao = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO";
inline constexpr std::string_view kSemValorFiscal = "SEM VALOR FISCAL";
inline constexpr std::string_view kContingencia = "EMITIDA EM CONTINGÊNCIA";
inline constexpr std::string_view kPendente = "Pendente de Autorização";
inline constexpr std::string_view kNaoEnviada = "NFC-E NÃO ENVIADA PARA SEFAZ";
inline constexpr std::string_view kCancelada = "NFC-e CANCELADA";
inline constexpr std::string_view kNaoIdentificado = "CONSUMIDOR NÃO IDENTIFICADO";
inline constexpr unsigned kVermelho = 0xFF0000;

// A new roll for the configuration's paper, titled `titulo`. Throws std::runtime_error when the
// roll is too narrow to hold a receipt.
[[nodiscard]] Receipt novoDanfce(const DanfceConfig& config, std::string titulo);
// NomeDocumento, or the key's characters + "-cancelado" (cancellation) + "-nfe.xml".
[[nodiscard]] std::string titulo(const nfe::TNFe& nfe, const DanfceConfig& config, bool cancelamento);
// The key of the document: infNFe.Id without "NFe".
[[nodiscard]] std::string chave(const nfe::TNFe& nfe);

// xLgr, nro, xCpl, xBairro, xMun, UF, CEP, Fone and I.E. of the issuer, each when present.
[[nodiscard]] std::string enderecoEmitente(const nfe::TEmit& emit);
// The consumer's street, number, complement, district and town joined by one blank each.
[[nodiscard]] std::string enderecoConsumidor(const nfe::TDest& dest);
// True when the consumer has a foreign id or a CPF/CNPJ.
[[nodiscard]] bool consumidorIdentificado(const nfe::TDest& dest);
// "CONSUMIDOR CPF: 123.456.789-09" (or CNPJ, or "CONSUMIDOR <estrangeiro>" + the foreign id);
// "CONSUMIDOR NÃO IDENTIFICADO" without either.
[[nodiscard]] std::string identificacaoConsumidor(const nfe::TDest& dest, std::string_view estrangeiro);

// The text of one payment line by the configuration's choice of kind, brand and authorization.
[[nodiscard]] std::string descricaoPagamento(const nfe::TDetPag& pag, const DanfceConfig& config);
// The name of a payment kind (tPag), xPag for a kind the table does not know.
[[nodiscard]] std::string descricaoTipoPagamento(std::string_view tPag, std::string_view xPag);

// What the QR code says: infNFeSupl/qrCode, or one made with the configuration's parameters.
// Throws std::runtime_error (Portuguese) when neither gives one.
[[nodiscard]] std::string textoQrCode(const nfe::TNFe& nfe, const DanfceConfig& config);
// infNFeSupl/urlChave, or the state's consultation address the configuration was given (from
// the service table); empty when neither is known.
[[nodiscard]] std::string urlConsulta(const nfe::TNFe& nfe, const DanfceConfig& config);

// True when the document was issued in contingency and is still without a protocol number.
[[nodiscard]] bool pendenteContingencia(const nfe::TNFe& nfe);

// `texto` with its "|" separators widened into blanks so that it is as wide as fits `largura`
// in `fonte` (never shorter than the text itself): the extra blanks are shared evenly, the last
// separators taking one more each when they do not divide.
[[nodiscard]] std::string espacar(std::string_view texto, double largura, const FontStyle& fonte,
                                  const TextMeasure& medida);
// `linha` with its "[DesProd]" marker replaced by the description cut or blank-filled to the
// fewest characters (10 at least) that make the line at least `largura` − 40 pixels wide.
[[nodiscard]] std::string ajustarDescricao(std::string_view linha, std::string_view descricao, double largura,
                                           const FontStyle& fonte, const TextMeasure& medida);

} // namespace quillet::print::danfce
