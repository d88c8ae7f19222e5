#include "sefaz/WebServices.h"

#include "base/AtomicFile.h"
#include "base/Base64.h"
#include "base/Cp1252.h"
#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "nfe/NotasFiscais.h"
#include "nfe/Textos.h"
#include "nfe/Validador.h"
#include "sefaz/Envelope.h"
#include "sefaz/Textos.h"
#include "sefaz/TransporteHttps.h"
#include "sefaz/TransporteIntegrador.h"
#include "sefaz/detalhe/Execucao.h"

namespace quillet::sefaz {

using namespace detalhe;

const char* nomeDesfecho(Desfecho d) {
    switch (d) {
    case Desfecho::Sucesso:
        return "sucesso";
    case Desfecho::Recusado:
        return "recusado";
    case Desfecho::Incerto:
        return "incerto";
    case Desfecho::Falha:
        return "falha";
    }
    return "falha";
}

namespace {

int versaoLayout(const nfe::TNFeComponent& c) {
    return static_cast<int>(c.Configuracoes.VersaoDF.raw() / 100);
}

// The version a schema file names: "consStatServ_v4.00.xsd" -> "4.00".
std::optional<std::string> versaoDoArquivo(const std::filesystem::path& arquivo) {
    const std::string nome = arquivo.stem().string();
    const std::size_t v = nome.rfind("_v");
    if (v == std::string::npos) return std::nullopt;
    const auto versao = lerVersao(std::string_view(nome).substr(v + 2));
    if (!versao) return std::nullopt;
    return textoVersao(*versao);
}

} // namespace

TWebServices::TWebServices(nfe::TNFeComponent& componente, TConfiguracoesWebServices configuracoes,
                           Observador& observador, base::Clock& relogio)
    : Configuracoes(std::move(configuracoes)), m_componente(componente), m_observador(observador), m_relogio(relogio) {}

TWebServices::~TWebServices() = default;

void TWebServices::definirTransporte(std::unique_ptr<Transporte> transporte) {
    m_transporte = std::move(transporte);
    m_transporteProprio = !m_transporte;
}

void TWebServices::definirSorteioSessao(std::function<int()> sorteio) {
    m_sorteio = std::move(sorteio);
    if (m_transporteProprio) m_transporte.reset();
}

Transporte& TWebServices::transporte() {
    if (!m_transporteProprio && m_transporte) return *m_transporte;
    const TConfiguracoesWebServices& c = Configuracoes;
    const bool integrador = c.UsarIntegrador && m_componente.Configuracoes.ModeloDF == 65;
    const std::string chave =
        integrador ? "I|" + c.PastaInputIntegrador.string() + "|" + c.PastaOutputIntegrador.string() + "|" +
                         std::to_string(m_componente.Configuracoes.Ambiente) + "|" + std::to_string(c.TimeoutIntegrador)
                   : "H|" + c.PastaPrograma.string();
    if (m_transporte && chave == m_chaveTransporte) return *m_transporte;
    if (integrador) {
        TransporteIntegrador::Opcoes o;
        o.input = c.PastaInputIntegrador;
        o.output = c.PastaOutputIntegrador;
        o.componente = "NFCE";
        o.ambiente = m_componente.Configuracoes.Ambiente;
        o.timeoutSegundos = c.TimeoutIntegrador;
        m_transporte = std::make_unique<TransporteIntegrador>(o, m_relogio, m_observador, m_sorteio);
    } else {
        net::TrustStore confianca = net::TrustStore::load(c.PastaPrograma);
        for (const std::string& problema : confianca.problems())
            m_observador.registro("Certificado confiável ignorado: " + problema);
        m_transporte =
            std::make_unique<TransporteHttps>(std::move(confianca), [this] { return m_componente.SSL.certificado(); });
    }
    m_chaveTransporte = chave;
    return *m_transporte;
}

void TWebServices::mudarStatus(TStatusNFe s) {
    if (s == m_status) return;
    m_status = s;
    m_observador.statusMudou(s);
}

std::string TWebServices::secao(bool& semAutoridade) const {
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    std::string autoridade(base::trim(Configuracoes.UF));
    for (char& ch : autoridade) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    if (c.FormaEmissao == 6) autoridade = "SVC-AN";
    if (c.FormaEmissao == 7) autoridade = "SVC-RS";
    semAutoridade = autoridade.empty() || (c.Ambiente != 1 && c.Ambiente != 2);
    return std::string(c.ModeloDF == 65 ? "NFCe" : "NFe") + "_" + autoridade + "_" + (c.Ambiente == 1 ? "P" : "H");
}

Result<TabelaServicos::Endereco, std::string> TWebServices::endereco(Servico servico) const {
    bool semAutoridade = false;
    const std::string nome = secao(semAutoridade);
    if (semAutoridade) return fail(std::string(textos::kUrlNaoDefinida) + std::string(dados(servico).classe));
    auto tabela = TabelaServicos::carregar(Configuracoes.PastaPrograma);
    if (!tabela) return fail(tabela.error());
    return tabela->url(nome, dados(servico).chave, versaoLayout(m_componente));
}

void TWebServices::salvar(Retorno& r, std::string_view prefixo, std::string_view nome, std::string_view texto,
                          bool envelope) {
    if (envelope ? !Configuracoes.SalvarEnvelope : !Configuracoes.SalvarMensagens) return;
    const std::filesystem::path& pasta = m_componente.Configuracoes.PathSalvar;
    if (pasta.empty() || texto.empty()) return;
    const std::string arquivo = nomeSeguro(prefixo) + "-" + std::string(nome) + (envelope ? "-soap" : "") + ".xml";
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    // A trace for people: a full disk must not turn an answered call into a failed one.
    if (auto ok = base::writeFileAtomically(pasta / arquivo, texto, false); !ok) {
        r.avisos.push_back(std::string(textos::kArquivoNaoGravado) + (pasta / arquivo).string() + " (" + ok.error() +
                           ")");
        return;
    }
    r.arquivos.push_back(pasta / arquivo);
}

void TWebServices::falhou(Retorno& r) {
    if (r.desfecho != Desfecho::Sucesso && !r.mensagem.empty())
        m_observador.registro(std::string(textos::kPrefixoErro) + r.mensagem);
}

void TWebServices::guardar(const Retorno& r) {
    cStat = r.cStat;
    xMotivo = r.xMotivo;
}

std::string TWebServices::semJulgamento(std::string_view resposta, std::string_view status, std::string_view motivo) {
    m_observador.registro(std::string(textos::kTrechoResposta) + umaLinha(resposta, 200));
    std::string m(textos::kErroObterResposta);
    if (!base::trim(status).empty() || !base::trim(motivo).empty())
        m += " (cStat " + umaLinha(base::trim(status), 10) + ": " + umaLinha(motivo) + ")";
    return m;
}

TWebServices::Execucao TWebServices::executar(Servico servico, const std::string& prefixo, std::string_view nomePedido,
                                              std::string_view nomeResposta,
                                              const std::function<std::string(const std::string&)>& mensagem,
                                              const std::vector<std::pair<std::string, std::string>>& extras,
                                              bool documentoAssinado, bool zip,
                                              const std::string& versaoDadosIntegrador) {
    Execucao x;
    auto falha = [&](std::string texto, Desfecho d = Desfecho::Falha) {
        x.base.desfecho = d;
        x.base.mensagem = std::move(texto);
        return std::move(x);
    };
    const DadosServico& d = dados(servico);
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    const int versaoDF = versaoLayout(m_componente);

    // Where it goes, under which namespace and action.
    bool semAutoridade = false;
    const std::string nomeSecao = secao(semAutoridade);
    if (semAutoridade) return falha(std::string(textos::kUrlNaoDefinida) + std::string(d.classe));
    auto tabela = TabelaServicos::carregar(Configuracoes.PastaPrograma);
    if (!tabela) return falha(tabela.error());
    auto end = tabela->url(nomeSecao, d.chave, versaoDF);
    if (!end) return falha(end.error());
    if (end->url.empty()) return falha(std::string(textos::kUrlNaoDefinida) + std::string(d.classe));
    std::string ns = tabela->valorIndireto(end->caminho, "WSDL", d.chave, versaoDF)
                         .value_or(std::string(kNamespaceWsdl) + std::string(d.nomeWsdl));
    std::string acao = tabela->valorIndireto(end->caminho, "SoapAction", d.chave, versaoDF)
                           .value_or(ns + "/" + std::string(d.operacao));
    if (ns.empty()) return falha(std::string(textos::kServicoNaoDefinido) + std::string(d.classe));
    if (acao.empty()) return falha(std::string(textos::kSoapActionNaoDefinida) + std::string(d.classe));
    if (zip) acao += "Zip";

    // The version of the request: its schema file, else the endpoint's key, else the layout's.
    nfe::Validador validador(c.PathSchemas, c.PacoteSchemas);
    if (auto arquivo = validador.arquivoSchema(d.schemaPedido, textoVersao(versaoDF))) {
        x.versao = versaoDoArquivo(*arquivo).value_or(textoVersao(versaoDF));
    } else if (arquivo.error().starts_with(nfe::textos::kSemSchemas)) {
        return falha(arquivo.error());
    } else {
        x.versao = textoVersao(end->versao.value_or(versaoDF));
    }

    const std::string texto = mensagem(x.versao);
    const std::string dadosMsg = zip ? base::encodeBase64(gzip(texto)) : texto;
    if (servico == Servico::Autorizacao && dadosMsg.size() > 512000) {
        return falha(std::string(textos::kTamanhoExcedido) + std::to_string(dadosMsg.size() / 1024) +
                     std::string(textos::kKbytes));
    }
    ParametrosEnvelope pe;
    pe.namespaceServico = ns;
    pe.cabecalho = versaoDF <= 310;
    pe.cUF = base::ufToCuf(Configuracoes.UF);
    pe.versaoDados = x.versao;
    pe.declaracao = !documentoAssinado;
    pe.zip = zip;
    Chamada chamada;
    chamada.servico = servico;
    chamada.url = end->url;
    chamada.soapAction = acao;
    chamada.envelope = montarEnvelope(pe, dadosMsg);
    chamada.timeoutMs = Configuracoes.TimeOut;
    chamada.tlsMinima = versaoTlsMinima(Configuracoes.SSLType);
    chamada.metodoIntegrador = std::string(d.metodoIntegrador);
    chamada.parametrosIntegrador.emplace_back("versaoDados",
                                              versaoDadosIntegrador.empty() ? x.versao : versaoDadosIntegrador);
    chamada.parametrosIntegrador.emplace_back("cUF", std::to_string(base::ufToCuf(Configuracoes.UF)));
    chamada.parametrosIntegrador.insert(chamada.parametrosIntegrador.end(), extras.begin(), extras.end());
    salvar(x.base, prefixo, nomePedido, texto, false);
    salvar(x.base, prefixo, nomePedido, chamada.envelope, true);

    const bool integrador = m_transporteProprio && Configuracoes.UsarIntegrador && c.ModeloDF == 65;
    if (!integrador && c.ValidarValidadeCertificado) {
        if (auto cert = m_componente.SSL.certificado(); cert && (*cert)->expirado(m_relogio.wallNow()))
            return falha(std::string(nfe::textos::kCertificadoExpirado) + (*cert)->validadeTexto());
    }

    const Envio envio = transporte().enviar(chamada);
    const Desfecho semDecisao = d.alteraSituacao ? Desfecho::Incerto : Desfecho::Falha;
    if (envio.estado == EstadoEnvio::NaoEnviado) return falha(envio.erro);
    if (envio.estado == EstadoEnvio::SemResposta) return falha(envio.erro, semDecisao);

    salvar(x.base, prefixo, nomeResposta, envio.resposta, true);
    const LeituraResposta lida = lerResposta(envio.resposta, d.raizResposta);
    if (lida.mensagem) {
        x.respondido = true;
        x.mensagem = *lida.mensagem;
        x.base.xmlRetorno = x.mensagem;
        return x;
    }
    // Always kept: what the authority (or something in between) said instead.
    salvar(x.base, prefixo, nomeResposta, envio.resposta, false);
    const std::string host = hostDe(chamada.url);
    if (!lida.falha.empty()) {
        return falha(std::string(textos::kErroHttp) + host + std::string(textos::kFalhaSoap) + umaLinha(lida.falha) +
                         (envio.statusHttp > 0 ? " (HTTP " + std::to_string(envio.statusHttp) + ")" : ""),
                     semDecisao);
    }
    // What came instead of an answer is for the log, in a short excerpt; the message names the host.
    if (!envio.resposta.empty())
        m_observador.registro(std::string(textos::kTrechoResposta) + umaLinha(envio.resposta, 200));
    if (envio.statusHttp != 0 && envio.statusHttp != 200) {
        return falha(std::string(textos::kErroHttp) + host + std::string(textos::kRespondeuHttp) +
                         std::to_string(envio.statusHttp),
                     semDecisao);
    }
    return falha(std::string(textos::kErroObterResposta), semDecisao);
}

RetornoStatus TWebServices::StatusServico() {
    Etapa etapa(*this, TStatusNFe::stNFeStatusServico);
    const nfe::TConfiguracoesNFe& c = m_componente.Configuracoes;
    const std::string prefixo = base::formatLocalTime(m_relogio.wallNow(), "%Y%m%d%H%M%S");
    Execucao x = executar(Servico::StatusServico, prefixo, "ped-sta", "sta",
                          [&](const std::string& versao) {
                              return "<consStatServ xmlns=\"" + std::string(kNamespaceNFe) + "\" versao=\"" + versao +
                                     "\"><tpAmb>" + std::to_string(c.Ambiente) + "</tpAmb><cUF>" +
                                     std::to_string(base::ufToCuf(Configuracoes.UF)) +
                                     "</cUF><xServ>STATUS</xServ></consStatServ>";
                          },
                          {}, false, false, {});
    RetornoStatus r = comBase<RetornoStatus>(x.base);
    if (x.respondido) {
        salvar(r, prefixo, "sta", x.mensagem, false);
        const auto doc = DocumentoXml::ler(x.mensagem);
        const xmlNode* raiz = doc ? doc->raiz() : nullptr;
        r.cStat = inteiro(textoEm(raiz, "cStat"));
        r.xMotivo = umaLinha(textoEm(raiz, "xMotivo"));
        r.dhRecbto = textoEm(raiz, "dhRecbto");
        r.dhRetorno = textoEm(raiz, "dhRetorno");
        r.xObs = umaLinha(textoEm(raiz, "xObs"));
        const std::string tMed = textoEm(raiz, "tMed");
        r.tMed = inteiro(tMed);
        if (r.cStat == 0) {
            r.desfecho = Desfecho::Falha;
            r.mensagem = semJulgamento(x.mensagem, textoEm(raiz, "cStat"), r.xMotivo);
        } else {
            r.desfecho = r.cStat == 107 ? Desfecho::Sucesso : Desfecho::Recusado;
            r.mensagem = r.xMotivo + (r.xObs.empty() ? "" : std::string(kCrLf) + r.xObs);
            if (Configuracoes.AjustaAguardaConsultaRet && !tMed.empty())
                Configuracoes.AguardarConsultaRet = r.tMed * 1000;
        }
    }
    falhou(r);
    guardar(r);
    return r;
}

} // namespace quillet::sefaz
