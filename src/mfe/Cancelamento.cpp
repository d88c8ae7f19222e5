// Cancellation of the last sale through the MF-e, and the printing of its extrato.
#include "base/AtomicFile.h"
#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "engine/Documentos.h"
#include "engine/ExtratoPrinter.h"
#include "engine/UiPort.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/ControleMfe.h"
#include "mfe/LinhasCrLf.h"
#include "mfe/Requisicao.h"
#include "sale/SaleTables.h"

#include <stdexcept>
#include <thread>

namespace quillet::mfe {

// Works through the members: m_cfe is loaded from the authorized folder and m_canc is derived from
// it. Both stay filled afterwards, and cancelarVenda goes on using m_canc for the answer.
std::string CfeWorkflows::montarCancelamentoVenda(engine::WorkflowContext& ctx, const std::string& chave) {
    m_cfe.loadFromFile(engine::caminhoAutorizado(ctx.home(), chave));
    cfe::cfe2CFeCanc(m_cfe, m_canc);
    return m_canc.gerarXML(true);
}

// Has three endings: true once the cancellation is accepted and saved, false when the MF-e answers
// with another code, and an exception for a bad key, an unreadable coupon or a failed save. An
// exception therefore does not prove that the sale is still valid at the MF-e.
bool CfeWorkflows::cancelarVenda(engine::WorkflowContext& ctx) {
    const auto& s = ctx.settings();
    const std::string ativacao = s.text(config::Key::CodigoAtivacao);
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const std::string chave = venda.chave;
    const int identificador = venda.venda;
    // Checked first, because the key goes into a file path, the request's name and its parameters.
    if (!base::isChaveAcesso(chave)) throw std::runtime_error("Chave de acesso inválida: '" + chave + "'");
    const int sessao = getNumeroSessao(s.iniPath());

    Integrador integrador(ctx, m_tempos);
    Requisicao r;
    r.identificador = identificador;
    r.componente = Componente::MFe;
    r.metodo = "CancelarUltimaVenda";
    const std::string dados = montarCancelamentoVenda(ctx, chave); // fails before anything is written
    r.parametros = {{"numeroSessao", std::to_string(sessao), "int"},
                    {"codigoDeAtivacao", ativacao, "string"},
                    {"chave", chave, "string"},
                    {"dadosCancelamento", dados, "string", true}};
    integrador.gravar("CancelaVenda" + chave + ".xml", textoRequisicao(r), false);
    setControleMfe(s.iniPath(), sessao, identificador, "C");

    // The search uses the same identificador the request was written with, which ties the answer
    // to this sale.
    const auto retorno = integrador.buscaRetornoMFESat(identificador, Modo::C);
    m_resposta.setRetornoStr(retorno.retornoTratado);
    decodificaRetorno7000(m_resposta, m_canc);
    std::this_thread::sleep_for(m_tempos.pausa);
    // Any other code returns before a file is written, so the cancelled folder holds only accepted
    // cancellations from here.
    if (m_resposta.codigoDeRetorno != 7000 && m_resposta.codigoDeRetorno != 6000) return false;

    const auto arquivo = engine::caminhoCancelado(ctx.home(), m_canc.infCFe.chCanc);
    if (auto w = base::writeFileAtomically(arquivo, comLinhasCrLf(m_canc.asXMLString())); !w) {
        throw std::runtime_error(w.error());
    }
    return true;
}

// Needs both files on disk, the coupon and its cancellation, and overwrites m_cfe and m_canc with
// them. Unlike the engine's own coupon printing, errors here reach the caller.
void CfeWorkflows::imprimirCFeCancelados(engine::WorkflowContext& ctx, const std::string& chave) {
    auto& ui = ctx.ui();
    ui.showMainWindow();
    m_cfe.loadFromFile(engine::caminhoAutorizado(ctx.home(), chave));
    // The cancelled file's name takes the "CFe" prefix in front of the key, while the authorized
    // lookup above gets the bare key.
    m_canc.loadFromFile(engine::caminhoCancelado(ctx.home(), "CFe" + chave));
    ui.showStatus("Imprimindo Cancelamento do Cupom...");
    const engine::StatusShown status(ui, "Imprimindo Cancelamento do Cupom...");
    auto* printer = ctx.extratoPrinter();
    if (!printer) throw std::runtime_error("impressão do extrato não disponível nesta versão do Quillet");
    printer->imprimirCFeCancExtrato(m_cfe, m_canc, engine::extratoSetupFrom(ctx.settings()));
}

} // namespace quillet::mfe
