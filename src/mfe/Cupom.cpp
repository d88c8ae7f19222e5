// The coupon workflows' CF-e half: issue, cancellation and reprint, each with its per-sale record
// under "Vendas" and the result line the ERP is to receive.
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"
#include "emissao/RegistroVenda.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"
#include "mfe/Caminhos.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/LinhasCrLf.h"
#include "mfe/MfeTexts.h"
#include "sale/SaleTables.h"

#include <algorithm>
#include <stdexcept>

namespace quillet::mfe {

namespace {

using emissao::CampoRegistro;
using emissao::RegistroVenda;
using emissao::TipoRegistro;
using engine::ResultLine;
using engine::WorkflowOutcome;

RegistroVenda lerRegistro(engine::WorkflowContext& ctx) {
    auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::CFe, ctx.tables().rxVenda->venda);
    if (!r) throw std::runtime_error(r.error());
    return std::move(*r);
}

void gravarRegistro(engine::WorkflowContext& ctx, const RegistroVenda& registro) {
    if (auto r = registro.gravar(ctx.home()); !r) throw std::runtime_error(r.error());
}

WorkflowOutcome::Kind tipoDaFalha(const OperacaoCfe& op) {
    return op.recusado ? WorkflowOutcome::Kind::Refused : WorkflowOutcome::Kind::Failed;
}

} // namespace

bool CfeWorkflows::registrado(engine::WorkflowContext& ctx) {
    const sale::SaleTables& t = ctx.tables();
    const int venda = t.rxVenda->venda;
    auto estado = RegistroVenda::estado(ctx.home(), TipoRegistro::CFe, venda);
    if (estado == emissao::EstadoRegistro::Pendente && t.tipoPedido != sale::TipoPedido::Valor::Emissao) {
        // A reprint or a cancellation needs to know whether there is a coupon at all.
        OperacaoCfe op;
        (void)resolverPendente(ctx, venda, op);
        estado = RegistroVenda::estado(ctx.home(), TipoRegistro::CFe, venda);
    }
    return estado == emissao::EstadoRegistro::Emitido || estado == emissao::EstadoRegistro::Cancelado;
}

WorkflowOutcome CfeWorkflows::gerar(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    auto falha = [&](const OperacaoCfe& op) {
        // Read after the flows: the card branch records the authorization on the sale.
        return WorkflowOutcome::failed(op.falha, ResultLine::failure(op.falha, venda.autorizacao), true,
                                       tipoDaFalha(op));
    };
    auto emitido = [&](const OperacaoCfe& op, const std::string& autorizacao) {
        return WorkflowOutcome::done({.numero = std::to_string(op.cfe.ide.nCFe),
                                      .chave = op.chave->texto(),
                                      .xml = op.xml,
                                      .autorizacao = autorizacao,
                                      .mensagem = "Emitido com Sucesso"});
    };
    // A request of this sale whose outcome is unknown comes first: its coupon may exist.
    if (RegistroVenda::estado(ctx.home(), TipoRegistro::CFe, venda.venda) == emissao::EstadoRegistro::Pendente) {
        const auto marca = RegistroVenda::carregar(ctx.home(), TipoRegistro::CFe, venda.venda);
        const std::string autorizacao = marca ? marca->ler(CampoRegistro::Autorizacao) : std::string();
        OperacaoCfe op;
        switch (resolverPendente(ctx, venda.venda, op)) {
        case Desfecho::Autorizado:
            m_aguardando.erase(venda.venda);
            if (marca) respostaFiscalRecuperada(ctx, *marca, op);
            m_impressao.imprimirCFe(ctx, op.cfe);
            return emitido(op, autorizacao);
        case Desfecho::Indefinido:
            m_aguardando.insert(venda.venda);
            return falha(op);
        case Desfecho::Recusado:
        case Desfecho::NuncaVisto:
            break; // issued anew below
        }
    }
    OperacaoCfe op;
    if (!fisco(ctx, op, std::to_string(venda.venda))) {
        // A request sent and not answered stays pending: its answer is looked for every cycle.
        if (RegistroVenda::estado(ctx.home(), TipoRegistro::CFe, venda.venda) == emissao::EstadoRegistro::Pendente)
            m_aguardando.insert(venda.venda);
        return falha(op);
    }
    m_aguardando.erase(venda.venda);
    return emitido(op, venda.autorizacao);
}

