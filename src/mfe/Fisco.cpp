// fisco and the sale requests: a sale becomes an authorized CF-e through the Integrador.
#include "base/AtomicFile.h"
#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "engine/Documentos.h"
#include "engine/UiPort.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/ControleMfe.h"
#include "mfe/LinhasCrLf.h"
#include "mfe/MontarVenda.h"
#include "mfe/Requisicao.h"
#include "sale/SaleTables.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace quillet::mfe {

CfeWorkflows::CfeWorkflows(TemposEspera tempos)
    : m_tempos(tempos),
      m_aleatorio(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())) {
}

void CfeWorkflows::enviarVenda(engine::WorkflowContext& ctx, Integrador& integrador, int vCodVenda, bool cartao) {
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
                    {"dadosVenda", montarVenda(m_cfe, ctx.tables(), settings), "string", true},
                    {"nrDocumento", std::to_string(vCodVenda), "string"}};
    integrador.gravar("EnviarVenda" + std::to_string(identificador) + ".xml", textoRequisicao(r), true);
    setControleMfe(settings.iniPath(), sessao, identificador, cartao ? "VC" : "VD");

    const auto retorno = integrador.buscaRetornoMFESat(identificador, cartao ? Modo::VC : Modo::VD);
    m_resposta.setRetornoStr(retorno.retornoTratado);
    decodificaRetorno6000(m_resposta, m_cfe);
    if (m_resposta.codigoDeRetorno != 6000) return;

    // The key names the stored file: take it only in its one valid form.
    if (!base::isChaveAcesso(m_cfe.infCFe.ID)) {
        throw std::runtime_error("CF-e autorizado com chave de acesso inválida: '" + m_cfe.infCFe.ID + "'");
    }
    sale::Venda& venda = *ctx.tables().rxVenda;
    venda.nnfe = sale::fitField(std::to_string(m_cfe.ide.nCFe), sale::width::venda::NNFE);
    venda.chave = m_cfe.infCFe.ID;
    venda.situacaoNfe = "EMITIDO COM SUCESSO";
    const auto arquivo = engine::caminhoAutorizado(ctx.home(), m_cfe.infCFe.ID);
    if (auto r2 = base::writeFileAtomically(arquivo, comLinhasCrLf(m_cfe.asXMLString())); !r2) {
        throw std::runtime_error(r2.error());
    }
}

bool CfeWorkflows::fisco(engine::WorkflowContext& ctx, const std::string& vCodVenda) {
    m_vSair = 0;
    m_cfe.clear();
    struct Limpa {
        cfe::TCFe& cfe;
        ~Limpa() { cfe.clear(); }
    } limpa{m_cfe};

    Integrador integrador(ctx, m_tempos);
    auto& tables = ctx.tables();
    const int codVenda = base::parseInteger(vCodVenda).value_or(tables.rxVenda->venda);
    const auto cartao = std::find_if(tables.rxPgto.begin(), tables.rxPgto.end(),
                                     [](const sale::Pagamento& p) { return p.tipo == "CARTAO"; });
    if (cartao != tables.rxPgto.end()) {
        // Building the CF-e walks the payments: keep the card row's values.
        const sale::Pagamento linhaCartao = *cartao;
        ramoCartao(ctx, integrador, linhaCartao);
    } else {
        const bool dinheiro = std::any_of(tables.rxPgto.begin(), tables.rxPgto.end(),
                                          [](const sale::Pagamento& p) { return p.tipo == "DINHEIRO"; });
        if (!dinheiro) {
            ctx.ui().avisoBox("Nenhum pagamento informado, favor efetuar o pagamento!", "Aviso",
                              engine::Icone::Informacao);
            return false;
        }
        enviarVenda(ctx, integrador, codVenda, false);
    }

    const std::string chave = tables.rxVenda->chave;
    if (chave.empty()) return false;
    const engine::StatusShown status(ctx.ui(), "Imprimindo Cupom Fiscal...");
    m_caminhoChave = engine::caminhoAutorizado(ctx.home(), chave).string();
    ctx.imprimirCFe(chave);
    return true;
}

} // namespace quillet::mfe
