#include "base/TextHelpers.h"
#include "base/XmlEscape.h"
#include "nfe/NFeR.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/Textos.h"
#include "sefaz/detalhe/Execucao.h"
#include "xml/Erros.h"

#include <algorithm>
#include <chrono>

namespace quillet::sefaz {

using namespace detalhe;

namespace {

// "2026-12-15T10:15:00-03:00" -> "20261215101500", for the Integrador's DataHoraNFCeGerado.
std::string dataHoraCompacta(std::string_view dhEmi) {
    std::string r;
    for (const char c : dhEmi.substr(0, 19)) {
        if (c >= '0' && c <= '9') r += c;
    }
    return r;
}

// vNF with two decimals and a point (the layout writes it so already; older writers may not).
std::string valorDuasCasas(std::string_view vNF) {
    std::string v(base::trim(vNF));
    const std::size_t ponto = v.find('.');
    if (ponto == std::string::npos) return v.empty() ? v : v + ".00";
    const std::size_t casas = v.size() - ponto - 1;
    if (casas < 2) v.append(2 - casas, '0');
    return v;
}

// The document takes the protocol: its model gets procNFe, its XML becomes the nfeProc.
void aplicarNaNota(nfe::NotaFiscal& nota, const std::string& nfeProc) {
    try {
        nfe::TNFe lido;
        nfe::TNFeR(lido).lerXml(nfeProc);
        nota.NFe.procNFe = lido.procNFe;
    } catch (const xml::Error&) {
        // The protocol's date cannot be read into the model; the XML still carries it whole.
    }
    nota.XMLOriginal = nfeProc;
    nota.XMLAssinado = nfeProc;
}

} // namespace

RetornoAutorizacao TWebServices::autorizar(std::string_view xmlAssinado) {
    m_componente.NotasFiscais.Clear();
    auto carregado = m_componente.NotasFiscais.LoadFromString(xmlAssinado);
    if (!carregado || !*carregado) {
        RetornoAutorizacao r;
        r.mensagem = carregado ? std::string(textos::kNenhumaNFe) : carregado.error();
        falhou(r);
        guardar(r);
        return r;
    }
    return Envia("1", true, false);
}

RetornoAutorizacao TWebServices::Enviar(std::string_view lote, bool sincrono, bool zipado) {
    RetornoAutorizacao r;
    const std::size_t n = m_componente.NotasFiscais.Count();
    if (n == 0) r.mensagem = textos::kNenhumaNFe;
    if (n > 50) r.mensagem = std::string(textos::kMaximoNFe) + std::to_string(n);
    if (r.mensagem.empty()) {
        if (auto a = m_componente.NotasFiscais.Assinar(); !a) {
            r.mensagem = a.error();
        } else if (auto v = m_componente.NotasFiscais.Validar(); !v) {
            r.mensagem = v.error();
        }
    }
    if (!r.mensagem.empty()) {
        falhou(r);
        guardar(r);
        return r;
    }
    return Envia(lote, sincrono, zipado);
}

RetornoAutorizacao TWebServices::Envia(std::string_view lote, bool sincrono, bool zipado) {
    RetornoAutorizacao r = enviarLote(lote, sincrono, zipado);
    falhou(r);
    guardar(r);
    nRec = r.nRec;
    Protocolo = r.nProt;
    ChaveNFe = r.chNFe;
    return r;
}

RetornoAutorizacao TWebServices::ConsultarRecibo(std::string_view recibo) {
    std::vector<Documento> docs;
    for (std::size_t i = 0; i < m_componente.NotasFiscais.Count(); ++i) {
        nfe::NotaFiscal& nota = m_componente.NotasFiscais.Items(i);
        if (auto a = lerNFeAssinada(nota.XMLAssinado.empty() ? nota.XMLOriginal : nota.XMLAssinado))
            docs.push_back({&nota, std::move(*a)});
    }
    RetornoAutorizacao r = consultarRecibo(recibo, docs);
    falhou(r);
    guardar(r);
    nRec = r.nRec;
    Protocolo = r.nProt;
    ChaveNFe = r.chNFe;
    return r;
}

RetornoAutorizacao TWebServices::enviarLote(std::string_view lote, bool sincronoPedido, bool zipado) {
    RetornoAutorizacao r;
    const std::size_t n = m_componente.NotasFiscais.Count();
    if (n == 0) {
        r.mensagem = textos::kNenhumaNFe;
        return r;
    }
    if (n > 50) {
        r.mensagem = std::string(textos::kMaximoNFe) + std::to_string(n);
        return r;
    }
    std::vector<Documento> docs;
    for (std::size_t i = 0; i < n; ++i) {
        nfe::NotaFiscal& nota = m_componente.NotasFiscais.Items(i);
        auto a = lerNFeAssinada(nota.XMLAssinado.empty() ? nota.XMLOriginal : nota.XMLAssinado);
        if (!a) {
            r.mensagem = a.error();
            return r;
        }
        docs.push_back({&nota, std::move(*a)});
    }
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    const int versaoDF = static_cast<int>(c.VersaoDF.raw() / 100);
    // The authorities take a single document, and any NFC-e, only synchronously (452 otherwise).
    const bool sincrono = sincronoPedido || n == 1 || c.ModeloDF == 65;
    r.sincrono = sincrono;

    Etapa etapa(*this, TStatusNFe::stNFeRecepcao);
    const std::string prefixo(lote);
    std::vector<std::pair<std::string, std::string>> extras = {
        {"NumeroNFCe", docs[0].assinada.chave},
        {"DataHoraNFCeGerado", dataHoraCompacta(docs[0].assinada.dhEmi)},
        {"ValorNFCe", valorDuasCasas(docs[0].assinada.vNF)}};
    Execucao x = executar(
        Servico::Autorizacao, prefixo, "env-lot", sincrono ? "pro-lot" : "rec",
        [&](const std::string& versao) {
            std::string m = "<enviNFe xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + versao + "\"><idLote>" +
                            base::escapeXml(lote) + "</idLote>";
            if (c.ModeloDF == 65 || versaoDF > 300)
                m += std::string("<indSinc>") + (sincrono ? "1" : "0") + "</indSinc>";
            for (const Documento& d : docs)
                m += d.assinada.nfe;
            return m + "</enviNFe>";
        },
        extras, true, zipado, textoVersao(versaoDF));
    static_cast<Retorno&>(r) = x.base;
    if (!x.respondido) return r;

    const auto doc = DocumentoXml::ler(x.mensagem);
    const xmlNode* raiz = doc ? doc->raiz() : nullptr;
    const std::string cStatLote = textoEm(raiz, "cStat");
    r.cStat = inteiro(cStatLote);
    r.xMotivo = umaLinha(textoEm(raiz, "xMotivo"));
    r.dhRecbto = textoEm(raiz, "dhRecbto");
    r.nRec = std::string(base::trim(textoEm(raiz, "infRec/nRec")));
    const std::string tMed = textoEm(raiz, "infRec/tMed");
    r.tMed = inteiro(tMed);
    if (Configuracoes.AjustaAguardaConsultaRet && !tMed.empty()) Configuracoes.AguardarConsultaRet = r.tMed * 1000;
    const bool temProtocolo = raiz && filho(raiz, "protNFe");

    if (r.cStat < 100 || r.cStat > 9999) {
        // No status the authority uses: nothing says what became of the lot.
        salvar(r, prefixo, sincrono ? "pro-lot" : "rec", x.mensagem, false);
        r.cStat = 0;
        r.desfecho = Desfecho::Incerto;
        r.mensagem = semJulgamento(x.mensagem, cStatLote, r.xMotivo);
        return r;
    }
    if (!sincrono && (temProtocolo || r.cStat == 104)) {
        // An asynchronous lot processed at once: its protocols are judged as a receipt's.
        salvar(r, prefixo, "rec", x.mensagem, false);
        julgarLoteProcessado(r, x.mensagem, docs);
        return r;
    }
    if (sincrono && (temProtocolo || r.cStat != 103)) {
        salvar(r, r.nRec.empty() ? prefixo : r.nRec, r.nRec.empty() ? "pro-lot" : "pro-rec", x.mensagem, false);
        aplicarProtocolos(r, x.mensagem, docs);
        if (r.desfecho == Desfecho::Incerto) return r; // a protocol that cannot be taken as the document's
        const DocumentoLote& primeiro = r.documentos.front();
        if (r.cStat == 104 && !primeiro.protocolo) {
            // Processed, and no word of this document: it may be authorized all the same.
            r.desfecho = Desfecho::Incerto;
            r.mensagem = semProtocolo(r, primeiro.chave);
            return r;
        }
        if (primeiro.protocolo) r.cStat = primeiro.protocolo->cStat;
        const bool ok = inteiro(cStatLote) == 104 && primeiro.confirmado;
        r.desfecho = ok ? Desfecho::Sucesso : Desfecho::Recusado;
        r.mensagem = primeiro.protocolo ? primeiro.protocolo->xMotivo : r.xMotivo;
        return r;
    }

    salvar(r, prefixo, "rec", x.mensagem, false);
    if (r.cStat != 103) {
        r.desfecho = Desfecho::Recusado;
        r.mensagem = r.xMotivo;
        return r;
    }
    if (r.nRec.empty() || !std::all_of(r.nRec.begin(), r.nRec.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        // The lot was received: its documents may be authorized whatever became of the receipt.
        r.desfecho = Desfecho::Incerto;
        r.mensagem = r.nRec.empty() ? semJulgamento(x.mensagem, cStatLote, r.xMotivo)
                                    : "Número de recibo inválido: " + umaLinha(r.nRec, 60);
        return r;
    }
    RetornoAutorizacao recibo = consultarRecibo(r.nRec, docs);
    recibo.sincrono = false;
    recibo.tMed = r.tMed;
    recibo.arquivos.insert(recibo.arquivos.begin(), r.arquivos.begin(), r.arquivos.end());
    recibo.avisos.insert(recibo.avisos.begin(), r.avisos.begin(), r.avisos.end());
    return recibo;
}

RetornoAutorizacao TWebServices::consultarRecibo(std::string_view recibo, std::vector<Documento>& docs) {
    RetornoAutorizacao r;
    r.sincrono = false;
    r.nRec = std::string(recibo);
    if (!std::all_of(recibo.begin(), recibo.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) || recibo.empty()) {
        r.mensagem = "Número de recibo inválido: " + std::string(recibo);
        return r;
    }
    Etapa etapa(*this, TStatusNFe::stNFeRetRecepcao);
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    const int maximo = std::max(Configuracoes.Tentativas, 0) + 1;
    auto pausa = [&](int ms, int consulta) {
        const auto p = std::chrono::milliseconds(std::max(ms, 0));
        m_observador.aguardando(p, consulta, maximo);
        if (p.count() > 0) m_relogio.sleepFor(p);
    };
    pausa(Configuracoes.AguardarConsultaRet, 1);
    std::string mensagem;
    std::string cStatTexto;
    for (int consulta = 1;; ++consulta) {
        Execucao x = executar(Servico::RetAutorizacao, r.nRec, "ped-rec", "pro-rec",
                              [&](const std::string& versao) {
                                  return "<consReciNFe xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" +
                                         versao + "\"><tpAmb>" + std::to_string(c.Ambiente) + "</tpAmb><nRec>" +
                                         r.nRec + "</nRec></consReciNFe>";
                              },
                              {}, false, false, {});
        r.arquivos.insert(r.arquivos.end(), x.base.arquivos.begin(), x.base.arquivos.end());
        r.avisos.insert(r.avisos.end(), x.base.avisos.begin(), x.base.avisos.end());
        if (!x.respondido) {
            // The lot is at the authority: its documents may be authorized whatever this query says.
            r.desfecho = Desfecho::Incerto;
            r.mensagem = x.base.mensagem;
            return r;
        }
        salvar(r, r.nRec, "pro-rec", x.mensagem, false);
        const auto doc = DocumentoXml::ler(x.mensagem);
        cStatTexto = textoEm(doc ? doc->raiz() : nullptr, "cStat");
        r.cStat = inteiro(cStatTexto);
        if (r.cStat < 100 || r.cStat > 9999) r.cStat = 0;
        r.xMotivo = umaLinha(textoEm(doc ? doc->raiz() : nullptr, "xMotivo"));
        r.dhRecbto = textoEm(doc ? doc->raiz() : nullptr, "dhRecbto");
        r.xmlRetorno = x.mensagem;
        mensagem = x.mensagem;
        if (r.cStat != 105 || consulta >= maximo) break;
        pausa(std::max(Configuracoes.IntervaloTentativas, 1000), consulta + 1);
    }
    if (r.cStat == 105) {
        r.desfecho = Desfecho::Incerto;
        r.mensagem = std::string(textos::kEmProcessamento) + r.nRec + " (" + r.xMotivo + ")";
        return r;
    }
    if (r.cStat != 104) {
        // 106 (lot not found) and the like: nothing says the documents were not authorized.
        r.desfecho = r.cStat == 0 ? Desfecho::Incerto : Desfecho::Recusado;
        r.mensagem = r.cStat == 0 ? semJulgamento(mensagem, cStatTexto, r.xMotivo) : r.xMotivo;
        return r;
    }
    julgarLoteProcessado(r, mensagem, docs);
    return r;
}

std::string TWebServices::semProtocolo(const RetornoAutorizacao& r, std::string_view chave) const {
    std::string m = std::string(textos::kSemProtocoloDoDocumento) + std::string(chave) + " (cStat " +
                    std::to_string(r.cStat) + ": " + r.xMotivo + ")";
    // What the answer brought instead, when it is a protocol of none of the lot's documents.
    for (const std::string& aviso : r.avisos) {
        if (aviso.starts_with(textos::kProtocoloSemDocumento)) m += "; " + aviso;
    }
    return m;
}

void TWebServices::julgarLoteProcessado(RetornoAutorizacao& r, std::string_view mensagem,
                                        std::vector<Documento>& docs) {
    aplicarProtocolos(r, mensagem, docs);
    if (r.desfecho == Desfecho::Incerto) return;
    for (const DocumentoLote& d : r.documentos) {
        if (d.protocolo) continue;
        r.desfecho = Desfecho::Incerto;
        r.mensagem = semProtocolo(r, d.chave);
        return;
    }
    std::string naoConfirmadas;
    bool algum = false;
    for (std::size_t i = 0; i < r.documentos.size(); ++i) {
        const DocumentoLote& d = r.documentos[i];
        if (d.confirmado) {
            algum = true;
            continue;
        }
        if (naoConfirmadas.empty()) naoConfirmadas = textos::kNotasNaoConfirmadas;
        naoConfirmadas += std::string(kCrLf) + std::to_string(docs[i].assinada.nNF) + "->" +
                          (d.protocolo ? std::to_string(d.protocolo->cStat) + "-" + d.protocolo->xMotivo
                                       : std::string("0-") + r.xMotivo);
    }
    if (const auto primeiro = std::find_if(r.documentos.begin(), r.documentos.end(),
                                           [](const DocumentoLote& d) { return d.protocolo.has_value(); });
        primeiro != r.documentos.end()) {
        r.cStat = primeiro->protocolo->cStat;
    }
    r.desfecho = algum ? Desfecho::Sucesso : Desfecho::Recusado;
    r.mensagem = naoConfirmadas.empty() ? r.xMotivo : naoConfirmadas;
}

void TWebServices::aplicarProtocolos(RetornoAutorizacao& r, std::string_view mensagem, std::vector<Documento>& docs) {
    r.documentos.clear();
    for (const Documento& d : docs)
        r.documentos.push_back({d.assinada.chave, std::nullopt, false, {}, {}});
    const auto doc = DocumentoXml::ler(mensagem);
    if (!doc) return;
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    auto incerto = [&](std::string motivo) {
        r.desfecho = Desfecho::Incerto;
        if (r.mensagem.empty()) r.mensagem = std::move(motivo);
    };
    const std::vector<ElementoLido> lidos = elementos(*doc, mensagem, "protNFe");
    std::vector<sefaz::Protocolo> protocolos;
    std::vector<int> porDocumento(docs.size(), 0);
    auto documentoDe = [&](const sefaz::Protocolo& p) {
        return std::find_if(docs.begin(), docs.end(), [&](const Documento& d) { return d.assinada.chave == p.chNFe; });
    };
    for (const ElementoLido& prot : lidos) {
        protocolos.push_back(lerProtocolo(prot.no, prot.xml));
        if (const auto it = documentoDe(protocolos.back()); it != docs.end()) ++porDocumento[it - docs.begin()];
    }
    for (std::size_t k = 0; k < lidos.size(); ++k) {
        const sefaz::Protocolo& p = protocolos[k];
        const auto it = documentoDe(p);
        if (it == docs.end()) {
            r.avisos.push_back(std::string(textos::kProtocoloSemDocumento) + umaLinha(p.chNFe, 60));
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(it - docs.begin());
        if (porDocumento[i] > 1) {
            // Which of them is the authority's word? Neither is taken.
            incerto(std::string(textos::kProtocolosRepetidos) + it->assinada.chave);
            continue;
        }
        if (std::string problema = problemaDoProtocolo(p, it->assinada.chave, it->assinada.digest); !problema.empty()) {
            incerto(std::move(problema));
            continue;
        }
        DocumentoLote& dl = r.documentos[i];
        dl.protocolo = p;
        if (r.chNFe.empty()) {
            r.chNFe = p.chNFe;
            r.nProt = p.nProt;
        }
        if (!processado(p.cStat)) continue;
        auto proc =
            montarNfeProc(it->assinada.nfe, lidos[k], p.chNFe, textoVersao(static_cast<int>(c.VersaoDF.raw() / 100)));
        if (!proc) {
            incerto(proc.error());
            continue;
        }
        dl.confirmado = true;
        dl.nfeProc = std::move(*proc);
        aplicarNaNota(*it->nota, dl.nfeProc);
        if (c.Salvar) {
            if (auto salvo = it->nota->GravarXML(); salvo) {
                dl.arquivo = *salvo;
            } else {
                r.avisos.push_back(salvo.error());
            }
        }
    }
}

} // namespace quillet::sefaz