WorkflowOutcome CfeWorkflows::cancelar(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    auto falha = [&](const std::string& mensagem, WorkflowOutcome::Kind tipo = WorkflowOutcome::Kind::Failed) {
        return WorkflowOutcome::failed(mensagem, ResultLine::failure(mensagem, venda.autorizacao), false, tipo);
    };
    if (!registrado(ctx)) return falha(std::string(texts::ErroNoCancelamento));
    auto registro = lerRegistro(ctx);
    const std::string chave = registro.ler(CampoRegistro::Chave, venda.chave);
    if (!base::ChaveAcesso::de(chave)) return falha(texts::chaveInvalidaNoRegistro(chave));

    OperacaoCfe op;
    if (!cancelarVenda(ctx, op)) return falha(op.falha, tipoDaFalha(op));

    auto& ui = ctx.ui();
    const engine::StatusShown status(ui, "Imprimindo Cancelamento do Cupom Fiscal...");
    ui.showStatus("Imprimindo do Cupom Fiscal...");
    try {
        m_impressao.imprimirCFeCancelados(ctx, op.cfe, op.canc);
    } catch (const std::exception& e) {
        // The MF-e has cancelled the coupon: a printing failure must not keep that from the
        // record and from the ERP.
        ui.event(std::string("falha ao imprimir o extrato do cancelamento: ") + e.what());
    }
    const std::string vChave = op.canc.infCFe.chCanc;
    registro.escrever(CampoRegistro::ChaveCancelamento, vChave);
    registro.escrever(CampoRegistro::Status, "2");
    gravarRegistro(ctx, registro);

    ui.showStatus("Processando Retorno para WebService...");
    return WorkflowOutcome::done({.numero = venda.nnfe,
                                  .chave = vChave,
                                  .xml = op.xml,
                                  .autorizacao = venda.autorizacao,
                                  .mensagem = "Cancelado com Sucesso"});
}

WorkflowOutcome CfeWorkflows::reimprimir(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    auto falha = [&](const std::string& mensagem) {
        ResultLine linha = ResultLine::failure(mensagem, venda.autorizacao);
        linha.numero = venda.nnfe;
        return WorkflowOutcome::failed(mensagem, std::move(linha), true);
    };
    if (!registrado(ctx)) return falha(std::string(texts::ReimpressaoSemXml));
    const auto registro = lerRegistro(ctx);
    const std::string texto = registro.ler(CampoRegistro::Chave, venda.chave);
    // An issue the ERP sends again (its line lost to a crash, say) carries no number of its own:
    // the line takes the coupon's.
    const std::string numero = ctx.tables().tipoPedido == sale::TipoPedido::Valor::Emissao
                                   ? registro.ler(CampoRegistro::Numero, venda.nnfe)
                                   : venda.nnfe;
    const auto chave = base::ChaveAcesso::de(texto);
    if (!chave) return falha(texts::chaveInvalidaNoRegistro(texto));

    // Read once: the same bytes are printed and posted.
    cfe::TCFe cupom;
    try {
        cupom.loadFromFile(caminhoAutorizado(ctx.home(), *chave));
    } catch (const base::FileError&) {
        return falha(std::string(texts::ReimpressaoSemXml));
    }
    const std::string vChave = cupom.infCFe.ID;
    const std::string xml = comLinhasCrLf(cupom.XMLOriginal);
    m_impressao.imprimirCFe(ctx, cupom);
    ctx.ui().hideStatus();
    return WorkflowOutcome::done({.numero = numero,
                                  .chave = vChave,
                                  .xml = xml,
                                  .autorizacao = venda.autorizacao,
                                  .mensagem = "Reimpresso com Sucesso"},
                                 true);
}

void CfeWorkflows::imprimirCupomManual(engine::WorkflowContext& ctx) {
    auto& ui = ctx.ui();
    const auto numero = ui.textInput("Impressão de Cupom", "Número da Venda");
    if (numero && !numero->empty()) {
        // A number that is not a plain sale number cannot name a record.
        const bool digitos = std::all_of(numero->begin(), numero->end(), [](char c) { return c >= '0' && c <= '9'; });
        const auto venda = digitos ? base::parseInteger(*numero) : std::nullopt;
        if (!venda || !RegistroVenda::existe(ctx.home(), TipoRegistro::CFe, *venda)) {
            ui.messageBox("Não há venda registrada com este Número\rInforme o número corretamente ou deixa em "
                          "brando para abrir opção de escolha do xml");
            return;
        }
        const auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::CFe, *venda);
        if (!registro) throw std::runtime_error(registro.error());
        const std::string texto = registro->ler(CampoRegistro::Chave);
        const auto chave = base::ChaveAcesso::de(texto);
        if (!chave) throw std::runtime_error(texts::chaveInvalidaNoRegistro(texto));
        cfe::TCFe cupom;
        cupom.loadFromFile(caminhoAutorizado(ctx.home(), *chave));
        m_impressao.imprimirCFe(ctx, cupom);
        ui.hideStatus();
        return;
    }
    engine::FileChoice choice;
    choice.title = "Selecione a NFE";
    choice.initialFolder = config::resolvePath(ctx.home(), "XML\\cfe\\Autorizados");
    choice.filter = "Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*";
    choice.defaultExtension = "*.XML";
    const auto file = ui.chooseFile(choice);
    if (!file) return;
    cfe::TCFe escolhido;
    escolhido.loadFromFile(*file);
    if (ui.question("Deseja Reimprimir o Cupom Fiscal de Nº: " + std::to_string(escolhido.ide.nCFe) + ".?",
                    "Reimpressão", false) != engine::Resposta::Sim) {
        return;
    }
    // Printed from the authorized folder, as every reprint is.
    const auto chave = base::ChaveAcesso::de(escolhido.infCFe.ID);
    if (!chave) throw std::runtime_error(texts::chaveInvalidaNoRegistro(escolhido.infCFe.ID));
    cfe::TCFe cupom;
    cupom.loadFromFile(caminhoAutorizado(ctx.home(), *chave));
    m_impressao.imprimirCFe(ctx, cupom);
    ui.hideStatus();
}

} // namespace quillet::mfe
