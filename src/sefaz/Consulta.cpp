#include "base/TextHelpers.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/NFeR.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/Textos.h"
#include "sefaz/detalhe/Execucao.h"
#include "xml/Erros.h"

namespace quillet::sefaz {

using namespace detalhe;

RetornoConsulta TWebServices::consultarProtocolo(std::string_view chave) {
    return Consultar(chave, false);
}

RetornoConsulta TWebServices::consultarChave(const std::string& chaveTexto, bool extrairEventos) {
    RetornoConsulta r;
    const auto chave = nfe::ChaveAcesso::ler(base::trim(chaveTexto));
    if (!chave) {
        r.mensagem = std::string(textos::kChaveInvalida) + chaveTexto;
        return r;
    }
    r.chNFe = chave->texto();
    Etapa etapa(*this, TStatusNFe::stNFeConsulta);
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    Execucao x = executar(Servico::ConsultaProtocolo, r.chNFe, "ped-sit", "sit",
                          [&](const std::string& versao) {
                              return "<consSitNFe xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + versao +
                                     "\"><tpAmb>" + std::to_string(c.Ambiente) +
                                     "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + r.chNFe + "</chNFe></consSitNFe>";
                          },
                          {}, false, false, {});
    const std::string chNFe = r.chNFe;
    static_cast<Retorno&>(r) = x.base;
    r.chNFe = chNFe;
    if (!x.respondido) return r;
    salvar(r, r.chNFe, "sit", x.mensagem, false);
    const auto doc = DocumentoXml::ler(x.mensagem);
    const xmlNode* raiz = doc ? doc->raiz() : nullptr;
    r.cStat = inteiro(textoEm(raiz, "cStat"));
    r.xMotivo = umaLinha(textoEm(raiz, "xMotivo"));
    r.dhRecbto = textoEm(raiz, "dhRecbto");
    if (r.cStat == 0) {
        r.desfecho = Desfecho::Falha;
        r.mensagem = semJulgamento(x.mensagem, textoEm(raiz, "cStat"), r.xMotivo);
        return r;
    }
    if (const auto prot = elementos(*doc, x.mensagem, "protNFe"); !prot.empty()) {
        sefaz::Protocolo p = lerProtocolo(prot.front().no, prot.front().xml);
        // Only this key's protocol, as it may stand for the document (the digest is compared where
        // the document is at hand): anything else leaves the key's situation unknown.
        if (std::string problema = problemaDoProtocolo(p, r.chNFe, {}); !problema.empty()) {
            r.desfecho = Desfecho::Incerto;
            r.mensagem = std::move(problema);
            return r;
        }
        r.protocolo = std::move(p);
        r.nProt = r.protocolo->nProt;
        if (!r.protocolo->dhRecbto.empty()) r.dhRecbto = r.protocolo->dhRecbto;
    }
    // The events listed with the document (the cancellation among them).
    for (const ElementoLido& proc : elementos(*doc, x.mensagem, "procEventoNFe")) {
        const xmlNode* ret = filho(proc.no, "retEvento");
        if (!ret) continue;
        std::string retXml;
        if (const auto t = trechoDoElemento(proc.xml, "retEvento"))
            retXml = proc.xml.substr(t->inicio, t->fim - t->inicio);
        RetornoDoEvento e = lerRetornoDoEvento(ret, retXml.empty() ? serializar(ret) : retXml);
        if (extrairEventos || e.registrado) e.procEventoNFe = proc.xml;
        r.eventos.push_back(std::move(e));
    }
    r.confirmada = processado(r.cStat);
    r.cancelada = cancelado(r.cStat);
    r.desfecho = r.confirmada || r.cancelada ? Desfecho::Sucesso : Desfecho::Recusado;
    r.mensagem = r.xMotivo;
    return r;
}

RetornoConsulta TWebServices::Consultar(std::string_view chave, bool extrairEventos) {
    nfe::TNotasFiscais& notas = m_componente.NotasFiscais;
    std::vector<std::string> chaves;
    if (!base::trim(chave).empty()) {
        chaves.emplace_back(base::trim(chave));
    } else {
        for (std::size_t i = 0; i < notas.Count(); ++i) {
            const auto k = nfe::ChaveAcesso::ler(notas.Items(i).NFe.infNFe.ID);
            chaves.push_back(k ? k->texto() : notas.Items(i).NFe.infNFe.ID);
        }
    }
    RetornoConsulta r;
    if (chaves.empty()) r.mensagem = textos::kNenhumaChave;
    const int versaoDF = static_cast<int>(m_componente.Configuracoes.VersaoDF.raw() / 100);
    for (const std::string& k : chaves) {
        r = consultarChave(k, extrairEventos);
        if (!r.ok()) continue;
        const auto doc = DocumentoXml::ler(r.xmlRetorno);
        const auto prot = doc ? elementos(*doc, r.xmlRetorno, "protNFe") : std::vector<ElementoLido>{};
        for (std::size_t i = 0; i < notas.Count(); ++i) {
            nfe::NotaFiscal& nota = notas.Items(i);
            auto assinada = lerNFeAssinada(nota.XMLAssinado.empty() ? nota.XMLOriginal : nota.XMLAssinado);
            if (!assinada || assinada->chave != r.chNFe) continue;
            bool mudou = false;
            if (r.protocolo && processado(r.protocolo->cStat) && nota.NFe.procNFe.nProt.empty() && !prot.empty()) {
                if (r.protocolo->digVal != assinada->digest) {
                    // The authority holds other content under this key: its protocol is not this
                    // document's, and the document must not pass for authorized.
                    r.desfecho = Desfecho::Incerto;
                    r.mensagem = std::string(textos::kDigestValue) + r.chNFe + std::string(textos::kNaoConfere);
                    continue;
                }
                auto proc = montarNfeProc(assinada->nfe, prot.front(), r.chNFe, textoVersao(versaoDF));
                if (!proc) {
                    r.avisos.push_back(proc.error());
                    continue;
                }
                nota.XMLOriginal = *proc;
                nota.XMLAssinado = *proc;
                mudou = true;
            }
            if (Configuracoes.AtualizarXMLCancelado && r.cancelada &&
                semDeclaracao(nota.XMLOriginal).starts_with("<nfeProc")) {
                for (const RetornoDoEvento& e : r.eventos) {
                    if (e.tpEvento != "110111" || !e.vinculado) continue;
                    if (auto novo = anexarAoNfeProc(semDeclaracao(nota.XMLOriginal), e.xml)) {
                        mudou = mudou || *novo != semDeclaracao(nota.XMLOriginal);
                        nota.XMLOriginal = *novo;
                        nota.XMLAssinado = *novo;
                    }
                }
            }
            if (!mudou) continue;
            try {
                nfe::TNFe lido;
                nfe::TNFeR(lido).lerXml(nota.XMLOriginal);
                nota.NFe.procNFe = lido.procNFe;
                nota.NFe.retEvento = lido.retEvento;
            } catch (const xml::Error&) {
            }
            if (m_componente.Configuracoes.Salvar) {
                if (auto salvo = nota.GravarXML()) {
                    r.arquivo = *salvo;
                } else {
                    r.avisos.push_back(salvo.error());
                }
            }
        }
    }
    falhou(r);
    guardar(r);
    Protocolo = r.nProt;
    ChaveNFe = r.chNFe;
    return r;
}

} // namespace quillet::sefaz
