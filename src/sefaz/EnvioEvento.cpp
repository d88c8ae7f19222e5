#include "base/AtomicFile.h"
#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "nfe/Assinador.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/Cnpj.h"
#include "nfe/FusoHorario.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/Textos.h"
#include "sefaz/detalhe/Execucao.h"

#include <cstdio>

namespace quillet::sefaz {

using namespace detalhe;

namespace {

// Counts characters, not bytes: the justification's limits are the layout's characters.
std::size_t caracteres(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

} // namespace

std::filesystem::path TWebServices::arquivoDoEvento(int tpEvento, std::string_view chave, int nSeqEvento) const {
    const std::filesystem::path pasta =
        Configuracoes.PathEvento.empty() ? m_componente.Configuracoes.PathSalvar : Configuracoes.PathEvento;
    char seq[8];
    std::snprintf(seq, sizeof seq, "%02d", nSeqEvento);
    return pasta / (std::to_string(tpEvento) + std::string(base::trim(chave)) + seq + "-procEventoNFe.xml");
}

RetornoEvento TWebServices::cancelar(std::string_view chave, std::string_view nProt, std::string_view xJust,
                                     std::int64_t idLote) {
    EventoNFe.Clear();
    TEventoNFe& e = EventoNFe.Add();
    e.InfEvento.chNFe = std::string(base::trim(chave));
    e.InfEvento.tpEvento = kTpEventoCancelamento;
    e.InfEvento.nSeqEvento = 1;
    e.InfEvento.detEvento.nProt = std::string(base::trim(nProt));
    e.InfEvento.detEvento.xJust = std::string(xJust);
    RetornoEvento r = EnviarEvento(idLote);
    if (r.ok() && !r.eventos.empty() && !r.eventos.front().vinculado) {
        // The lot was processed, the cancellation itself refused, or registered without being
        // bound to the document (136): either way the document is not cancelled.
        r.desfecho = Desfecho::Recusado;
        r.cStat = r.eventos.front().cStat;
        r.xMotivo = r.eventos.front().xMotivo;
        r.mensagem = r.xMotivo;
        falhou(r);
        guardar(r);
    }
    return r;
}

RetornoEvento TWebServices::EnviarEvento(std::int64_t idLote) {
    RetornoEvento r;
    r.idLote = std::to_string(idLote);
    EventoNFe.idLote = idLote;
    auto termina = [&](RetornoEvento& ret) -> RetornoEvento& {
        falhou(ret);
        guardar(ret);
        return ret;
    };
    const std::size_t n = EventoNFe.Evento.size();
    if (n == 0) {
        r.mensagem = textos::kNenhumEvento;
        return termina(r);
    }
    if (n > 20) {
        r.mensagem = std::string(textos::kMaximoEventos) + std::to_string(n);
        return termina(r);
    }
    if (idLote < 0 || idLote > 999999999999999LL) {
        r.mensagem = "Número do lote de eventos inválido: " + r.idLote;
        return termina(r);
    }
    Etapa etapa(*this, TStatusNFe::stNFeEvento);
    nfe::TNotasFiscais& notas = m_componente.NotasFiscais;
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    auto certificado = m_componente.SSL.certificado();
    if (!certificado) {
        r.mensagem = certificado.error();
        return termina(r);
    }

    std::optional<NFeAssinada> primeiraNota;
    std::string eventos;
    for (TEventoNFe& ev : EventoNFe.Evento) {
        TInfEvento& e = ev.InfEvento;
        e.chNFe = std::string(base::trim(e.chNFe));
        if (e.nSeqEvento == 0) e.nSeqEvento = 1;
        e.tpAmb = c.Ambiente;
        nfe::NotaFiscal* nota = nullptr;
        std::optional<NFeAssinada> assinada;
        if (notas.Count() > 0) {
            for (std::size_t i = 0; i < notas.Count() && !nota; ++i) {
                auto a = lerNFeAssinada(notas.Items(i).XMLAssinado.empty() ? notas.Items(i).XMLOriginal
                                                                           : notas.Items(i).XMLAssinado);
                const std::string chaveNota = a ? a->chave
                                                : notas.Items(i).NFe.infNFe.ID.substr(
                                                      std::min<std::size_t>(3, notas.Items(i).NFe.infNFe.ID.size()));
                if (e.chNFe.empty() || e.chNFe == chaveNota) {
                    nota = &notas.Items(i);
                    if (e.chNFe.empty()) e.chNFe = chaveNota;
                    if (a) assinada = std::move(*a);
                }
            }
            if (!nota) {
                r.mensagem = std::string(textos::kNaoExisteNFe) + e.chNFe + std::string(textos::kCarregada);
                return termina(r);
            }
        }
        const auto chave = nfe::ChaveAcesso::ler(e.chNFe);
        if (!chave) {
            r.mensagem = std::string(textos::kChaveInvalida) + e.chNFe;
            return termina(r);
        }
        if (e.CNPJ.empty()) {
            e.CNPJ = nota ? nfe::limparCnpjCpf(nota->NFe.Emit.CNPJCPF) : std::string();
            if (e.CNPJ.empty()) e.CNPJ = chave->cnpj();
        } else {
            e.CNPJ = nfe::limparCnpjCpf(e.CNPJ);
        }
        if (e.cOrgao == 0) e.cOrgao = chave->cUF();
        // The issuer's state's legal time, whatever this computer's time zone.
        if (e.dhEvento.isZero()) e.dhEvento = nfe::horaNoFuso(m_relogio.wallNow(), nfe::fusoDoCuf(chave->cUF()));
        if (e.tpEvento == kTpEventoCancelamento) {
            if (e.detEvento.nProt.empty() && nota) e.detEvento.nProt = nota->NFe.procNFe.nProt;
            if (e.detEvento.nProt.empty()) {
                // Asked by key first; a failed query ends the sending with its message.
                RetornoConsulta consulta = consultarChave(e.chNFe, false);
                mudarStatus(TStatusNFe::stNFeEvento);
                if (!consulta.ok()) {
                    static_cast<Retorno&>(r) = consulta;
                    return termina(r);
                }
                e.detEvento.nProt = consulta.nProt;
            }
            if (e.detEvento.nProt.empty()) {
                r.mensagem = std::string(textos::kSemProtocolo) + e.chNFe;
                return termina(r);
            }
            const std::size_t tamanho = caracteres(base::trim(e.detEvento.xJust));
            if (tamanho < 15 || tamanho > 255) {
                r.mensagem = textos::kJustificativa;
                return termina(r);
            }
            e.detEvento.xJust = std::string(base::trim(e.detEvento.xJust));
        }
        auto xml = nfe::assinarXml(gerarEvento(e, nfe::dataHoraComFuso(e.dhEvento)), "infEvento", **certificado);
        if (!xml) {
            r.mensagem = xml.error();
            return termina(r);
        }
        ev.XMLAssinado = std::string(semDeclaracao(*xml));
        ev.RetInfEvento.reset();
        eventos += ev.XMLAssinado;
        if (!primeiraNota && assinada) primeiraNota = assinada;
    }

    // Through the Integrador, a cancellation of a loaded document carries the document's data.
    std::vector<std::pair<std::string, std::string>> extras;
    std::string versaoDados;
    if (primeiraNota && EventoNFe.Evento.front().InfEvento.tpEvento == kTpEventoCancelamento) {
        std::string dh;
        for (const char ch : primeiraNota->dhEmi.substr(0, 19)) {
            if (ch >= '0' && ch <= '9') dh += ch;
        }
        extras = {{"NumeroNFCe", primeiraNota->chave}, {"DataHoraNFCeGerado", dh}, {"ValorNFCe", primeiraNota->vNF}};
        versaoDados = textoVersao(static_cast<int>(c.VersaoDF.raw() / 100));
    }
    Execucao x = executar(
        Servico::RecepcaoEvento, r.idLote, "ped-eve", "eve",
        [&](const std::string& versao) {
            return "<envEvento xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + versao + "\"><idLote>" +
                   r.idLote + "</idLote>" + eventos + "</envEvento>";
        },
        extras, true, false, versaoDados);
    const std::string lote = r.idLote;
    static_cast<Retorno&>(r) = x.base;
    r.idLote = lote;
    if (!x.respondido) return termina(r);
    salvar(r, r.idLote, "eve", x.mensagem, false);
    const auto doc = DocumentoXml::ler(x.mensagem);
    const xmlNode* raiz = doc ? doc->raiz() : nullptr;
    r.cStat = inteiro(textoEm(raiz, "cStat"));
    r.xMotivo = umaLinha(textoEm(raiz, "xMotivo"));
    if (r.cStat == 0) {
        r.desfecho = Desfecho::Incerto;
        r.mensagem = semJulgamento(x.mensagem, textoEm(raiz, "cStat"), r.xMotivo);
        return termina(r);
    }
    const std::vector<ElementoLido> respostas = elementos(*doc, x.mensagem, "retEvento");
    std::vector<bool> usada(respostas.size(), false);
    for (std::size_t i = 0; i < EventoNFe.Evento.size(); ++i) {
        TEventoNFe& ev = EventoNFe.Evento[i];
        // Matched by key, type and sequence; by position when the answer leaves those out.
        std::optional<std::size_t> achada;
        for (std::size_t j = 0; j < respostas.size() && !achada; ++j) {
            if (usada[j]) continue;
            const RetornoDoEvento e = lerRetornoDoEvento(respostas[j].no, {});
            if (e.chNFe == ev.InfEvento.chNFe && e.tpEvento == std::to_string(ev.InfEvento.tpEvento) &&
                (e.nSeqEvento == 0 || e.nSeqEvento == ev.InfEvento.nSeqEvento))
                achada = j;
        }
        if (!achada && i < respostas.size() && !usada[i]) achada = i;
        if (!achada) {
            RetornoDoEvento semResposta;
            semResposta.chNFe = ev.InfEvento.chNFe;
            semResposta.tpEvento = std::to_string(ev.InfEvento.tpEvento);
            semResposta.nSeqEvento = ev.InfEvento.nSeqEvento;
            semResposta.xMotivo = "A resposta da SEFAZ não trouxe o retorno deste evento";
            r.eventos.push_back(std::move(semResposta));
            continue;
        }
        usada[*achada] = true;
        RetornoDoEvento e = lerRetornoDoEvento(respostas[*achada].no, respostas[*achada].xml);
        if (e.registrado) {
            std::string proc = "<procEventoNFe xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" +
                               ev.InfEvento.verEvento + "\">" + ev.XMLAssinado + e.xml + "</procEventoNFe>";
            const auto lido = DocumentoXml::ler(proc);
            const xmlNode* ret = lido ? filho(lido->raiz(), "retEvento") : nullptr;
            if (!ret || namespaceDe(ret) != kNamespaceNFe) {
                proc = "<procEventoNFe xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" +
                       ev.InfEvento.verEvento + "\">" + ev.XMLAssinado + serializar(respostas[*achada].no) +
                       "</procEventoNFe>";
            }
            e.procEventoNFe = std::move(proc);
            const std::filesystem::path arquivo =
                arquivoDoEvento(ev.InfEvento.tpEvento, ev.InfEvento.chNFe, ev.InfEvento.nSeqEvento);
            if (Configuracoes.SalvarEvento && !arquivo.parent_path().empty()) {
                std::error_code ec;
                std::filesystem::create_directories(arquivo.parent_path(), ec);
                const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + e.procEventoNFe;
                if (auto ok = base::writeFileAtomically(arquivo, bytes); ok) {
                    e.arquivo = arquivo;
                } else {
                    r.avisos.push_back(std::string(textos::kArquivoNaoGravado) + arquivo.string() + " (" + ok.error() +
                                       ")");
                }
            }
        }
        ev.RetInfEvento = e;
        r.eventos.push_back(std::move(e));
    }
    r.desfecho = r.cStat == 128 ? Desfecho::Sucesso : Desfecho::Recusado;
    r.mensagem = r.cStat == 128 && !r.eventos.empty() ? r.eventos.front().xMotivo : r.xMotivo;
    if (!r.eventos.empty()) r.dhRecbto = r.eventos.front().dhRegEvento;
    return termina(r);
}

} // namespace quillet::sefaz
