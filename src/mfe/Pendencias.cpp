// Sale requests whose outcome a crash, a time-out or a full disk left unknown: every one is
// marked pending before it reaches the MF-e, and found out before its sale is issued again.
#include "base/AtomicFile.h"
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
#include "mfe/Requisicao.h"

namespace quillet::mfe {

namespace {

using emissao::CampoRegistro;
using emissao::EstadoRegistro;
using emissao::RegistroVenda;
using emissao::TipoRegistro;

// The MF-e's answer to a query of a session it does not know.
constexpr int kSessaoInexistente = 11003;

std::optional<int> numero(const RegistroVenda& r, CampoRegistro campo) {
    return base::parseInteger(base::trim(r.ler(campo)));
}

} // namespace

std::set<int> CfeWorkflows::sessoesPendentes(engine::WorkflowContext& ctx) {
    std::set<int> sessoes;
    for (int venda : RegistroVenda::pendentes(ctx.home(), TipoRegistro::CFe)) {
        const auto marca = RegistroVenda::carregar(ctx.home(), TipoRegistro::CFe, venda);
        if (!marca) continue;
        if (const auto s = numero(*marca, CampoRegistro::Sessao)) sessoes.insert(*s);
    }
    return sessoes;
}

Desfecho CfeWorkflows::aplicarRetornoDaVenda(engine::WorkflowContext& ctx, OperacaoCfe& op, int venda, int sessao,
                                             const std::string& linha, const std::string& erro,
                                             const std::string* guardarLinha) {
    op.resposta.setRetornoStr(linha);
    if (integrador::sessaoDoRetorno(linha) != sessao) {
        op.falha = !erro.empty() ? erro : texts::naoAutorizado(op.resposta.codigoDeRetorno, linha);
        return Desfecho::Indefinido;
    }
    try {
        decodificaRetorno6000(op.resposta, op.cfe);
    } catch (const std::exception& e) {
        op.falha = texts::retornoIlegivel(e.what());
        return Desfecho::Indefinido;
    }
    if (op.resposta.codigoDeRetorno != 6000) {
        op.recusado = true;
        op.falha = !erro.empty() ? erro : texts::naoAutorizado(op.resposta.codigoDeRetorno, linha);
        return Desfecho::Recusado;
    }
    // The key names the stored file: take it only in its one valid form.
    const auto chave = base::ChaveAcesso::de(op.cfe.infCFe.ID);
    if (!chave) {
        op.falha = texts::chaveInvalidaAutorizada(op.cfe.infCFe.ID);
        return Desfecho::Indefinido;
    }
    // The authorized coupon and its record are what must not be lost: written before anything
    // else (printing, the fiscal answer, the line), or the sale stays pending.
    op.xml = comLinhasCrLf(op.cfe.asXMLString());
    if (auto w = base::writeFileAtomically(caminhoAutorizado(ctx.home(), *chave), op.xml); !w) {
        op.falha = texts::cupomNaoGuardado(w.error());
        ctx.ui().messageBox(op.falha);
        return Desfecho::Indefinido;
    }
    base::pontoDeParada("xml-gravado");
    if (guardarLinha) {
        // Kept before the record: a crash in between finds the sale pending again, and the same
        // line is not kept twice.
        try {
            ctx.guardarLinha(venda, {.numero = std::to_string(op.cfe.ide.nCFe),
                                     .chave = chave->texto(),
                                     .xml = op.xml,
                                     .autorizacao = *guardarLinha,
                                     .mensagem = "Emitido com Sucesso"});
        } catch (const std::exception& e) {
            op.falha = texts::cupomNaoGuardado(e.what());
            return Desfecho::Indefinido;
        }
    }
    const auto registro =
        RegistroVenda::emitido(TipoRegistro::CFe, venda, std::to_string(op.cfe.ide.nCFe), chave->texto());
    if (auto w = registro.gravar(ctx.home()); !w) {
        op.falha = texts::cupomNaoGuardado(w.error());
        ctx.ui().messageBox(op.falha);
        return Desfecho::Indefinido;
    }
    base::pontoDeParada("registro-gravado");
    op.chave = chave;
    return Desfecho::Autorizado;
}

Desfecho CfeWorkflows::resolverPendente(engine::WorkflowContext& ctx, int venda, OperacaoCfe& op, bool perguntar,
                                        const std::string* guardarLinha) {
    auto marca = RegistroVenda::carregar(ctx.home(), TipoRegistro::CFe, venda);
    if (!marca) {
        op.falha = texts::vendaPendente(marca.error());
        return Desfecho::Indefinido;
    }
    auto& ui = ctx.ui();
    const auto sessao = numero(*marca, CampoRegistro::Sessao);
    const int identificador = numero(*marca, CampoRegistro::Identificador).value_or(venda);
    if (!sessao) {
        // A mark without its session was never followed by a request.
        (void)marca->apagar(ctx.home());
        return Desfecho::NuncaVisto;
    }
    JanelaDeEspera janela(ui);
    integrador::Integrador integrador = integradorDe(ctx, janela, m_tempos);

    // The answer may be among the Integrador's files already, whatever their time.
    std::string linha = integrador.procurarRetorno(identificador, *sessao);
    if (linha.empty() && !perguntar) {
        op.falha = texts::vendaPendente(texts::VerifiqueIntegrador);
        return Desfecho::Indefinido;
    }
    if (linha.empty()) {
        // A request still waiting in the input folder never reached the MF-e: withdrawn, it never
        // will, and the sale may be issued again. The MF-e must not be asked while it waits: the
        // Integrador could answer the query first, "no such session", and then hand the request
        // on, and the sale would have two coupons.
        const std::string pedido = arquivoEnviarVenda(identificador);
        switch (integrador.retirar(pedido)) {
        case integrador::Integrador::Retirada::Retirada:
            (void)marca->apagar(ctx.home());
            ui.event("venda " + std::to_string(venda) + ": o pedido da sessão " + std::to_string(*sessao) +
                     " não foi tomado pelo Integrador e foi retirado; a venda pode ser emitida");
            return Desfecho::NuncaVisto;
        case integrador::Integrador::Retirada::Presa:
            op.falha = texts::vendaPendente(texts::pedidoNaoRetirado(pedido));
            return Desfecho::Indefinido;
        case integrador::Integrador::Retirada::Ausente:
            break;
        }
        // Taken by the Integrador: the MF-e is asked what it did with that session.
        const auto& s = ctx.settings();
        const int consulta = getNumeroSessao(s.iniPath(), ctx.clock(), sessoesPendentes(ctx));
        Requisicao r;
        r.identificador = identificador;
        r.componente = Componente::MFe;
        r.metodo = "ConsultarNumeroSessao";
        r.parametros = {{"numeroSessao", std::to_string(consulta), "int"},
                        {"codigoDeAtivacao", s.text(config::Key::CodigoAtivacao), "string"},
                        {"cNumeroDeSessao", std::to_string(*sessao), "int"}};
        integrador.gravar("ConsultarNumeroSessao" + std::to_string(venda) + ".xml", textoRequisicao(r), true);
        const auto retorno = integrador.buscaRetornoMFESat(identificador, integrador::Modo::CS, {*sessao, consulta});
        if (retorno.retornoTratado.empty()) {
            op.falha = texts::vendaPendente(retorno.ilegivel.empty() ? std::string(texts::VerifiqueIntegrador)
                                                                     : texts::retornoIlegivel(retorno.ilegivel));
            return Desfecho::Indefinido;
        }
        if (integrador::sessaoDoRetorno(retorno.retornoTratado) != *sessao) {
            // An answer about the query itself: the MF-e does not know the session, or could
            // not tell.
            TSATResposta consultaResposta;
            consultaResposta.setRetornoStr(retorno.retornoTratado);
            if (consultaResposta.codigoDeRetorno == kSessaoInexistente) {
                (void)marca->apagar(ctx.home());
                ui.event("venda " + std::to_string(venda) + ": a sessão " + std::to_string(*sessao) +
                         " não chegou ao MF-e; a venda pode ser emitida");
                return Desfecho::NuncaVisto;
            }
            op.falha = texts::vendaPendente(retorno.retornoTratado);
            return Desfecho::Indefinido;
        }
        linha = retorno.retornoTratado;
    }
    const Desfecho d = aplicarRetornoDaVenda(ctx, op, venda, *sessao, linha, {}, guardarLinha);
    if (d == Desfecho::Recusado) (void)marca->apagar(ctx.home());
    if (d == Desfecho::Autorizado) {
        ui.event("venda " + std::to_string(venda) + ": CF-e " + op.chave->texto() + " da sessão pendente recuperado");
    }
    return d;
}

std::vector<engine::Recuperacao> CfeWorkflows::recuperarPendentes(engine::WorkflowContext& ctx,
                                                                  engine::Workflows::Busca busca) {
    const bool completa = busca == engine::Workflows::Busca::Completa;
    std::vector<int> vendas;
    if (completa) {
        vendas = RegistroVenda::pendentes(ctx.home(), TipoRegistro::CFe);
    } else {
        vendas.assign(m_aguardando.begin(), m_aguardando.end());
    }
    std::vector<engine::Recuperacao> recuperadas;
    for (int venda : vendas) {
        if (RegistroVenda::estado(ctx.home(), TipoRegistro::CFe, venda) != EstadoRegistro::Pendente) {
            m_aguardando.erase(venda); // resolved by an offer meanwhile
            continue;
        }
        const auto marca = RegistroVenda::carregar(ctx.home(), TipoRegistro::CFe, venda);
        const std::string autorizacao = marca ? marca->ler(CampoRegistro::Autorizacao) : std::string();
        OperacaoCfe op;
        const Desfecho d = resolverPendente(ctx, venda, op, completa, &autorizacao);
        if (d == Desfecho::Indefinido) {
            m_aguardando.insert(venda);
            if (completa) ctx.ui().event("venda " + std::to_string(venda) + ": " + op.falha);
            continue;
        }
        m_aguardando.erase(venda);
        if (d != Desfecho::Autorizado) continue;
        if (marca) respostaFiscalRecuperada(ctx, *marca, op);
        // Its line waits in the outbox already.
        recuperadas.push_back({venda, engine::WorkflowOutcome{}});
    }
    return recuperadas;
}

} // namespace quillet::mfe
