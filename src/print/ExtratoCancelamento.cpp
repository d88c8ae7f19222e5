/*
 * Builds the cancellation receipt by appending blocks to one Receipt in printing order, so the
 * order of the calls is the order on paper. The heading and the consumer and total blocks come
 * from the sale, while the title and extrato number come from the cancellation. Two Identificacao
 * values then go through the same footer routine, the sale's first, and rodapeFinal closes the
 * paper once for both.
 */
#include "base/TextHelpers.h"
#include "print/Extrato.h"
#include "print/ExtratoPartes.h"
#include "print/Formatos.h"

namespace quillet::print {

using namespace partes;

Receipt extratoCancelamento(const cfe::TCFe& cfe, const cfe::TCFeCanc& canc, const ExtratoConfig& config) {
    Receipt r = novoExtrato(config, "CFeCan", canc.infCFe.ID);
    const bool homologacao = cfe.ide.tpAmb == xml::TTipoAmbiente::taHomologacao;
    cabecalho(r, cfe.Emit, config);
    // The cancellation's number prints as it is, without zero fill.
    linhaNumero(r, homologacao ? "000000" : std::to_string(canc.ide.nCFe));
    r.blocks.emplace_back(TextBlock{"CANCELAMENTO", kTitulo, Align::Center, false});
    if (homologacao) blocoTeste(r);

    r.blocks.emplace_back(GapBlock{4});
    r.blocks.emplace_back(TextBlock{"DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", kNegrito, Align::Center, false});
    // False leaves out the name line that the sale extrato prints under the document number.
    blocoConsumidor(r, cfe.Dest, config, false);
    r.blocks.emplace_back(RowBlock{"TOTAL R$   ", formatarValor(cfe.Total.vCFe), kNegrito, kNegrito});
    r.blocks.emplace_back(GapBlock{4});

    Identificacao venda;
    venda.chave = cfe.infCFe.ID;
    venda.serieSat = cfe.ide.nserieSAT;
    venda.emissao = cfe.ide.dhEmi();
    // The sale's code is built from the sale's own key, date, total and signature; the
    // cancellation's further down takes all of these from canc.
    venda.qrTexto =
        textoQrCode(cfe.infCFe.ID, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF, cfe.ide.assinaturaQRCODE);
    venda.consumidor = textoConsumidor(cfe.Dest, config);
    venda.mensagemApp = true;
    rodapeDocumento(r, venda, config);

    r.blocks.emplace_back(RuleBlock{});
    r.blocks.emplace_back(
        TextBlock{"DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", kPequenaNegrito, Align::Center, false});
    // consumidor, mensagemApp and notaTributos keep their defaults, so this second panel has the
    // serial and date but no consumer box and does not repeat the app message.
    Identificacao cancelamento;
    cancelamento.chave = canc.infCFe.ID;
    cancelamento.serieSat = canc.ide.nserieSAT;
    cancelamento.emissao = canc.ide.dhEmi();
    cancelamento.qrTexto =
        textoQrCode(canc.infCFe.ID, canc.ide.dhEmi(), canc.Total.vCFe, canc.Dest.CNPJCPF, canc.ide.assinaturaQRCODE);
    rodapeDocumento(r, cancelamento, config);
    rodapeFinal(r, config);
    return r;
}

} // namespace quillet::print
