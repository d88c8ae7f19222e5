#include "dfe/NfceWorkflows.h"

#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "base/LocalTime.h"
#include "base/PontoDeParada.h"
#include "base/TextHelpers.h"
#include "config/Settings.h"
#include "dfe/Conexao.h"
#include "dfe/Emissao.h"
#include "dfe/FilaContingencia.h"
#include "dfe/MontagemNota.h"
#include "dfe/Numeracao.h"
#include "dfe/Textos.h"
#include "engine/UiPort.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/FusoHorario.h"
#include "sale/SaleTables.h"

#include <cstdio>

namespace quillet::dfe {

namespace {

using emissao::CampoRegistro;
using emissao::EstadoRegistro;
using emissao::RegistroVenda;
using emissao::TipoRegistro;
using engine::ResultLine;
using engine::WorkflowOutcome;

constexpr int kModelo = 65;
constexpr int kPrazoContingenciaHoras = 24;
// How many numbers one sale may pass over when the authority holds them under other keys.
constexpr int kSaltosDeNumero = 10;

std::string chaveDe(const nfe::NotaFiscal& n) {
    const std::string& id = n.NFe.infNFe.ID;
    return id.size() > 3 ? id.substr(3) : id;
}

// Hours since a queue stamp "yyyymmddhhnnss" (local time).
int horasDesde(engine::WorkflowContext& ctx, const std::string& carimbo) {
    const auto agora = base::localDateTime(ctx.clock().wallNow());
    base::DateTime::Parts p;
    if (carimbo.size() != 14 || std::sscanf(carimbo.c_str(), "%4d%2d%2d%2d%2d%2d", &p.year, &p.month, &p.day, &p.hour,
                                            &p.minute, &p.second) != 6)
        return 0;
    const auto emitida = base::DateTime::fromParts(p);
    if (!emitida) return 0;
    return static_cast<int>((agora.value() - emitida->value()) * 24);
}

// When the shop went offline: the dhCont of the oldest document still waiting in the queue, so
// every document of one outage says the same moment; empty when none waits (it begins now).
std::optional<nfe::DataHora> inicioDaContingencia(engine::WorkflowContext& ctx) {
    if (ctx.settings().integer(config::Key::FormaEmissao) + 1 != 9) return std::nullopt;
    const auto fila = FilaContingencia::daNfce(ctx.home());
    const auto itens = fila.itens();
    for (const auto& item : itens) {
        const auto xml = fila.xml(item);
        if (!xml) continue;
        const std::size_t a = xml->find("<dhCont>");
        const std::size_t b = a == std::string::npos ? a : xml->find("</dhCont>", a);
        if (b == std::string::npos) continue;
        if (const auto lida = nfe::lerDataHoraComFuso(std::string_view(*xml).substr(a + 8, b - a - 8))) return lida;
    }
    return std::nullopt;
}

} // namespace

bool NfceWorkflows::registrado(engine::WorkflowContext& ctx) {
    const sale::SaleTables& t = ctx.tables();
    const int venda = t.rxVenda->venda;
    auto estado = RegistroVenda::estado(ctx.home(), TipoRegistro::NFCe, venda);
    if (estado == EstadoRegistro::Pendente && t.tipoPedido != sale::TipoPedido::Valor::Emissao) {
        // A reprint or a cancellation needs to know whether there is an NFC-e at all.
        WorkflowOutcome ignorado;
        (void)resolverPendente(ctx, venda, true, ignorado);
        estado = RegistroVenda::estado(ctx.home(), TipoRegistro::NFCe, venda);
    }
    return estado == EstadoRegistro::Emitido || estado == EstadoRegistro::Cancelado;
}

WorkflowOutcome NfceWorkflows::gerar(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const Modelo& modelo = modeloNfce();

    switch (RegistroVenda::estado(ctx.home(), TipoRegistro::NFCe, venda.venda)) {
    case EstadoRegistro::Pendente: {
        // An NFC-e of this sale went out and its fate is unknown: that comes first.
        WorkflowOutcome desfecho;
        switch (resolverPendente(ctx, venda.venda, false, desfecho)) {
        case Pendencia::Emitida:
        case Pendencia::Aguardando:
            return desfecho;
        case Pendencia::Resolvida:
            break;
        }
        break;
    }
    case EstadoRegistro::Denegado: {
        // The authority denied this sale's NFC-e: another one would be denied too, and cost a number.
        const auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFCe, venda.venda);
        return falha(ctx, textos::denegada(modelo.nome, r ? r->ler(CampoRegistro::Motivo) : r.error()),
                     WorkflowOutcome::Kind::Refused);
    }
    default:
        break;
    }

