// Cancellation of the last sale through the MF-e.
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "config/Settings.h"
#include "engine/Workflows.h"
#include "mfe/Caminhos.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/ControleMfe.h"
#include "mfe/EsperaNaTela.h"
#include "mfe/LinhasCrLf.h"
#include "mfe/MfeTexts.h"
#include "mfe/Requisicao.h"
#include "sale/SaleTables.h"

#include <stdexcept>

namespace quillet::mfe {

std::string CfeWorkflows::montarCancelamentoVenda(engine::WorkflowContext& ctx, OperacaoCfe& op,
                                                  const base::ChaveAcesso& chave) {
    op.cfe.loadFromFile(caminhoAutorizado(ctx.home(), chave));
    cfe::cfe2CFeCanc(op.cfe, op.canc);
    return op.canc.gerarXML(true);
}

bool CfeWorkflows::cancelarVenda(engine::WorkflowContext& ctx, OperacaoCfe& op) {
    const auto& s = ctx.settings();
    const std::string ativacao = s.text(config::Key::CodigoAtivacao);
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const auto chave = base::ChaveAcesso::de(venda.chave);
    if (!chave) {
        op.falha = texts::chaveInvalidaNaVenda(venda.chave);
        return false;
    }
    const int identificador = venda.venda;
    const std::string dados = montarCancelamentoVenda(ctx, op, *chave); // fails before anything is written
    const int sessao = getNumeroSessao(s.iniPath(), ctx.clock(), sessoesPendentes(ctx));

    JanelaDeEspera janela(ctx.ui());
    integrador::Integrador integrador = integradorDe(ctx, janela, m_tempos);
    Requisicao r;
    r.identificador = identificador;
    r.componente = Componente::MFe;
    r.metodo = "CancelarUltimaVenda";
    r.parametros = {{"numeroSessao", std::to_string(sessao), "int"},
                    {"codigoDeAtivacao", ativacao, "string"},
                    {"chave", chave->texto(), "string"},
                    {"dadosCancelamento", dados, "string", true}};
    integrador.gravar("CancelaVenda" + chave->texto() + ".xml", textoRequisicao(r), false);
    setControleMfe(s.iniPath(), sessao, identificador, "C", ctx.clock());

    // Only the answer to this session: one of an earlier cancellation of the same sale is not it.
    const auto retorno = esperar(ctx, integrador, identificador, integrador::Modo::C, {sessao});
    if (retorno.retornoTratado.empty()) {
        op.falha = !retorno.ilegivel.empty() ? texts::retornoIlegivel(retorno.ilegivel)
                   : retorno.semResposta     ? std::string(texts::VerifiqueIntegrador)
                                             : texts::cancelamentoNaoAceito(0, "");
        return false;
    }
    op.resposta.setRetornoStr(retorno.retornoTratado);
    try {
        decodificaRetorno7000(op.resposta, op.canc);
    } catch (const std::exception& e) {
        op.falha = texts::retornoIlegivel(e.what());
        return false;
    }
    ctx.clock().sleepFor(m_tempos.pausa);
    if (op.resposta.codigoDeRetorno != 7000 && op.resposta.codigoDeRetorno != 6000) {
        op.recusado = true;
        op.falha = !retorno.erro.empty()
                       ? retorno.erro
                       : texts::cancelamentoNaoAceito(op.resposta.codigoDeRetorno, retorno.retornoTratado);
        return false;
    }

    // The cancellation names the coupon it cancels: stored only under that coupon's own key.
    const std::string& chCanc = op.canc.infCFe.chCanc;
    const auto cancelado = chCanc.starts_with("CFe") ? base::ChaveAcesso::de(chCanc.substr(3)) : std::nullopt;
    if (!cancelado) throw std::runtime_error("Chave do cancelamento inválida: '" + chCanc + "'");
    op.xml = comLinhasCrLf(op.canc.asXMLString());
    if (auto w = base::writeFileAtomically(caminhoCancelado(ctx.home(), *cancelado), op.xml); !w) {
        throw std::runtime_error(w.error());
    }
    return true;
}

} // namespace quillet::mfe
