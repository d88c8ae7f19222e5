#include "base/TextHelpers.h"
#include "print/Danfce.h"
#include "print/DanfcePartes.h"
#include "print/Formatos.h"

#include <algorithm>
#include <cstdio>

namespace quillet::print {

using namespace danfce;

namespace {

constexpr FontStyle kTexto = px(9);
constexpr FontStyle kTextoNegrito = px(9, true);
constexpr FontStyle kPequenoNegrito = px(8, true);

TextBlock texto(std::string t, FontStyle f, Align a = Align::Center) {
    return TextBlock{std::move(t), f, a};
}

// The receipt's rules: 2 pixels thick, each in an 8-pixel strip.
RuleBlock regua() {
    return RuleBlock{false, 2, 8};
}

std::string digitos(int n, int largura) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*d", largura, n);
    return buf;
}

} // namespace

Receipt danfceCancelamento(const nfe::TNFe& n, const DanfceConfig& c) {
    Receipt r = novoDanfce(c, titulo(n, c, true));
    auto add = [&r](auto bloco) { r.blocks.emplace_back(std::move(bloco)); };
    const nfe::TEmit& e = n.Emit;

    add(texto(std::string(base::trim(e.xFant)), px(15, true)));
    add(texto(std::string(base::trim(e.xNome)), kTexto));
    std::string id = "CNPJ:" + e.CNPJCPF;
    if (!base::trim(e.IE).empty()) id += " IE:" + e.IE;
    if (!base::trim(e.IM).empty()) id += " IM:" + e.IM;
    add(texto(id, kTexto));
    add(texto(enderecoEmitente(e), kTexto));
    add(regua());

    add(texto("DANFE NFC-e - Documento Auxiliar\nda Nota Fiscal Eletrônica para Consumidor Final\nDOCUMENTO CANCELADO",
              px(11, true)));
    if (!base::trim(n.InfAdic.infCpl).empty()) {
        add(regua());
        add(texto("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE", kPequenoNegrito));
        std::string inf(base::trim(n.InfAdic.infCpl));
        std::replace(inf.begin(), inf.end(), ';', '\n');
        add(texto(inf, kTexto));
    }

    add(regua());
    add(texto("CONSUMIDOR", kTextoNegrito));
    std::string consumidor = identificacaoConsumidor(n.Dest, "ID Estrangeiro: ");
    if (consumidorIdentificado(n.Dest)) consumidor += " " + std::string(base::trim(n.Dest.xNome));
    add(texto(consumidor, kTexto));
    add(texto(enderecoConsumidor(n.Dest), kTexto));

    add(regua());
    std::string ambiente;
    if (n.Ide.tpAmb == 2)
        ambiente = std::string(kHomologacao) + " - " + std::string(kSemValorFiscal);
    else if (n.Ide.tpEmis != 1)
        ambiente = std::string(kContingencia);
    if (!ambiente.empty()) add(texto(ambiente, kPequenoNegrito));
    add(texto("Número " + digitos(n.Ide.nNF, 9) + " - Série " + digitos(n.Ide.serie, 3), kTexto));
    add(texto("Emissão " + formatarDataHoraNFe(n.Ide.dhEmi) + " - Via " +
                  (c.viaConsumidor ? "Consumidor" : "Estabelecimento"),
              kTexto));
    add(regua());
    TextBlock url = texto("Consulte pela Chave de Acesso em " + urlConsulta(n, c), kTexto);
    url.shrinkToFit = true;
    url.minPoints = 5;
    add(std::move(url));
    add(texto("CHAVE DE ACESSO", kTexto));
    if (n.procNFe.cStat == 0) {
        TextBlock b = texto(std::string(kNaoEnviada), kTextoNegrito);
        b.color = kVermelho;
        add(std::move(b));
    } else {
        TextBlock b = texto(formatarChave(chave(n)), kTexto);
        b.shrinkToFit = true; // one line, also on a 58 mm roll
        b.minPoints = 5;
        add(std::move(b));
    }
    if (c.nfeCancelada) add(texto(std::string(kCancelada), kTexto));
    if (!base::trim(n.procNFe.xMsg).empty()) add(texto(std::string(base::trim(n.procNFe.xMsg)), kTexto));

    add(regua());
    add(texto("Consulta via leitor de QR Code", kTexto));
    QrBlock qr;
    qr.text = textoQrCode(n, c);
    qr.bom = false;
    qr.size = 137;
    add(std::move(qr));
    std::string protocolo = "Protocolo de Autorização: " + std::string(base::trim(n.procNFe.nProt));
    if (!n.procNFe.dhRecbto.isZero()) protocolo += " " + formatarDataHoraNFe(n.procNFe.dhRecbto);
    add(texto(protocolo, kPequenoNegrito));
    TextBlock sistema = texto(c.sistema, px(8, true, true), Align::Right);
    sistema.padRight = 20; // the eight blanks after the credit
    add(std::move(sistema));
    if (c.espacoFinal > 0) add(GapBlock{static_cast<double>(c.espacoFinal)});
    return r;
}

} // namespace quillet::print