    // A number the authority finds under another key (a CFe.ini restored from a backup, another
    // till on the same series) is passed over for the next one, within the same sale.
    for (int saltos = 0;; ++saltos) {
        const auto ultimo = Numeracao(ctx, modelo.numeracao).ultimo();
        if (!ultimo) return falha(ctx, ultimo.error());
        config::Settings s = ctx.settings();
        s.setInteger(config::Key::edtSeqNfce, *ultimo);

        Conexao c(ctx, s, kModelo);
        OpcoesMontagem opcoes{ctx.clock().wallNow(), inicioDaContingencia(ctx), {}};
        const auto montada = processaNFCe(c.componente, ctx.tables(), s, opcoes);
        for (const std::string& aviso : opcoes.avisos)
            ctx.ui().event("venda " + std::to_string(venda.venda) + ": " + aviso);
        if (!montada) {
            ctx.appendLogPane({montada.error()});
            return falha(ctx, montada.error());
        }
        nfe::NotaFiscal& nota = c.componente.NotasFiscais.Items(0);
        nota.GerarXML();
        if (auto a = nota.Assinar(); !a) return falha(ctx, a.error());
        if (auto v = nota.Validar(); !v) {
            ctx.appendLogPane({nota.ErroValidacaoCompleto});
            return falha(ctx, v.error());
        }
        ctx.ui().event("venda " + std::to_string(venda.venda) + ": NFC-e assinada e validada pelo pacote " +
                       nota.PacoteValidacao.descricao());
        Documento d;
        d.venda = venda.venda;
        d.numero = nota.NFe.Ide.nNF;
        d.chave = chaveDe(nota);
        d.xml = nota.XMLAssinado.empty() ? nota.XMLOriginal : nota.XMLAssinado;
        d.autorizacao = venda.autorizacao;
        const bool offline = nota.NFe.Ide.tpEmis == 9;
        const nfe::DataHora dhEmi = nota.NFe.Ide.dhEmi;

        Emissao emissao(ctx, modelo, c.componente, c.ws);
        if (auto r = emissao.reservar(d); !r) return falha(ctx, r.error());

        if (offline) {
            // Printed and answered now; the authority receives it from the queue later. The queue
            // names its files by this computer's local time.
            auto fila = FilaContingencia::daNfce(ctx.home());
            if (auto g = fila.guardar(d.venda, d.chave, base::localDateTime(nfe::instanteDe(dhEmi)), d.xml); !g) {
                emissao.liberar(d, g.error());
                return falha(ctx, textos::naoGuardado(modelo.nome, g.error()));
            }
            base::pontoDeParada("contingencia-guardada");
            m_proximaTransmissao = ctx.clock().now() + m_intervaloTransmissao;
            return concluir(ctx, d, true, false, true);
        }

        const Resultado r = emissao.enviar(d);
        if (r.situacao == Situacao::NumeroUsado && saltos < kSaltosDeNumero) {
            emissao.descartar(d, textos::numeroPulado(modelo.nome, d.numero, r.motivo));
            continue;
        }
        return depoisDoEnvio(ctx, emissao, d, r);
    }
}

void NfceWorkflows::imprimir(engine::WorkflowContext& ctx, const std::string& xml, bool cancelamento) {
    auto& ui = ctx.ui();
    ui.raiseMainWindow();
    const engine::StatusShown status(
        ui, std::string(cancelamento ? textos::kImprimindoCancelamento : textos::kImprimindoCupom));
    try {
        if (!m_printer) throw std::runtime_error("impressão do DANFCe não disponível nesta versão do Quillet");
        nfe::TNFeComponent leitor;
        const auto lido = leitor.NotasFiscais.LoadFromString(xml);
        if (!lido || !*lido) throw std::runtime_error(lido ? "XML sem NFC-e" : lido.error());
        const nfe::TNFe& nfce = leitor.NotasFiscais.Items(0).NFe;
        nfe::DanfeSetup setup = danfeSetupDe(ctx.settings(), kModelo);
        enderecoDeConsulta(setup, nfce, ctx.settings());
        if (cancelamento) {
            setup.cancelada = true;
            m_printer->imprimirDANFCeCancelamento(nfce, setup);
        } else {
            m_printer->imprimirDANFCe(nfce, setup);
        }
    } catch (const std::exception& e) {
        // The NFC-e stands and its line goes out: a printing failure is the shop's to see.
        ui.event(std::string("falha ao imprimir o DANFCe: ") + e.what());
    }
}

