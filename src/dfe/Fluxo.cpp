#include "dfe/Fluxo.h"

#include "base/AtomicFile.h"
#include "base/PontoDeParada.h"
#include "base/TextHelpers.h"
#include "config/PastasDocumentos.h"
#include "config/Settings.h"
#include "dfe/Conexao.h"
#include "dfe/FilaContingencia.h"
#include "dfe/Numeracao.h"
#include "dfe/Textos.h"
#include "engine/UiPort.h"
#include "sale/SaleTables.h"

namespace quillet::dfe {

using emissao::CampoRegistro;
using emissao::EstadoRegistro;
using emissao::RegistroVenda;
using engine::ResultLine;
using engine::WorkflowOutcome;

std::string comCrLf(const std::string& texto) {
    std::string saida;
    saida.reserve(texto.size() + 2);
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        const std::size_t fim = texto.find('\n', inicio);
        std::string_view linha = std::string_view(texto).substr(inicio, fim == std::string::npos ? fim : fim - inicio);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        saida.append(linha);
        saida += "\r\n";
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    return saida;
}

const sale::Venda& FluxoDfe::vendaCarregada(engine::WorkflowContext& ctx, int venda) {
    static const sale::Venda semVenda{};
    const auto& t = ctx.tables();
    return t.rxVenda && (venda == 0 || t.rxVenda->venda == venda) ? *t.rxVenda : semVenda;
}

WorkflowOutcome FluxoDfe::falha(engine::WorkflowContext& ctx, const std::string& mensagem, WorkflowOutcome::Kind tipo,
                                int venda) const {
    return WorkflowOutcome::failed(mensagem, ResultLine::failure(mensagem, vendaCarregada(ctx, venda).autorizacao),
                                   true, tipo);
}

std::filesystem::path FluxoDfe::arquivoDoXml(engine::WorkflowContext& ctx, const std::string& chave) const {
    return config::pastaDosXml(ctx.settings(), m_modelo.mod) / (chave + "-nfe.xml");
}

FluxoDfe::Pendencia FluxoDfe::resolverPendente(engine::WorkflowContext& ctx, int venda, bool guardarLinha,
                                               WorkflowOutcome& desfecho) {
    Emissao::Pendente pendente = Emissao::pendente(ctx, m_modelo, venda);
    if (!pendente.legivel) {
        // Unreadable is not absent: the document may be at the authority. The sale waits.
        aguardar(ctx, venda);
        desfecho = falha(ctx, textos::pendente(m_modelo.nome, pendente.erro), WorkflowOutcome::Kind::Failed, venda);
        return Pendencia::Aguardando;
    }
    if (!pendente.completo) {
        // A damaged mark has no key to ask by. Its number, if it holds one, is given back or
        // listed to be voided; the sale may be issued.
        ctx.ui().event("venda " + std::to_string(venda) + ": " + pendente.erro);
        m_aguardando.erase(venda);
        if (pendente.d.numero > 0) {
            Emissao::liberar(ctx, m_modelo, pendente.d, pendente.erro);
        } else if (auto marca = RegistroVenda::carregar(ctx.home(), m_modelo.registro, venda)) {
            (void)marca->apagar(ctx.home());
        }
        return Pendencia::Resolvida;
    }
    Documento& d = pendente.d;
    // A crash between the mark and the reservation leaves the number free in CFe.ini: no other
    // sale may take it while this one is unsettled.
    (void)Numeracao(ctx, m_modelo.numeracao).reservar(d.numero);

    if (m_modelo.mod == 65) {
        // Issued offline and queued before the crash: it stands as issued.
        for (const auto& item : FilaContingencia::daNfce(ctx.home()).itens()) {
            if (item.chave != d.chave) continue;
            m_aguardando.erase(venda);
            desfecho = concluir(ctx, d, true, guardarLinha, !guardarLinha);
            if (desfecho.ok() && guardarLinha)
                ctx.ui().event(textos::naoImpresso(m_modelo.mod == 65 ? "DANFCe" : "DANFE", m_modelo.nome, venda));
            return desfecho.ok() ? Pendencia::Emitida : Pendencia::Aguardando;
        }
    }

    Conexao c(ctx, ctx.settings(), m_modelo.mod);
    Emissao emissao(ctx, m_modelo, c.componente, c.ws);
    const Resultado r = emissao.consultar(d);
    switch (r.situacao) {
    case Situacao::Autorizada:
        m_aguardando.erase(venda);
        ctx.ui().event("venda " + std::to_string(venda) + ": " + m_modelo.nome + " " + d.chave +
                       " encontrada autorizada na SEFAZ");
        // Found with no sale at the till (at start-up, or between sales): the customer left with
        // the sale long ago, so nothing is printed for nobody; the shop reprints it on request.
        desfecho = concluir(ctx, d, false, guardarLinha, !guardarLinha);
        if (desfecho.ok() && guardarLinha)
            ctx.ui().event(textos::naoImpresso(m_modelo.mod == 65 ? "DANFCe" : "DANFE", m_modelo.nome, venda));
        return desfecho.ok() ? Pendencia::Emitida : Pendencia::Aguardando;
    case Situacao::Denegada:
        desfecho = denegar(ctx, d, r.motivo);
        return Pendencia::Aguardando;
    case Situacao::Rejeitada:
    case Situacao::NaoEnviada:
        // The authority never took it: the sale is free to be issued, with the number back.
        m_aguardando.erase(venda);
        ctx.ui().event("venda " + std::to_string(venda) + ": a " + m_modelo.nome + " " + d.chave +
                       " não chegou à SEFAZ (" + r.motivo + "); a venda pode ser emitida");
        emissao.liberar(d, r.motivo);
        return Pendencia::Resolvida;
    case Situacao::Cancelada:
    case Situacao::NumeroUsado:
        m_aguardando.erase(venda);
        emissao.descartar(d, r.motivo);
        return Pendencia::Resolvida;
    case Situacao::Incerta:
        break;
    }
    aguardar(ctx, venda);
    desfecho = falha(ctx, textos::pendente(m_modelo.nome, r.motivo), WorkflowOutcome::Kind::Failed, venda);
    return Pendencia::Aguardando;
}

WorkflowOutcome FluxoDfe::concluir(engine::WorkflowContext& ctx, Documento& d, bool contingencia, bool guardarLinha,
                                   bool imprimir) {
    const sale::Venda& v = vendaCarregada(ctx, d.venda);
    if (auto w = base::writeFileAtomically(arquivoDoXml(ctx, d.chave), d.xml); !w) {
        const std::string m = textos::naoGuardado(m_modelo.nome, w.error());
        ctx.ui().messageBox(m);
        aguardar(ctx, d.venda);
        return falha(ctx, m, WorkflowOutcome::Kind::Failed, d.venda);
    }
    base::pontoDeParada("xml-gravado");
    const ResultLine linha{.numero = std::to_string(d.numero),
                           .chave = d.chave,
                           .xml = comCrLf(d.xml),
                           .autorizacao = m_modelo.mod != 65      ? std::string()
                                          : d.autorizacao.empty() ? v.autorizacao
                                                                  : d.autorizacao,
                           .mensagem = m_modelo.emitida};
    if (guardarLinha) {
        // Kept before the record: a crash in between finds the sale pending again, and the same
        // line is not kept twice.
        try {
            ctx.guardarLinha(d.venda, linha);
        } catch (const std::exception& e) {
            aguardar(ctx, d.venda);
            return falha(ctx, textos::naoGuardado(m_modelo.nome, e.what()), WorkflowOutcome::Kind::Failed, d.venda);
        }
    }
    RegistroVenda registro = RegistroVenda::emitido(m_modelo.registro, d.venda, std::to_string(d.numero), d.chave,
                                                    m_modelo.xmlNoRegistro ? d.xml : std::string());
    if (!d.nProt.empty()) registro.escrever(CampoRegistro::Protocolo, d.nProt);
    if (!d.alertas.empty()) registro.escrever(CampoRegistro::Alertas, d.alertas);
    if (contingencia) registro.escrever(CampoRegistro::Contingencia, "1");
    if (auto w = registro.gravar(ctx.home()); !w) {
        const std::string m = textos::naoGuardado(m_modelo.nome, w.error());
        ctx.ui().messageBox(m);
        aguardar(ctx, d.venda);
        return falha(ctx, m, WorkflowOutcome::Kind::Failed, d.venda);
    }
    base::pontoDeParada("registro-gravado");
    m_aguardando.erase(d.venda);
    if (!d.alertas.empty()) {
        // Authorized, with what the authority wants the shop to know: said once, kept in the record.
        const std::string aviso = textos::autorizadaComAlertas(m_modelo.nome, d.numero, d.chave, d.alertas);
        ctx.ui().event(aviso);
        ctx.ui().avisoBox(aviso, "Aviso", engine::Icone::Aviso);
    }
    if (imprimir) imprimirDocumento(ctx, d.xml);
    return WorkflowOutcome::done(linha);
}

WorkflowOutcome FluxoDfe::denegar(engine::WorkflowContext& ctx, const Documento& d, const std::string& motivo) {
    // The denied document is kept as the authority returned it, for the shop's books.
    (void)base::writeFileAtomically(arquivoDoXml(ctx, d.chave), d.xml);
    RegistroVenda registro = RegistroVenda::emitido(m_modelo.registro, d.venda, std::to_string(d.numero), d.chave,
                                                    m_modelo.xmlNoRegistro ? d.xml : std::string());
    registro.escrever(CampoRegistro::Status, "3");
    registro.escrever(CampoRegistro::Motivo, motivo);
    if (!d.nProt.empty()) registro.escrever(CampoRegistro::Protocolo, d.nProt);
    if (auto w = registro.gravar(ctx.home()); !w) ctx.ui().messageBox(textos::naoGuardado(m_modelo.nome, w.error()));
    m_aguardando.erase(d.venda);
    return falha(ctx, textos::denegada(m_modelo.nome, motivo), WorkflowOutcome::Kind::Refused, d.venda);
}

WorkflowOutcome FluxoDfe::depoisDoEnvio(engine::WorkflowContext& ctx, Emissao& emissao, Documento& d,
                                        const Resultado& r) {
    switch (r.situacao) {
    case Situacao::Autorizada:
        return concluir(ctx, d, false, false, true);
    case Situacao::Denegada:
        return denegar(ctx, d, r.motivo);
    case Situacao::Cancelada:
        // Found cancelled already (by another program of the shop): it covers nothing here.
        emissao.descartar(d, r.motivo);
        return falha(ctx, textos::canceladaNaSefaz(m_modelo.nome, d.chave));
    case Situacao::Rejeitada:
        emissao.liberar(d, r.motivo);
        return falha(ctx, r.motivo, WorkflowOutcome::Kind::Refused);
    case Situacao::NaoEnviada:
        emissao.liberar(d, r.motivo);
        return falha(ctx, r.motivo);
    case Situacao::NumeroUsado:
        emissao.descartar(d, r.motivo);
        return falha(ctx, textos::numeroUsado(m_modelo.nome, d.numero, r.motivo), WorkflowOutcome::Kind::Refused);
    case Situacao::Incerta:
        break;
    }
    aguardar(ctx, d.venda);
    return falha(ctx, textos::pendente(m_modelo.nome, r.motivo));
}

void FluxoDfe::aguardar(engine::WorkflowContext& ctx, int venda) {
    m_aguardando.insert(venda);
    if (!m_proximaConsulta) m_proximaConsulta = ctx.clock().now() + m_intervaloConsulta;
}

std::vector<engine::Recuperacao> FluxoDfe::recuperar(engine::WorkflowContext& ctx, engine::Workflows::Busca busca) {
    if (busca != engine::Workflows::Busca::Completa) return {};
    std::vector<engine::Recuperacao> recuperadas;
    const std::vector<int> pendentes = RegistroVenda::pendentes(ctx.home(), m_modelo.registro);
    // Every pending number is held first: settling one mark may give its number back only when
    // no other mark holds a later one.
    for (int venda : pendentes) {
        const Emissao::Pendente p = Emissao::pendente(ctx, m_modelo, venda);
        if (p.d.numero > 0) (void)Numeracao(ctx, m_modelo.numeracao).reservar(p.d.numero);
    }
    for (int venda : pendentes) {
        WorkflowOutcome desfecho;
        if (resolverPendente(ctx, venda, true, desfecho) == Pendencia::Emitida) {
            recuperadas.push_back({venda, WorkflowOutcome{}}); // its line waits in the outbox
        } else if (!desfecho.ok()) {
            ctx.ui().event("venda " + std::to_string(venda) + ": " + desfecho.message);
        }
    }
    return recuperadas;
}

void FluxoDfe::consultarAguardando(engine::WorkflowContext& ctx) {
    if (m_aguardando.empty()) return;
    const auto agora = ctx.clock().now();
    if (m_proximaConsulta && agora < *m_proximaConsulta) return;
    m_proximaConsulta = agora + m_intervaloConsulta;
    const std::set<int> vendas = m_aguardando;
    for (int venda : vendas) {
        if (RegistroVenda::estado(ctx.home(), m_modelo.registro, venda) != EstadoRegistro::Pendente) {
            m_aguardando.erase(venda);
            continue;
        }
        WorkflowOutcome desfecho;
        if (resolverPendente(ctx, venda, true, desfecho) == Pendencia::Emitida) {
            ctx.ui().event("venda " + std::to_string(venda) + ": " + m_modelo.nome + " pendente recuperada");
        }
    }
}

} // namespace quillet::dfe
