#pragma once

#include "base/Clock.h"
#include "sefaz/Configuracao.h"
#include "sefaz/Eventos.h"
#include "sefaz/Retornos.h"
#include "sefaz/TabelaServicos.h"
#include "sefaz/Transporte.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::nfe {
class TNFeComponent;
class NotaFiscal;
} // namespace quillet::nfe

namespace quillet::sefaz {

// The web services of one fiscal-document component (NFC-e or NF-e): status, authorization with
// the receipt query, protocol query and events, over HTTPS with the taxpayer's certificate (or
// the Integrador's folders for an NFC-e, when configured). Every call returns its outcome as a
// value (see Desfecho) and never throws for what the authority, the network or the Integrador do.
//
// The flows use it like this:
//
//   nfe::TNFeComponent nfce;                     // documents, certificate, schemas, save folder
//   sefaz::TWebServices ws(nfce, configuracoes, observador);
//   ... fill nfce.NotasFiscais, GerarNFe, Assinar, Validar ...
//   const auto r = ws.Enviar("1", true, false);  // or ws.autorizar(xmlAssinado)
//   switch (r.desfecho) {
//   case Desfecho::Sucesso:  // r.documentos[0].nfeProc, .protocolo->nProt; saved as <key>-nfe.xml
//   case Desfecho::Recusado: // r.cStat, r.mensagem: the number may be used again
//   case Desfecho::Incerto:  // the authority may have it: ws.consultarProtocolo(key) first
//   case Desfecho::Falha:    // nothing happened at the authority
//   }
//
// One object serves one thread at a time, as the component it works on; its transport sends one
// request at a time even when shared. The component and the observer must outlive it. Pauses of
// the receipt query and the Integrador's wait use `relogio`.
class TWebServices {
public:
    TWebServices(nfe::TNFeComponent& componente, TConfiguracoesWebServices configuracoes,
                 Observador& observador = semObservador(), base::Clock& relogio = base::systemClock());
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    // Read before each call; a change takes effect with the next one.
    TConfiguracoesWebServices Configuracoes;
    // The component's event list, for EnviarEvento.
    TEventos EventoNFe;

    // --- The clean calls of the workflows -------------------------------------------------

    // Authorizes one signed document (its NFe, or an nfeProc holding it) synchronously, without
    // signing it again: the component's list is emptied and then holds that document; on success
    // it takes the protocol and its XML becomes the nfeProc, saved as <key>-nfe.xml when the
    // component saves documents.
    [[nodiscard]] RetornoAutorizacao autorizar(std::string_view xmlAssinado);
    // The situation of a key at the authority (a loaded document of that key takes the protocol).
    [[nodiscard]] RetornoConsulta consultarProtocolo(std::string_view chave);
    // The cancellation event of a key (nProt empty: the loaded document's, else asked by key);
    // the event list is emptied first. Sucesso only when the event is registered and bound to the document (135, 155).
    [[nodiscard]] RetornoEvento cancelar(std::string_view chave, std::string_view nProt, std::string_view xJust,
                                         std::int64_t idLote = 1);
    [[nodiscard]] RetornoStatus status() { return StatusServico(); }

    // --- The component's calls as the flows know them --------------------------------------

    // Service status: Sucesso on 107. The message is xMotivo (and xObs on its own line); with
    // AjustaAguardaConsultaRet, AguardarConsultaRet becomes tMed seconds.
    [[nodiscard]] RetornoStatus StatusServico();
    // Signs and validates the component's documents, then Envia. Errors: no documents, more than
    // 50, signing and validation errors.
    [[nodiscard]] RetornoAutorizacao Enviar(std::string_view lote, bool sincrono, bool zipado);
    // Sends the component's signed documents as lot `lote`. A lot of one document, and every
    // NFC-e lot, goes synchronously whatever `sincrono` says (the authorities refuse anything
    // else); an asynchronous lot is followed by the receipt query. Documents confirmed take their
    // protocol and become nfeProc.
    [[nodiscard]] RetornoAutorizacao Envia(std::string_view lote, bool sincrono, bool zipado);
    // The receipt query of an asynchronous lot, applied to the component's documents.
    [[nodiscard]] RetornoAutorizacao ConsultarRecibo(std::string_view nRec);
    // Protocol query of `chave`, or with an empty key of every loaded document in turn (the
    // result is the last one's). With AtualizarXMLCancelado a cancelled loaded document gets the
    // cancellation written into its XML.
    [[nodiscard]] RetornoConsulta Consultar(std::string_view chave = {}, bool extrairEventos = false);
    // Sends the event list as lot `idLote`: Sucesso when the lot was processed (128); each event's
    // answer is in the result and in EventoNFe.Evento[i].RetInfEvento.
    [[nodiscard]] RetornoEvento EnviarEvento(std::int64_t idLote);

