// fisco and the sale requests: a sale becomes an authorized CF-e through the Integrador.
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/LocalTime.h"
#include "base/PontoDeParada.h"
#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "emissao/RegistroVenda.h"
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

CfeWorkflows::CfeWorkflows(cfe::ExtratoPrinter* printer, integrador::TemposEspera tempos,
                           std::chrono::milliseconds pausaAntesDeImprimir)
    : m_impressao(printer, pausaAntesDeImprimir), m_tempos(tempos),
      m_aleatorio(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())) {
}

void CfeWorkflows::enviarVenda(engine::WorkflowContext& ctx, integrador::Integrador& integrador, OperacaoCfe& op,
                               int vCodVenda, bool cartao, const std::string& bandeira) {
    const auto& settings = ctx.settings();
    const std::string ativacao = settings.text(config::Key::CodigoAtivacao);
    const int identificador = vCodVenda;
    const int sessao = getNumeroSessao(settings.iniPath(), ctx.clock(), sessoesPendentes(ctx));
    const sale::Venda& linhaVenda = *ctx.tables().rxVenda;

    Requisicao r;
    r.identificador = identificador;
    r.componente = Componente::MFe;
    r.metodo = "EnviarDadosVenda";
    r.parametros = {{"numeroSessao", std::to_string(sessao), "int"},
                    {"codigoDeAtivacao", ativacao, "string"},
                    {"dadosVenda", montarVenda(op.cfe, ctx.tables(), settings), "string", true},
                    {"nrDocumento", std::to_string(vCodVenda), "string"}};

    // The sale is marked pending before anything reaches the MF-e: after a crash, a time-out or a
    // full disk from here on, its answer is looked for before the sale is ever issued again.
    auto marca = emissao::RegistroVenda::pendenteNovo(emissao::TipoRegistro::CFe, linhaVenda.venda);
    marca.escrever(emissao::CampoRegistro::Sessao, std::to_string(sessao));
    marca.escrever(emissao::CampoRegistro::Identificador, std::to_string(identificador));
    marca.escrever(emissao::CampoRegistro::Movimento, cartao ? "VC" : "VD");
    marca.escrever(emissao::CampoRegistro::DataPedido,
                   base::formatLocalTime(ctx.clock().wallNow(), "%d/%m/%Y %H:%M:%S"));
    marca.escrever(emissao::CampoRegistro::Autorizacao, linhaVenda.autorizacao);
    if (cartao) {
        // What the fiscal answer of a coupon recovered from this mark will need.
        marca.escrever(emissao::CampoRegistro::IdFila, linhaVenda.idFila);
        marca.escrever(emissao::CampoRegistro::Bandeira, bandeira);
    }
    if (auto gravada = marca.gravar(ctx.home()); !gravada) {
        op.falha = texts::semMarcaPendente(gravada.error());
        return;
    }
    base::pontoDeParada("pendente-gravado");
    integrador.gravar(arquivoEnviarVenda(identificador), textoRequisicao(r), true);
    base::pontoDeParada("pedido-gravado");
    setControleMfe(settings.iniPath(), sessao, identificador, cartao ? "VC" : "VD", ctx.clock());

    const auto retorno =
        esperar(ctx, integrador, identificador, cartao ? integrador::Modo::VC : integrador::Modo::VD, {sessao});
    if (retorno.retornoTratado.empty()) {
        // The MF-e may still have authorized it: the mark stays until that is known.
        op.falha = !retorno.ilegivel.empty() ? texts::retornoIlegivel(retorno.ilegivel)
                   : retorno.semResposta     ? std::string(texts::VerifiqueIntegrador)
                                             : texts::naoAutorizado(0, "");
        return;
    }
    base::pontoDeParada("retorno-chegou");
    const Desfecho desfecho =
        aplicarRetornoDaVenda(ctx, op, linhaVenda.venda, sessao, retorno.retornoTratado, retorno.erro);
    if (desfecho == Desfecho::Recusado) {
        // The MF-e answered this session and said no: the sale may be issued again.
        (void)marca.apagar(ctx.home());
        return;
    }
    if (desfecho != Desfecho::Autorizado) return;
    sale::Venda& venda = *ctx.tables().rxVenda;
    venda.nnfe = sale::fitField(std::to_string(op.cfe.ide.nCFe), sale::width::venda::NNFE);
    venda.chave = op.chave->texto();
    venda.situacaoNfe = "EMITIDO COM SUCESSO";
}

bool CfeWorkflows::fisco(engine::WorkflowContext& ctx, OperacaoCfe& op, const std::string& vCodVenda) {
    JanelaDeEspera janela(ctx.ui());
    integrador::Integrador integrador = integradorDe(ctx, janela, m_tempos);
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
