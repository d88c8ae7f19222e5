/*
 * Appends the blocks that the sale and cancellation extratos have in common, and formats the texts
 * they share. novoExtrato comes first, since it creates the Receipt with its paper, margins and
 * title; the other routines add to the end of its block list. imprimeQRCodeLateral runs through
 * several of them: it decides whether serial, date, consumer and app message are blocks of their
 * own or travel inside the QR block's side panel.
 */
#include "print/ExtratoPartes.h"

#include "base/TextHelpers.h"
#include "print/Formatos.h"

#include <stdexcept>
#include <utility>

namespace quillet::print::partes {

namespace {

// Parts joined by their separators, each only when its value is there; a separator never
// starts the text, so a missing street does not leave ", 73" behind.
std::string juntar(std::initializer_list<std::pair<std::string_view, std::string_view>> partes) {
    // Testing out rather than the position in the list is what drops a leading separator: an empty
    // street, "73" and "Sala 2" give "73 - Sala 2".
    std::string out;
    for (const auto& [separador, valor] : partes) {
        const std::string_view v = base::trim(valor);
        if (v.empty()) continue;
        if (!out.empty()) out += separador;
        out += v;
    }
    return out;
}

TextBlock texto(std::string t, FontStyle f, Align a = Align::Left) {
    return TextBlock{std::move(t), f, a, false};
}

} // namespace

// The width check needs the margins already set, as it looks at the text width between them and
// not at the paper width.
Receipt novoExtrato(const ExtratoConfig& config, std::string_view prefixo, std::string_view chave) {
    Receipt r;
    r.widthMm = config.larguraPapelMm();
    r.marginTopMm = config.margemSuperior;
    r.marginBottomMm = config.margemInferior;
    r.marginLeftMm = config.margemEsquerda;
    r.marginRightMm = config.margemDireita;
    // Below about 40 mm of text nothing of the layout fits, and a zero or negative width is a
    // setting typed wrong: say so instead of producing an empty page.
    if (r.contentWidth() < 150) {
        throw std::runtime_error("Largura da bobina inválida para o extrato: " + std::to_string(config.larguraBobina) +
                                 " pixels");
    }
    // The title keeps the key's groups but has no blanks: a key grouped as "3515 0708 ..." gives
    // "CFe-3515_0708_...".
    std::string grupos = formatarChave(chave);
    for (char& c : grupos) {
        if (c == ' ') c = '_';
    }
    r.title = std::string(prefixo) + "-" + grupos;
    return r;
}

// Only the logo's path depends on logoVisible; size and placement are copied either way. Trade
// name, company name and address are left out when blank, while the CNPJ line is added in every
// case.
void cabecalho(Receipt& r, const cfe::TEmit& emit, const ExtratoConfig& config) {
    HeaderBlock h;
    if (config.logoVisible) h.logo = config.logo;
    h.logoWidth = config.logoWidth;
    h.logoHeight = config.logoHeigth;
    h.stretch = config.logoStretch;
    h.center = config.logoCenter;
    h.lateral = config.imprimeLogoLateral;
    const auto& e = emit.EnderEmit;
    if (!base::trim(emit.xFant).empty())
        h.lines.push_back(texto(std::string(base::trim(emit.xFant)), kFantasia, Align::Center));
    if (!base::trim(emit.xNome).empty())
        h.lines.push_back(texto(std::string(base::trim(emit.xNome)), kNormal, Align::Center));
    const std::string rua = juntar({{"", e.xLgr}, {", ", e.nro}, {" - ", e.xCpl}});
    // A zero CEP counts as missing and becomes an empty text, which juntar skips together with its
    // hyphen.
    const std::string cep = e.CEP != 0 ? formatarCep(e.CEP) : std::string();
    const std::string bairro = juntar({{"", e.xBairro}, {" - ", e.xMun}, {" - ", cep}});
    // Street and district lines are joined by a line break, so when one is missing the other
    // stands alone without an empty line.
    const std::string endereco = juntar({{"\n", rua}, {"\n", bairro}});
    if (!endereco.empty()) h.lines.push_back(texto(endereco, kNormal, Align::Center));
    std::string id = "CNPJ:" + emit.CNPJ;
    if (!base::trim(emit.IE).empty()) id += " IE:" + emit.IE;
    if (!base::trim(emit.IM).empty()) id += " IM:" + emit.IM;
    // The registration line asks to be shrunk to fit, as three numbers together can be wider than
    // the roll.
    h.lines.push_back(TextBlock{id, kNormal, Align::Center, true});
    r.blocks.emplace_back(std::move(h));
}

void linhaNumero(Receipt& r, std::string_view numero) {
    r.blocks.emplace_back(GapBlock{3});
    r.blocks.emplace_back(TextBlock{"EXTRATO N° " + std::string(numero) + " do CUPOM FISCAL ELETRÔNICO - SAT", kTitulo,
                                    Align::Center, true});
}

void blocoTeste(Receipt& r) {
    r.blocks.emplace_back(GapBlock{2});
    r.blocks.emplace_back(texto("= T E S T E =", FontStyle{9, true, false}, Align::Center));
    for (int i = 0; i < 3; ++i)
        r.blocks.emplace_back(texto(std::string(45, '>'), kNormal, Align::Center));
}

// Adds nothing when the side panel is on. Otherwise a blank document leaves the block out, unless
// imprimeCPFNaoInformado asks for the unidentified-consumer text in its place.
void blocoConsumidor(Receipt& r, const cfe::TDest& dest, const ExtratoConfig& config, bool comNome) {
    const std::string_view doc = base::trim(dest.CNPJCPF);
    if (config.imprimeQRCodeLateral || (doc.empty() && !config.imprimeCPFNaoInformado)) return;
    r.blocks.emplace_back(RuleBlock{});
    r.blocks.emplace_back(
        texto("CPF/CNPJ Consumidor: " + (doc.empty() ? std::string(kNaoIdentificado) : formatarCpfCnpj(doc)), kNormal));
    if (comNome && !base::trim(dest.xNome).empty()) {
        r.blocks.emplace_back(texto("Razão Social/Nome: " + std::string(base::trim(dest.xNome)), kNormal));
    }
    r.blocks.emplace_back(RuleBlock{});
}

// Document "D" with name "N" gives the formatted D, then " - N"; a name without a document stands
// alone. With neither, the result is empty unless the unidentified text is switched on.
std::string textoConsumidor(const cfe::TDest& dest, const ExtratoConfig& config) {
    const std::string nome(base::trim(dest.xNome));
    const std::string_view doc = base::trim(dest.CNPJCPF);
    if (!doc.empty()) return formatarCpfCnpj(doc) + (nome.empty() ? "" : " - " + nome);
    if (!nome.empty()) return nome;
    return config.imprimeCPFNaoInformado ? std::string(kNaoIdentificado) : std::string();
}

// The four bars are written whatever the values: without a consumer document the total is followed
// by "||" and the signature, so the signature stays the fifth field. The total has two decimals.
std::string textoQrCode(std::string_view chave, base::DateTime emissao, base::Money total, std::string_view documento,
                        std::string_view assinatura) {
    return std::string(chave) + "|" + dataHoraCompacta(emissao) + "|" + total.toFixedString(2) + "|" +
           std::string(base::trim(documento)) + "|" + std::string(assinatura);
}

// Everything specific to one document comes in through doc, so the cancellation extrato can call
// this twice on the same receipt.
void rodapeDocumento(Receipt& r, const Identificacao& doc, const ExtratoConfig& config) {
    const std::string serie = formatarSerieSat(doc.serieSat);
    const std::string data = formatarDataHora(doc.emissao);
    if (!config.imprimeQRCodeLateral) {
        r.blocks.emplace_back(PairBlock{"SAT N°: ", serie, kNormal, kNegrito, Align::Center});
        r.blocks.emplace_back(texto(data, kNormal, Align::Center));
    }
    r.blocks.emplace_back(GapBlock{2});
    r.blocks.emplace_back(texto(formatarChave(doc.chave), kPequena, Align::Center));
    // Only a key of 44 digits makes the two set C barcodes; a damaged key still prints as text.
    if (base::isChaveAcesso(doc.chave)) {
        // Halves of 22 digits each: the count is even, so code128 can pack the digits in pairs
        // with set C, and each symbol needs about half the width of the whole key.
        r.blocks.emplace_back(BarcodeBlock{doc.chave.substr(0, 22), 28});
        r.blocks.emplace_back(GapBlock{3});
        r.blocks.emplace_back(BarcodeBlock{doc.chave.substr(22), 28});
    }
    if (!config.imprimeQRCode) return;
    r.blocks.emplace_back(GapBlock{4});
    QrBlock qr;
    qr.text = doc.qrTexto;
    qr.lateral = config.imprimeQRCodeLateral;
    // The panel's texts are put into the QR block itself, above and below, because they stand
    // beside the code and not under it. Without the panel the code is a block alone.
    if (qr.lateral) {
        if (!doc.consumidor.empty()) {
            qr.top.emplace_back(texto("Consumidor", kNegrito));
            qr.top.emplace_back(texto(doc.consumidor, kNormal));
        }
        qr.top.emplace_back(PairBlock{"N° Série SAT ", serie, kNegrito, kNormal, Align::Left});
        qr.top.emplace_back(texto(data, kNormal));
        if (doc.mensagemApp) qr.bottom.emplace_back(texto(config.msgAppQRCode, kMinima));
        if (doc.notaTributos) qr.bottom.emplace_back(texto(std::string(kNotaTributosItens), kMinima));
    }
    r.blocks.emplace_back(std::move(qr));
}

// Call it once, after the last rodapeDocumento, because it ends the paper. The app message appears
// here just when the QR panel is off; blank footer lines and a final space of zero or less add
// nothing.
void rodapeFinal(Receipt& r, const ExtratoConfig& config) {
    r.blocks.emplace_back(RuleBlock{});
    if (!config.imprimeQRCodeLateral && !config.msgAppQRCode.empty()) {
        r.blocks.emplace_back(texto(config.msgAppQRCode, kPequena, Align::Center));
    }
    if (!base::trim(config.sistema).empty()) r.blocks.emplace_back(texto(config.sistema, kMonoPequena, Align::Center));
    if (!base::trim(config.site).empty()) r.blocks.emplace_back(texto(config.site, kMonoPequena, Align::Center));
    if (config.espacoFinal > 0) r.blocks.emplace_back(GapBlock{static_cast<double>(config.espacoFinal)});
    // True selects the dotted form of the rule, the one that closes the receipt.
    r.blocks.emplace_back(RuleBlock{true});
}

} // namespace quillet::print::partes