WorkflowOutcome NfceWorkflows::reimprimir(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const Modelo& modelo = modeloNfce();
    if (!registrado(ctx)) return falha(ctx, textos::semRegistro(modelo.nome));
    const auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFCe, venda.venda);
    if (!registro) return falha(ctx, registro.error());
    const std::string chave(base::trim(registro->ler(CampoRegistro::Chave, venda.chave)));
    const std::string numero = registro->ler(CampoRegistro::Numero, venda.nnfe);
    // The key names the file: only in its one valid form.
    if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) return falha(ctx, textos::chaveInvalida(chave));
    const auto arquivo = arquivoDoXml(ctx, chave);
    std::string xml;
    try {
        xml = base::readFileBytes(arquivo);
    } catch (const base::FileError& e) {
        return falha(ctx, textos::arquivoAusente(arquivo.string(), e.what()));
    }
    imprimir(ctx, xml, false);
    return WorkflowOutcome::done({.numero = numero,
                                  .chave = chave,
                                  .xml = comCrLf(xml),
                                  .autorizacao = venda.autorizacao,
                                  .mensagem = std::string(textos::kReimpresso)},
                                 true);
}

std::string NfceWorkflows::eventoDoCancelamento(engine::WorkflowContext& ctx, const std::string& chave) {
    Conexao c(ctx, ctx.settings(), kModelo);
    const auto arquivo = c.ws.arquivoDoEvento(sefaz::kTpEventoCancelamento, chave, 1);
    std::error_code ec;
    if (std::filesystem::exists(arquivo, ec)) {
        try {
            std::string xml = base::readFileBytes(arquivo);
            if (xml.starts_with("<?xml")) {
                const auto fim = xml.find("?>");
                xml.erase(0, fim == std::string::npos ? 0 : fim + 2);
            }
            return xml;
        } catch (const base::FileError& e) {
            ctx.ui().event(std::string("evento de cancelamento ilegível: ") + e.what());
        }
    }
    // Not saved here (settled by a query, or the folder changed): the authority lists it.
    const sefaz::RetornoConsulta q = c.ws.consultarProtocolo(chave);
    if (const auto e = eventoDeCancelamento(q); e && !e->procEventoNFe.empty()) return e->procEventoNFe;
    ctx.ui().event("NFC-e " + chave + " cancelada, mas o XML do evento de cancelamento não foi encontrado (" +
                   comCodigo(q.cStat, q.mensagem) + ")");
    return {};
}

WorkflowOutcome NfceWorkflows::cancelar(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const Modelo& modelo = modeloNfce();
    if (!registrado(ctx)) return falha(ctx, textos::semRegistro(modelo.nome));
    auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFCe, venda.venda);
    if (!registro) return falha(ctx, registro.error());
    const std::string chave(base::trim(registro->ler(CampoRegistro::Chave, venda.chave)));
    const std::string numero = registro->ler(CampoRegistro::Numero, venda.nnfe);
    if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) return falha(ctx, textos::chaveInvalida(chave));
    auto cancelada = [&](const std::string& xmlEvento) {
        return WorkflowOutcome::done({.numero = numero,
                                      .chave = chave,
                                      .xml = comCrLf(xmlEvento),
                                      .autorizacao = venda.autorizacao,
                                      .mensagem = std::string(textos::kCancelado)});
    };
    if (registro->estado() == EstadoRegistro::Cancelado) {
        // Cancelled before; its line may have been lost to a crash. It carries the cancellation
        // event, as the first one did (the record's XML is the NFC-e itself).
        return cancelada(eventoDoCancelamento(ctx, chave));
    }
    if (base::trim(registro->ler(CampoRegistro::Contingencia)) == "1") {
        return falha(ctx, textos::emContingencia(modelo.nome));
    }
    const auto arquivo = arquivoDoXml(ctx, chave);
    std::string xml;
    try {
        xml = base::readFileBytes(arquivo);
    } catch (const base::FileError& e) {
        return falha(ctx, textos::arquivoAusente(arquivo.string(), e.what()));
    }

    const Cancelamento cancelamento = cancelarERegistrar(
        ctx, modelo, *registro, chave, xml, std::string(textos::kJustificativaNfce), loteDeCancelamento(ctx));
    if (!cancelamento.confirmado) {
        if (cancelamento.incerto) return falha(ctx, textos::cancelamentoIncerto(cancelamento.motivo));
        return falha(ctx, textos::cancelamentoRecusado(cancelamento.motivo), WorkflowOutcome::Kind::Refused);
    }
    imprimir(ctx, xml, true);
    ctx.ui().showStatus(std::string(textos::kProcessandoRetorno));
    ctx.ui().hideStatus();
    return cancelada(cancelamento.xmlEvento);
}

