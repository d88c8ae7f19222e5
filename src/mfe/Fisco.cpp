// fisco and the sale requests: a sale becomes an authorized CF-e through the Integrador.
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"
#include "mfe/Caminhos.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/ControleMfe.h"
#include "mfe/EsperaNaTela.h"
#include "mfe/LinhasCrLf.h"
#include "mfe/MfeTexts.h"
#include "mfe/MontarVenda.h"
#include "mfe/Requisicao.h"
#include "sale/SaleTables.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace quillet::mfe {

CfeWorkflows::CfeWorkflows(cfe::ExtratoPrinter* printer, TemposEspera tempos,
                           std::chrono::milliseconds pausaAntesDeImprimir)
    : m_impressao(printer, pausaAntesDeImprimir), m_tempos(tempos),
      m_aleatorio(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())) {
}

void CfeWorkflows::enviarVenda(engine::WorkflowContext& ctx, Integrador& integrador, OperacaoCfe& op, int vCodVenda,
                               bool cartao) {
    const auto& settings = ctx.settings();
    const std::string ativacao = settings.text(config::Key::CodigoAtivacao);
    const int sessao = getNumeroSessao(settings.iniPath());
    const int identificador = vCodVenda;

    Requisicao r;
    r.identificador = identificador;
    r.componente = Componente::MFe;
    r.metodo = "EnviarDadosVenda";
    r.parametros = {{"numeroSessao", std::to_string(sessao), "int"},
                    {"codigoDeAtivacao", ativacao, "string"},
                    {"dadosVenda", montarVenda(op.cfe, ctx.tables(), settings), "string", true},
                    {"nrDocumento", std::to_string(vCodVenda), "string"}};
    integrador.gravar("EnviarVenda" + std::to_string(identificador) + ".xml", textoRequisicao(r), true);
    setControleMfe(settings.iniPath(), sessao, identificador, cartao ? "VC" : "VD", ctx.clock());

    const auto retorno = esperar(ctx, integrador, identificador, cartao ? Modo::VC : Modo::VD);
    if (retorno.retornoTratado.empty()) {
        op.falha = !retorno.ilegivel.empty() ? texts::retornoIlegivel(retorno.ilegivel)
                   : retorno.semResposta     ? std::string(texts::SemRespostaVenda)
                                             : texts::naoAutorizado(0, "");
        return;
    }
    op.resposta.setRetornoStr(retorno.retornoTratado);
    try {
        decodificaRetorno6000(op.resposta, op.cfe);
    } catch (const std::exception& e) {
        op.falha = texts::retornoIlegivel(e.what());
        return;
    }
    if (op.resposta.codigoDeRetorno != 6000) {
        op.recusado = true;
        op.falha = !retorno.erro.empty() ? retorno.erro
                                         : texts::naoAutorizado(op.resposta.codigoDeRetorno, retorno.retornoTratado);
        return;
    }

    // The key names the stored file: take it only in its one valid form.
    const auto chave = base::ChaveAcesso::de(op.cfe.infCFe.ID);
    if (!chave) throw std::runtime_error(texts::chaveInvalidaAutorizada(op.cfe.infCFe.ID));
    sale::Venda& venda = *ctx.tables().rxVenda;
    venda.nnfe = sale::fitField(std::to_string(op.cfe.ide.nCFe), sale::width::venda::NNFE);
    venda.chave = chave->texto();
    venda.situacaoNfe = "EMITIDO COM SUCESSO";
    op.xml = comLinhasCrLf(op.cfe.asXMLString());
    if (auto w = base::writeFileAtomically(caminhoAutorizado(ctx.home(), *chave), op.xml); !w) {
        throw std::runtime_error(w.error());
    }
    op.chave = chave;
}

bool CfeWorkflows::fisco(engine::WorkflowContext& ctx, OperacaoCfe& op, const std::string& vCodVenda) {
    JanelaDeEspera janela(ctx.ui());
    Integrador integrador(pastasDe(ctx.settings()), ctx.clock(), janela, m_tempos);
    auto& tables = ctx.tables();
    const int codVenda = base::parseInteger(vCodVenda).value_or(tables.rxVenda->venda);
    const auto cartao = std::find_if(tables.rxPgto.begin(), tables.rxPgto.end(),
                                     [](const sale::Pagamento& p) { return p.tipo == "CARTAO"; });
    if (cartao != tables.rxPgto.end()) {
        // Building the CF-e walks the payments: keep the card row's values.
        const sale::Pagamento linhaCartao = *cartao;
        ramoCartao(ctx, integrador, op, linhaCartao);
    } else {
        const bool dinheiro = std::any_of(tables.rxPgto.begin(), tables.rxPgto.end(),
                                          [](const sale::Pagamento& p) { return p.tipo == "DINHEIRO"; });
        if (!dinheiro) {
            ctx.ui().avisoBox(std::string(texts::NenhumPagamento), "Aviso", engine::Icone::Informacao);
            op.falha = texts::NenhumPagamento;
            return false;
        }
        enviarVenda(ctx, integrador, op, codVenda, false);
    }

    if (!op.chave) return false;
    const engine::StatusShown status(ctx.ui(), "Imprimindo Cupom Fiscal...");
    m_impressao.imprimirCFe(ctx, op.cfe);
    return true;
}

} // namespace quillet::mfe