    // --- After a call -----------------------------------------------------------------------

    // The last call's values, as the flows read them from the service object.
    int cStat = 0;
    std::string xMotivo;
    std::string nRec;
    std::string Protocolo; // of the first document
    std::string ChaveNFe;  // of the first document
    [[nodiscard]] TStatusNFe Status() const { return m_status; }

    // --- Set-up ------------------------------------------------------------------------------

    // Replaces the transport (HTTPS, or the Integrador's folders, chosen by the settings).
    void definirTransporte(std::unique_ptr<Transporte> transporte);
    // The Integrador route's session numbers (0 to 999998); by default the process's generator.
    void definirSorteioSessao(std::function<int()> sorteio);

    // Where a registered event of a key is saved (with SalvarEvento): the event folder, else the
    // documents' folder, and "<tpEvento><key><nSeqEvento in two digits>-procEventoNFe.xml".
    [[nodiscard]] std::filesystem::path arquivoDoEvento(int tpEvento, std::string_view chave, int nSeqEvento) const;

    // The endpoint the lookup rules give for a service with these settings (no network).
    [[nodiscard]] Result<TabelaServicos::Endereco, std::string> endereco(Servico servico) const;

private:
    struct Execucao;
    struct Documento;
    class Etapa;

    [[nodiscard]] Execucao executar(Servico servico, const std::string& prefixo, std::string_view nomePedido,
                                    std::string_view nomeResposta,
                                    const std::function<std::string(const std::string& versao)>& mensagem,
                                    const std::vector<std::pair<std::string, std::string>>& extrasIntegrador,
                                    bool documentoAssinado, bool zip, const std::string& versaoDadosIntegrador);
    void salvar(Retorno& r, std::string_view prefixo, std::string_view nome, std::string_view texto, bool envelope);
    [[nodiscard]] Transporte& transporte();
    [[nodiscard]] std::string secao(bool& semAutoridade) const;
    void mudarStatus(TStatusNFe s);
    void falhou(Retorno& r);
    void guardar(const Retorno& r);
    [[nodiscard]] RetornoAutorizacao enviarLote(std::string_view lote, bool sincrono, bool zipado);
    [[nodiscard]] RetornoAutorizacao consultarRecibo(std::string_view nRec, std::vector<Documento>& docs);
    void aplicarProtocolos(RetornoAutorizacao& r, std::string_view mensagem, std::vector<Documento>& docs);
    // The outcome of a processed lot (104) from its protocols: uncertain while a document has none
    // that can be taken, else authorized when one is.
    void julgarLoteProcessado(RetornoAutorizacao& r, std::string_view mensagem, std::vector<Documento>& docs);
    [[nodiscard]] std::string semProtocolo(const RetornoAutorizacao& r, std::string_view chave) const;
    // The message of an answer read without a judgement in it: "Erro ao obter resposta do
    // webservice." with the status and reason it wrote, on one line; a short excerpt of the answer
    // goes to the log.
    [[nodiscard]] std::string semJulgamento(std::string_view resposta, std::string_view status,
                                            std::string_view motivo);
    [[nodiscard]] RetornoConsulta consultarChave(const std::string& chave, bool extrairEventos);

    nfe::TNFeComponent& m_componente;
    Observador& m_observador;
    base::Clock& m_relogio;
    std::unique_ptr<Transporte> m_transporte;
    bool m_transporteProprio = true; // made from the settings, remade when they change
    std::string m_chaveTransporte;   // the settings the own transport was made with
    std::function<int()> m_sorteio;
    TStatusNFe m_status = TStatusNFe::stIdle;
};

} // namespace quillet::sefaz
