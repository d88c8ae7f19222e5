#include "dfe/Emissao.h"

#include "base/AtomicFile.h"
#include "base/LocalTime.h"
#include "base/PontoDeParada.h"
#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "dfe/Conexao.h"
#include "dfe/Numeracao.h"
#include "dfe/Textos.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/Servicos.h"
#include "sefaz/WebServices.h"

#include <fstream>

namespace quillet::dfe {

using emissao::CampoRegistro;
using emissao::RegistroVenda;

namespace {

// 100, 120 ("autorizado com alertas") and 150 (out of time) authorize.
using sefaz::autorizado;

// The alerts of a protocol as the record and the log keep them: "cMsg - xMsg | ...".
std::string textoDosAlertas(const std::vector<sefaz::Alerta>& alertas) {
    std::string texto;
    for (const sefaz::Alerta& a : alertas) {
        if (!texto.empty()) texto += " | ";
        texto += a.cMsg != 0 ? std::to_string(a.cMsg) + " - " + a.xMsg : a.xMsg;
    }
    return texto;
}
bool denegado(int cStat) {
    return cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302 || cStat == 303;
}
bool cancelado(int cStat) {
    return cStat == 101 || cStat == 151 || cStat == 155;
}

// The authority's "not in our base": it never took the document.
constexpr int kNaoConsta = 217;
constexpr int kDuplicidade = 204;
constexpr int kOutraChave = 539;
// The cancellation event is registered already.
constexpr int kEventoDuplicado = 573;

// The key an answer names ("... [chNFe: 3526...]" or "[chNFe:3526...]").
std::string chaveNoTexto(const std::string& texto) {
    const auto p = texto.find("chNFe:");
    if (p == std::string::npos) return {};
    std::size_t i = p + 6;
    while (i < texto.size() && texto[i] == ' ')
        ++i;
    const std::string chave = texto.substr(i, 44);
    return nfe::ChaveAcesso::ler(chave) && chave.size() == 44 ? chave : std::string();
}

std::string motivoDe(const sefaz::Retorno& r) {
    if (r.cStat != 0 && !r.xMotivo.empty()) return comCodigo(r.cStat, r.xMotivo);
    return r.mensagem.empty() ? r.xMotivo : r.mensagem;
}

// A lot's answer judges the document in its protocol: the protocol's code and reason are the
// authority's word on it ("Lote processado" is only the lot's).
std::string motivoDe(const sefaz::RetornoAutorizacao& r) {
    if (!r.documentos.empty() && r.documentos[0].protocolo && r.documentos[0].protocolo->cStat != 0) {
        const sefaz::Protocolo& p = *r.documentos[0].protocolo;
        return comCodigo(p.cStat, p.xMotivo);
    }
    return motivoDe(static_cast<const sefaz::Retorno&>(r));
}

} // namespace

std::string comCodigo(int cStat, const std::string& texto) {
    return cStat == 0 ? texto : std::to_string(cStat) + " - " + texto;
}

std::optional<sefaz::RetornoDoEvento> eventoDeCancelamento(const sefaz::RetornoConsulta& q) {
    std::optional<sefaz::RetornoDoEvento> achado;
    for (const auto& e : q.eventos) {
        if (e.tpEvento == std::to_string(sefaz::kTpEventoCancelamento) && e.vinculado) achado = e;
    }
    return achado;
}

Cancelamento cancelarNaSefaz(sefaz::TWebServices& ws, const std::string& chave, const std::string& nProt,
                             const std::string& justificativa, std::int64_t lote) {
    Cancelamento resultado;
    const sefaz::RetornoEvento r = ws.cancelar(chave, nProt, justificativa, lote);
    base::pontoDeParada("cancelamento-enviado");
    const sefaz::RetornoDoEvento* evento = r.eventos.empty() ? nullptr : &r.eventos[0];
    if (r.ok() && evento && evento->vinculado) {
        resultado.confirmado = true;
        resultado.protocolo = evento->nProt;
        resultado.xmlEvento = evento->procEventoNFe;
        return resultado;
    }
    // A lot the authority refused as a whole (a schema failure, a stopped service) has no answer
    // for the event: its reason is the lot's.
    const bool loteRecusado = evento && evento->cStat == 0 && r.cStat != 0 && r.cStat != 128;
    resultado.motivo =
        evento && !loteRecusado ? comCodigo(evento->cStat, evento->xMotivo) : comCodigo(r.cStat, r.mensagem);
    if ((evento && evento->cStat == kEventoDuplicado) || r.desfecho == sefaz::Desfecho::Incerto) {
        const sefaz::RetornoConsulta q = ws.consultarProtocolo(chave);
        if (q.ok() && q.cancelada) {
            resultado.confirmado = true;
            if (const auto e = eventoDeCancelamento(q)) {
                resultado.protocolo = e->nProt;
                resultado.xmlEvento = e->procEventoNFe.empty() ? e->xml : e->procEventoNFe;
                // Kept with the events the service saves, for the shop's books, when its own
                // answer never came.
                const auto arquivo = ws.arquivoDoEvento(sefaz::kTpEventoCancelamento, chave, 1);
                std::error_code ec;
                if (!e->procEventoNFe.empty() && ws.Configuracoes.SalvarEvento && !arquivo.parent_path().empty() &&
                    !std::filesystem::exists(arquivo, ec)) {
                    std::filesystem::create_directories(arquivo.parent_path(), ec);
                    (void)base::writeFileAtomically(arquivo,
                                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + e->procEventoNFe);
                }
            }
        } else {
            resultado.incerto = r.desfecho == sefaz::Desfecho::Incerto;
        }
    }
    return resultado;
}

std::int64_t loteDeCancelamento(engine::WorkflowContext& ctx) {
    return std::stoll(base::formatLocalTime(ctx.clock().wallNow(), "%y%m%d%H%M"));
}

Cancelamento cancelarERegistrar(engine::WorkflowContext& ctx, const Modelo& modelo, RegistroVenda& registro,
                                const std::string& chave, const std::string& xml, const std::string& justificativa,
                                std::int64_t lote) {
    Conexao c(ctx, ctx.settings(), modelo.mod);
    c.componente.NotasFiscais.Clear();
    (void)c.componente.NotasFiscais.LoadFromString(xml);
    std::string nProt = registro.ler(CampoRegistro::Protocolo);
    if (c.componente.NotasFiscais.Count() > 0 && !c.componente.NotasFiscais.Items(0).NFe.procNFe.nProt.empty())
        nProt = c.componente.NotasFiscais.Items(0).NFe.procNFe.nProt;
    const Cancelamento cancelamento = cancelarNaSefaz(c.ws, chave, nProt, justificativa, lote);
    if (!cancelamento.confirmado) return cancelamento;
    // The authority has cancelled it: the record says so before anything else can fail.
    registro.escrever(CampoRegistro::ChaveCancelamento, cancelamento.protocolo);
    registro.escrever(CampoRegistro::Status, "2");
    if (auto w = registro.gravar(ctx.home()); !w)
        ctx.ui().messageBox(textos::cancelamentoNaoGravado(modelo.nome, w.error()));
    base::pontoDeParada("cancelamento-registrado");
    return cancelamento;
}

const Modelo& modeloNfce() {
    static const Modelo m{65,      emissao::TipoRegistro::NFCe, config::Key::edtSeqNfce,
                          "NFC-e", "Notas/NFCe/Inutiliza",      textos::kNfceEmitida.data(),
                          true};
    return m;
}

const Modelo& modeloNfe() {
    static const Modelo m{55,     emissao::TipoRegistro::NFe, config::Key::edtSeqNfe,
                          "NF-e", "Notas/NFe/Inutiliza",      textos::kNfeEmitida.data(),
                          false};
    return m;
}

Result<void, std::string> Emissao::reservar(const Documento& d) {
    RegistroVenda marca = RegistroVenda::pendenteNovo(m_modelo.registro, d.venda);
    marca.escrever(CampoRegistro::Numero, std::to_string(d.numero));
    marca.escrever(CampoRegistro::Chave, d.chave);
    marca.escrever(CampoRegistro::DataPedido, base::formatLocalTime(m_ctx.clock().wallNow(), "%d/%m/%Y %H:%M:%S"));
    marca.escrever(CampoRegistro::XML, d.xml);
    if (!d.autorizacao.empty()) marca.escrever(CampoRegistro::Autorizacao, d.autorizacao);
    if (auto w = marca.gravar(m_ctx.home()); !w) return fail(textos::naoGuardado(m_modelo.nome, w.error()));
    base::pontoDeParada("marca-gravada");
    if (auto n = Numeracao(m_ctx, m_modelo.numeracao).reservar(d.numero); !n) {
        (void)marca.apagar(m_ctx.home());
        return fail(textos::naoGuardado(m_modelo.nome, n.error()));
    }
    base::pontoDeParada("numero-reservado");
    return {};
}

Resultado Emissao::deAutorizacao(Documento& d, const sefaz::RetornoAutorizacao& r) {
    if (r.documentos.empty() || !r.documentos[0].protocolo) {
        return {Situacao::Incerta, r.cStat, motivoDe(r)};
    }
    const auto& doc = r.documentos[0];
    const sefaz::Protocolo& p = *doc.protocolo;
    if (doc.confirmado && !doc.nfeProc.empty() && (autorizado(p.cStat) || denegado(p.cStat))) {
        d.xml = doc.nfeProc;
        d.nProt = p.nProt;
        d.alertas = textoDosAlertas(p.alertas);
        return {autorizado(p.cStat) ? Situacao::Autorizada : Situacao::Denegada, p.cStat,
                comCodigo(p.cStat, p.xMotivo)};
    }
    return {Situacao::Incerta, p.cStat, comCodigo(p.cStat, p.xMotivo)};
}

Resultado Emissao::enviar(Documento& d) {
    const sefaz::RetornoAutorizacao r = m_ws.autorizar(d.xml);
    base::pontoDeParada("documento-enviado");
    switch (r.desfecho) {
    case sefaz::Desfecho::Sucesso:
        return deAutorizacao(d, r);
    case sefaz::Desfecho::Recusado: {
        const bool doDocumento = !r.documentos.empty() && r.documentos[0].protocolo;
        const int cStat = doDocumento ? r.documentos[0].protocolo->cStat : r.cStat;
        const std::string motivo = motivoDe(r);
        if (cStat == kDuplicidade || autorizado(cStat) || denegado(cStat)) {
            // The authority holds this very key already (or answered with a judgement of the
            // document itself): its protocol, asked by the key, is the answer.
            m_ctx.ui().event(std::string(m_modelo.nome) + " " + d.chave + ": duplicidade; consultando a chave");
            return consultar(d);
        }
        if (cStat == kOutraChave) {
            const std::string outra = chaveNoTexto(r.xMotivo + " " + r.mensagem);
            if (outra == d.chave) return consultar(d);
            return {Situacao::NumeroUsado, cStat, motivo};
        }
        // A refusal of the lot (service stopped, consumption, the message itself) judged no
        // document: this one was not taken, and may go again as it is.
        if (!doDocumento) return {Situacao::NaoEnviada, cStat, motivo};
        return {Situacao::Rejeitada, cStat, motivo};
    }
    case sefaz::Desfecho::Incerto: {
        // The authority may have it: only its own answer by key settles it.
        m_ctx.ui().event(std::string(m_modelo.nome) + " " + d.chave + ": sem resposta clara (" + motivoDe(r) +
                         "); consultando a chave");
        Resultado q = consultar(d);
        // "Not found" right after a send cut short may only mean the authority has not finished
        // with it: only a later query may let the number go.
        if (q.situacao == Situacao::Rejeitada) q.situacao = Situacao::Incerta;
        if (q.situacao == Situacao::Incerta) q.motivo = motivoDe(r) + "; " + q.motivo;
        return q;
    }
    case sefaz::Desfecho::Falha:
        break;
    }
    return {Situacao::NaoEnviada, r.cStat, motivoDe(r)};
}

Resultado Emissao::consultar(Documento& d) {
    // The signed document in the list takes the protocol the answer carries.
    m_componente.NotasFiscais.Clear();
    (void)m_componente.NotasFiscais.LoadFromString(d.xml);
    const sefaz::RetornoConsulta q = m_ws.consultarProtocolo(d.chave);
    base::pontoDeParada("chave-consultada");
    const std::string motivo = motivoDe(q);
    if (q.desfecho == sefaz::Desfecho::Recusado && q.cStat == kNaoConsta) {
        return {Situacao::Rejeitada, q.cStat, motivo};
    }
    if (q.desfecho != sefaz::Desfecho::Sucesso) return {Situacao::Incerta, q.cStat, motivo};
    const int cStat = q.protocolo ? q.protocolo->cStat : q.cStat;
    std::string xml;
    if (m_componente.NotasFiscais.Count() > 0) xml = m_componente.NotasFiscais.Items(0).XMLOriginal;
    const bool processado = xml.find("<protNFe") != std::string::npos;
    if (q.cancelada || cancelado(q.cStat)) {
        if (processado) d.xml = xml;
        d.nProt = q.nProt;
        return {Situacao::Cancelada, q.cStat, motivo};
    }
    if (!processado) {
        // Confirmed at the authority, but its protocol could not be joined to this document.
        return {Situacao::Incerta, q.cStat, motivo};
    }
    d.xml = xml;
    d.nProt = q.nProt;
    if (q.protocolo) d.alertas = textoDosAlertas(q.protocolo->alertas);
    if (autorizado(cStat)) return {Situacao::Autorizada, cStat, motivo};
    if (denegado(cStat)) return {Situacao::Denegada, cStat, motivo};
    return {Situacao::Incerta, cStat, motivo};
}

void Emissao::liberar(engine::WorkflowContext& ctx, const Modelo& modelo, const Documento& d,
                      const std::string& motivo) {
    Numeracao numeracao(ctx, modelo.numeracao);
    const auto devolvido = numeracao.devolver(d.numero);
    if (!(devolvido && *devolvido) &&
        !registrarLacuna(ctx, modelo, d, devolvido ? motivo : motivo + "; " + devolvido.error())) {
        return; // the mark stays: the number is settled again with it
    }
    base::pontoDeParada("numero-liberado");
    auto marca = RegistroVenda::carregar(ctx.home(), modelo.registro, d.venda);
    if (auto apagada = marca ? marca->apagar(ctx.home()) : Result<void, std::string>(fail(marca.error())); !apagada) {
        // The mark stays, and with it the number: nobody else may take it.
        (void)numeracao.reservar(d.numero);
        ctx.ui().event(std::string(modelo.nome) + " número " + std::to_string(d.numero) + ": " + apagada.error());
    }
}

void Emissao::descartar(const Documento& d, const std::string& motivo) {
    if (auto marca = RegistroVenda::carregar(m_ctx.home(), m_modelo.registro, d.venda)) {
        (void)marca->apagar(m_ctx.home());
    }
    m_ctx.ui().event(std::string(m_modelo.nome) + " número " + std::to_string(d.numero) + ": " + motivo);
}

bool Emissao::registrarLacuna(engine::WorkflowContext& ctx, const Modelo& modelo, const Documento& d,
                              const std::string& motivo) {
    // One line per number: the reason cannot break the line or its fields.
    std::string limpo = motivo;
    for (char& c : limpo) {
        if (c == '\r' || c == '\n' || c == ';') c = ' ';
    }
    const std::string texto = textos::numeroParaInutilizar(modelo.nome, d.numero, d.venda, limpo);
    const auto pasta = config::resolvePath(ctx.home(), modelo.pastaInutiliza);
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    std::ofstream lista(pasta / "NumerosAInutilizar.txt", std::ios::app | std::ios::binary);
    lista << base::formatLocalTime(ctx.clock().wallNow(), "%d/%m/%Y %H:%M:%S") << ";" << d.numero << ";" << d.venda
          << ";" << d.chave << ";" << limpo << "\r\n";
    lista.flush();
    if (!lista) {
        ctx.ui().event(texto + " (a lista " + (pasta / "NumerosAInutilizar.txt").string() + " não pôde ser gravada)");
        return false;
    }
    ctx.ui().event(texto);
    ctx.ui().avisoBox(texto, "Aviso", engine::Icone::Aviso);
    return true;
}

Emissao::Pendente Emissao::pendente(engine::WorkflowContext& ctx, const Modelo& modelo, int venda) {
    Pendente p;
    p.d.venda = venda;
    const auto marca = RegistroVenda::carregar(ctx.home(), modelo.registro, venda);
    if (!marca) {
        p.legivel = p.completo = false;
        p.erro = marca.error();
        return p;
    }
    Documento& d = p.d;
    const auto numero = base::parseInteger(base::trim(marca->ler(CampoRegistro::Numero)));
    d.numero = numero.value_or(0);
    d.chave = std::string(base::trim(marca->ler(CampoRegistro::Chave)));
    d.xml = marca->ler(CampoRegistro::XML);
    d.autorizacao = marca->ler(CampoRegistro::Autorizacao);
    if (d.numero <= 0 || d.chave.size() != 44 || !nfe::ChaveAcesso::ler(d.chave) || d.xml.empty()) {
        p.completo = false;
        p.erro = textos::marcaIncompleta(modelo.nome, venda);
    }
    return p;
}

} // namespace quillet::dfe