void NfceWorkflows::manutencao(engine::WorkflowContext& ctx) {
    consultarAguardando(ctx);
    const auto agora = ctx.clock().now();
    if (m_proximaTransmissao && agora < *m_proximaTransmissao) return;
    m_proximaTransmissao = agora + m_intervaloTransmissao;
    if (!FilaContingencia::daNfce(ctx.home()).vazia()) transmitirContingencia(ctx);
}

void NfceWorkflows::transmitirContingencia(engine::WorkflowContext& ctx) {
    auto fila = FilaContingencia::daNfce(ctx.home());
    const auto itens = fila.itens();
    if (itens.empty()) return;
    auto& ui = ctx.ui();
    for (const auto& item : itens) {
        const int horas = horasDesde(ctx, item.emitidaEm);
        if (horas >= kPrazoContingenciaHoras - 4 && m_atrasoAvisado.insert(item.chave).second) {
            const std::string aviso = textos::contingenciaAtrasada(item.chave, horas);
            ui.event(aviso);
            ui.avisoBox(aviso, "Aviso", engine::Icone::Aviso);
        }
    }
    // Everything goes through one connection only when the authority is answering at all.
    config::Settings s = ctx.settings();
    s.setInteger(config::Key::FormaEmissao, 0);
    Conexao c(ctx, s, kModelo);
    if (const auto st = c.ws.status(); !st.ok()) {
        ui.event("NFC-e em contingência aguardando a SEFAZ: " + comCodigo(st.cStat, st.mensagem));
        return;
    }
    Emissao emissao(ctx, modeloNfce(), c.componente, c.ws);
    for (const auto& item : itens) {
        const auto xml = fila.xml(item);
        if (!xml) continue;
        Documento d;
        d.venda = item.venda;
        d.chave = item.chave;
        d.numero = std::stoi(item.chave.substr(25, 9));
        d.xml = *xml;
        const Resultado r = emissao.enviar(d);
        if (r.situacao == Situacao::Autorizada || r.situacao == Situacao::Denegada) {
            // The record and the saved XML now hold the authorized document; the queue keeps it
            // until both are written (sent again, the authority answers with the same protocol).
            const auto w = base::writeFileAtomically(arquivoDoXml(ctx, d.chave), d.xml);
            auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFCe, d.venda);
            Result<void, std::string> gravado = w;
            if (!registro) {
                gravado = fail(registro.error());
            } else if (gravado && base::trim(registro->ler(CampoRegistro::Chave)) == d.chave) {
                registro->escrever(CampoRegistro::XML, d.xml);
                registro->escrever(CampoRegistro::Protocolo, d.nProt);
                registro->escrever(CampoRegistro::Contingencia, "");
                if (!d.alertas.empty()) registro->escrever(CampoRegistro::Alertas, d.alertas);
                if (r.situacao == Situacao::Denegada) {
                    registro->escrever(CampoRegistro::Status, "3");
                    registro->escrever(CampoRegistro::Motivo, r.motivo);
                }
                gravado = registro->gravar(ctx.home());
            }
            if (!gravado) {
                ui.event("NFC-e " + d.chave + " autorizada, mas não gravada (" + gravado.error() +
                         "); fica na fila de contingência");
                break;
            }
            (void)fila.concluir(item);
            ui.event("NFC-e " + d.chave + " emitida em contingência: " + r.motivo);
            if (!d.alertas.empty()) {
                const std::string aviso = textos::autorizadaComAlertas("NFC-e", d.numero, d.chave, d.alertas);
                ui.event(aviso);
                ui.avisoBox(aviso, "Aviso", engine::Icone::Aviso);
            }
            if (r.situacao == Situacao::Denegada) {
                ui.avisoBox(textos::contingenciaRejeitada(d.numero, d.chave, r.motivo), "Aviso", engine::Icone::Erro);
            }
            continue;
        }
        if (r.situacao == Situacao::Rejeitada || r.situacao == Situacao::NumeroUsado ||
            r.situacao == Situacao::Cancelada) {
            (void)fila.rejeitar(item, r.motivo);
            const std::string aviso = textos::contingenciaRejeitada(d.numero, d.chave, r.motivo);
            ui.event(aviso);
            ui.avisoBox(aviso, "Aviso", engine::Icone::Erro);
            // The number went to nothing at the authority: the shop voids it (or sends the
            // corrected document under it).
            if (r.situacao == Situacao::Rejeitada) (void)Emissao::registrarLacuna(ctx, modeloNfce(), d, r.motivo);
            continue;
        }
        // No clear answer: the rest waits for the next try, in order.
        ui.event("NFC-e " + d.chave + " em contingência não transmitida: " + r.motivo);
        break;
    }
}

} // namespace quillet::dfe
