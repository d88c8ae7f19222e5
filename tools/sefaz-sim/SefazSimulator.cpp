#include "SefazSimulator.h"

#include "Regras.h"

#include "base/Sistema.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <zlib.h>
#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quillet::sefazsim {
namespace {

// A new folder of its own under the system's temporary folder (the caller's TMPDIR).
std::filesystem::path novaPastaTemporaria(const std::string& prefixo) {
    std::random_device aleatorio;
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        const auto pasta = std::filesystem::temp_directory_path() / (prefixo + std::to_string(aleatorio()));
        std::error_code ec;
        if (std::filesystem::create_directory(pasta, ec)) return pasta;
    }
    throw std::runtime_error("pasta temporária não criada");
}

constexpr std::string_view kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
constexpr std::string_view kWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

struct InfoServico {
    ServicoSim servico;
    std::string_view wsdl;     // NFeAutorizacao4
    std::string_view operacao; // nfeAutorizacaoLote
    std::string_view raiz;     // enviNFe
    std::string_view resposta; // retEnviNFe
    std::string_view caminho;  // the path it is served under
    std::string_view chave;    // its key in the service table
};

constexpr InfoServico kServicos[] = {
    {ServicoSim::Status, "NFeStatusServico4", "nfeStatusServicoNF", "consStatServ", "retConsStatServ",
     "/ws/NFeStatusServico4.asmx", "NfeStatusServico"},
    {ServicoSim::Autorizacao, "NFeAutorizacao4", "nfeAutorizacaoLote", "enviNFe", "retEnviNFe",
     "/ws/NFeAutorizacao4.asmx", "NFeAutorizacao"},
    {ServicoSim::RetAutorizacao, "NFeRetAutorizacao4", "nfeRetAutorizacaoLote", "consReciNFe", "retConsReciNFe",
     "/ws/NFeRetAutorizacao4.asmx", "NFeRetAutorizacao"},
    {ServicoSim::Consulta, "NFeConsultaProtocolo4", "nfeConsultaNF", "consSitNFe", "retConsSitNFe",
     "/ws/NFeConsultaProtocolo4.asmx", "NfeConsultaProtocolo"},
    {ServicoSim::Evento, "NFeRecepcaoEvento4", "nfeRecepcaoEvento", "envEvento", "retEnvEvento",
     "/ws/NFeRecepcaoEvento4.asmx", "RecepcaoEvento"},
    {ServicoSim::Inutilizacao, "NFeInutilizacao4", "nfeInutilizacaoNF", "inutNFe", "retInutNFe",
     "/ws/NFeInutilizacao4.asmx", "NfeInutilizacao"},
};

// What an authorization with alerts carries when the fault names none.
const std::vector<Alerta> kAlertasPadrao = {
    {101, "Alerta: Regra de validacao em periodo de teste; o documento sera rejeitado quando a regra entrar em "
          "producao"},
    {102, "Alerta: Verifique o preenchimento dos grupos de tributacao do IBS/CBS"},
};

std::string siglaDe(int cUF) {
    static const std::pair<int, const char*> kUfs[] = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"}, {52, "GO"},
        {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"},
        {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
    for (const auto& [codigo, sigla] : kUfs) {
        if (codigo == cUF) return sigla;
    }
    return "SP";
}

// In a schema's text, `velho` becomes `novo` inside the first pattern after the declaration of
// `nome`.
void trocarPadrao(std::string& schema, std::string_view nome, std::string_view velho, std::string_view novo) {
    const std::size_t tipo = schema.find("name=\"" + std::string(nome) + "\"");
    const std::string_view abre = "<xs:pattern value=\"";
    const std::size_t inicio = tipo == std::string::npos ? tipo : schema.find(abre, tipo);
    const std::size_t fim = inicio == std::string::npos ? inicio : schema.find('"', inicio + abre.size());
    const std::size_t p = fim == std::string::npos ? fim : schema.find(velho, inicio + abre.size());
    if (p != std::string::npos && p + velho.size() <= fim) schema.replace(p, velho.size(), novo);
}

std::string lerArquivo(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void gravarArquivo(const std::filesystem::path& p, const std::string& conteudo) {
    std::filesystem::create_directories(p.parent_path());
    const std::filesystem::path tmp = p.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << conteudo;
    }
    std::filesystem::rename(tmp, p);
}

int inteiro(const std::string& t) {
    try {
        std::size_t fim = 0;
        const int v = std::stoi(t, &fim);
        return fim == t.size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

std::optional<std::string> gunzip(std::string_view dados) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    std::string saida;
    char bloco[16384];
    int r = Z_OK;
    while (r == Z_OK && saida.size() < (64u << 20)) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(bloco, sizeof bloco - z.avail_out);
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) return std::nullopt;
    return saida;
}

std::string envelope(std::string_view wsdl, const std::string& mensagem) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + std::string(kSoap12) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><nfeResultMsg xmlns=\"" +
           std::string(kWsdl) + std::string(wsdl) + "\">" + mensagem + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

std::string fault(const std::string& codigo, const std::string& texto) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + std::string(kSoap12) +
           "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:" + codigo +
           "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + escapar(texto) +
           "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

std::string campo(const char* nome, const std::string& valor) {
    return std::string("<") + nome + ">" + escapar(valor) + "</" + nome + ">";
}

std::string motivoDoSchema(const std::vector<std::string>& erros) {
    std::string m = "Rejeicao: Falha no schema XML";
    if (!erros.empty()) m += " - " + erros.front();
    return m.substr(0, 255);
}

// The leading piece of a key the numbering of an issuer counts: CNPJ, model, series, number.
std::string numeracao(const std::string& chave) {
    return chave.substr(6, 14) + "|" + chave.substr(20, 2) + "|" + chave.substr(22, 3) + "|" + chave.substr(25, 9);
}

// The same key with another cNF and its check digit: a document this one is not.
std::string outraChave(const std::string& chave) {
    if (chave.size() != 44) return chave + "0";
    std::string outra = chave;
    char cNF[16];
    std::snprintf(cNF, sizeof cNF, "%08d", (inteiro(chave.substr(35, 8)) + 1) % 100000000);
    outra.replace(35, 8, cNF);
    outra[43] = static_cast<char>('0' + digitoChave(outra.substr(0, 43)));
    return outra;
}

// The digest of other content: the document's with its first byte changed.
std::string outroDigest(const std::string& digVal) {
    std::string bytes = deBase64(digVal).value_or(std::string(20, '\0'));
    if (bytes.empty()) bytes.assign(20, '\0');
    bytes[0] = static_cast<char>(bytes[0] ^ 0x5A);
    return base64(bytes);
}

bool denegacao(int cStat) {
    return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

// The cMsg/xMsg pairs of an infProt read back from disk.
std::vector<Alerta> alertasDe(const xmlNode* infProt) {
    std::vector<Alerta> alertas;
    for (const xmlNode* no = primeiroFilho(infProt); no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        if (nome(no) == "cMsg") alertas.push_back({inteiro(textoDe(no)), {}});
        if (nome(no) == "xMsg" && !alertas.empty()) alertas.back().xMsg = textoDe(no);
    }
    return alertas;
}

bool adulteraProtocolo(TipoFalha t) {
    return t == TipoFalha::ProtocoloOutraChave || t == TipoFalha::ProtocoloSemDigVal ||
           t == TipoFalha::ProtocoloDigValErrado || t == TipoFalha::ProtocoloSemNProt ||
           t == TipoFalha::ProtocoloCStatInvalido;
}

} // namespace

std::optional<ServicoSim> lerServico(std::string_view nome) {
    if (nome == "status") return ServicoSim::Status;
    if (nome == "autorizacao") return ServicoSim::Autorizacao;
    if (nome == "recibo") return ServicoSim::RetAutorizacao;
    if (nome == "consulta") return ServicoSim::Consulta;
    if (nome == "evento") return ServicoSim::Evento;
    if (nome == "inutilizacao") return ServicoSim::Inutilizacao;
    return std::nullopt;
}

std::string_view nomeServico(ServicoSim s) {
    switch (s) {
    case ServicoSim::Status:
        return "status";
    case ServicoSim::Autorizacao:
        return "autorizacao";
    case ServicoSim::RetAutorizacao:
        return "recibo";
    case ServicoSim::Consulta:
        return "consulta";
    case ServicoSim::Evento:
        return "evento";
    case ServicoSim::Inutilizacao:
        return "inutilizacao";
    }
    return "status";
}

std::optional<TipoFalha> lerTipoFalha(std::string_view nome) {
    static const std::pair<std::string_view, TipoFalha> kTipos[] = {{"none", TipoFalha::Nenhuma},
                                                                    {"slow", TipoFalha::Lenta},
                                                                    {"no-answer", TipoFalha::SemResposta},
                                                                    {"http500", TipoFalha::Http500},
                                                                    {"soap-fault", TipoFalha::SoapFault},
                                                                    {"garbage", TipoFalha::Lixo},
                                                                    {"processing", TipoFalha::EmProcessamento},
                                                                    {"down-108", TipoFalha::Paralisado108},
                                                                    {"down-109", TipoFalha::Paralisado109},
                                                                    {"reject", TipoFalha::Rejeicao},
                                                                    {"other-key", TipoFalha::ProtocoloOutraChave},
                                                                    {"no-digval", TipoFalha::ProtocoloSemDigVal},
                                                                    {"wrong-digval", TipoFalha::ProtocoloDigValErrado},
                                                                    {"no-nprot", TipoFalha::ProtocoloSemNProt},
                                                                    {"bad-cstat", TipoFalha::ProtocoloCStatInvalido},
                                                                    {"huge", TipoFalha::RespostaGigante},
                                                                    {"alerts", TipoFalha::AutorizadoComAlertas}};
    for (const auto& [n, t] : kTipos) {
        if (n == nome) return t;
    }
    return std::nullopt;
}

std::optional<std::vector<Alerta>> lerAlertas(std::string_view valor) {
    std::vector<Alerta> alertas;
    std::size_t inicio = 0;
    while (inicio <= valor.size()) {
        const std::size_t fim = std::min(valor.find('|', inicio), valor.size());
        const std::string_view par = valor.substr(inicio, fim - inicio);
        const std::size_t igual = par.find('=');
        if (igual == std::string_view::npos) return std::nullopt;
        const std::string codigo(par.substr(0, igual));
        const std::string texto(par.substr(igual + 1));
        const bool numero = !codigo.empty() && codigo.size() <= 4 &&
                            std::all_of(codigo.begin(), codigo.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!numero || texto.empty() || texto.size() > 200 || alertas.size() == 5) return std::nullopt;
        alertas.push_back({inteiro(codigo), texto});
        inicio = fim + 1;
    }
    return alertas;
}

struct SefazSimulator::Servidor {
    std::unique_ptr<httplib::SSLServer> https;
};

SefazSimulator::SefazSimulator(OpcoesSefazSim opcoes) : m_opcoes(std::move(opcoes)) {
    m_assinante = std::make_unique<Assinante>(m_opcoes.assinaturaCertificado, m_opcoes.assinaturaChave);
    m_schemas = std::make_unique<Schemas>(m_opcoes.schemas / "PL_010d_v1.02");
    // The cancellation package at hand still allows only 15-digit protocols and a digits-only
    // CNPJ; the authorities already issue 17-digit protocols and accept the alphanumeric CNPJ (in
    // the author's CNPJ, the key and so the event's Id), as the newer packages do.
    // In the temporary folder the caller chose (TMPDIR), so a simulator killed before it can
    // remove its copy leaves it where the caller cleans up.
    m_pastaEvento = novaPastaTemporaria("sefaz-sim-evento-");
    for (const auto& e : std::filesystem::directory_iterator(m_opcoes.schemas / "Evento_Canc_v1.01")) {
        std::string texto = lerArquivo(e.path());
        if (e.path().filename() == "tiposBasico_v1.03.xsd") {
            trocarPadrao(texto, "TProt", "[0-9]{15}", "[0-9]{15}|[0-9]{17}");
            trocarPadrao(texto, "TChNFe", "([\\d]{14})", "([0-9A-Z]{12}[0-9]{2})");
            trocarPadrao(texto, "TCnpj", "[0-9]{14}", "[0-9A-Z]{12}[0-9]{2}");
            trocarPadrao(texto, "TCnpjOpc", "[0-9]{0}|[0-9]{14}", "[0-9]{0}|[0-9A-Z]{12}[0-9]{2}");
        } else if (e.path().filename() == "leiauteEventoCancNFe_v1.00.xsd") {
            trocarPadrao(texto, "Id", "ID[0-9]{52}", "ID[0-9]{12}[0-9A-Z]{12}[0-9]{28}");
        }
        gravarArquivo(m_pastaEvento / e.path().filename(), texto);
    }
    m_schemasEvento = std::make_unique<Schemas>(m_pastaEvento);
    carregarAutorizados();
}

SefazSimulator::~SefazSimulator() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(m_pastaEvento, ec);
}

void SefazSimulator::carregarAutorizados() {
    if (m_opcoes.autorizados.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(m_opcoes.autorizados, ec);
    std::vector<std::filesystem::path> eventos;
    for (const auto& e : std::filesystem::directory_iterator(m_opcoes.autorizados, ec)) {
        const std::string nomeArquivo = e.path().filename().string();
        if (nomeArquivo.ends_with("-procEventoNFe.xml")) {
            eventos.push_back(e.path());
            continue;
        }
        if (nomeArquivo.ends_with("-procInutNFe.xml")) {
            Doc doc = lerXml(lerArquivo(e.path()));
            const xmlNode* inf =
                doc ? filhoDe(filhoDe(xmlDocGetRootElement(doc.get()), "retInutNFe"), "infInut") : nullptr;
            if (!inf || textoEm(inf, "cStat") != "102") continue;
            Inutilizacao i{textoEm(inf, "CNPJ"),
                           inteiro(textoEm(inf, "mod")),
                           inteiro(textoEm(inf, "serie")),
                           inteiro(textoEm(inf, "nNFIni")),
                           inteiro(textoEm(inf, "nNFFin")),
                           textoEm(inf, "nProt")};
            m_sequencia =
                std::max(m_sequencia, std::stoll("0" + i.nProt.substr(std::min<std::size_t>(5, i.nProt.size()))));
            m_inutilizacoes.push_back(std::move(i));
            continue;
        }
        if (!nomeArquivo.ends_with("-procNFe.xml")) continue;
        const std::string texto = lerArquivo(e.path());
        Doc doc = lerXml(texto);
        if (!doc) continue;
        const xmlNode* raiz = xmlDocGetRootElement(doc.get());
        const xmlNode* prot = filhoDe(filhoDe(raiz, "protNFe"), "infProt");
        Nota n;
        n.chave = textoEm(prot, "chNFe");
        if (n.chave.size() != 44) continue;
        n.cnpj = n.chave.substr(6, 14);
        n.modelo = inteiro(n.chave.substr(20, 2));
        n.serie = inteiro(n.chave.substr(22, 3));
        n.nNF = inteiro(n.chave.substr(25, 9));
        n.nProt = textoEm(prot, "nProt");
        n.dhRecbto = textoEm(prot, "dhRecbto");
        n.digVal = textoEm(prot, "digVal");
        n.cStat = inteiro(textoEm(prot, "cStat"));
        n.xMotivo = textoEm(prot, "xMotivo");
        n.alertas = alertasDe(prot);
        n.nfeProc = texto;
        const std::size_t a = texto.find("<protNFe");
        const std::size_t b = texto.find("</protNFe>");
        if (a != std::string::npos && b != std::string::npos) n.protNFe = texto.substr(a, b + 10 - a);
        m_sequencia = std::max(m_sequencia, std::stoll("0" + n.nProt.substr(std::min<std::size_t>(5, n.nProt.size()))));
        m_notas[n.chave] = n;
    }
    for (const auto& p : eventos) {
        const std::string texto = lerArquivo(p);
        Doc doc = lerXml(texto);
        if (!doc) continue;
        const xmlNode* inf = filhoDe(filhoDe(xmlDocGetRootElement(doc.get()), "retEvento"), "infEvento");
        const auto it = m_notas.find(textoEm(inf, "chNFe"));
        if (it == m_notas.end()) continue;
        it->second.procEventoCancelamento = texto;
        it->second.nProtCancelamento = textoEm(inf, "nProt");
    }
}

int SefazSimulator::start() {
    if (m_thread.joinable()) return m_porta;
    m_servidor = std::make_unique<Servidor>();
    const OpcoesSefazSim& o = m_opcoes;
    m_servidor->https = std::make_unique<httplib::SSLServer>([&o](SSL_CTX& ctx) {
        if (SSL_CTX_use_certificate_chain_file(&ctx, base::so::nomeParaC(o.certificado).c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(&ctx, base::so::nomeParaC(o.chave).c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(&ctx) != 1 ||
            SSL_CTX_load_verify_locations(&ctx, base::so::nomeParaC(o.caClientes).c_str(), nullptr) != 1)
            return false;
        SSL_CTX_set_client_CA_list(&ctx, SSL_load_client_CA_file(base::so::nomeParaC(o.caClientes).c_str()));
        // The authorities admit only mutual TLS 1.2 or newer.
        SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        // And, as most of their servers, no newer than 1.2: a client certificate is then judged
        // inside the handshake, so a refused one fails the connection before any request, every
        // time (under TLS 1.3 the refusal arrives after the client has started sending).
        SSL_CTX_set_max_proto_version(&ctx, TLS1_2_VERSION);
        if (o.tlsMaxima < 12) {
            // An outdated server: OpenSSL offers TLS 1.0 and 1.1 only at security level 0.
            SSL_CTX_set_security_level(&ctx, 0);
            SSL_CTX_set_min_proto_version(&ctx, TLS1_VERSION);
            SSL_CTX_set_max_proto_version(&ctx, TLS1_1_VERSION);
        }
        // A client that comes back resumes its session; with client certificates OpenSSL needs a
        // context for the sessions it hands out.
        static const unsigned char kContexto[] = "sefaz-sim";
        SSL_CTX_set_session_id_context(&ctx, kContexto, sizeof kContexto - 1);
        return true;
    });
    if (!m_servidor->https->is_valid())
        throw std::runtime_error("certificado, chave ou CA de clientes do servidor TLS inválidos");
    m_servidor->https->Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string cnpj;
        if (req.ssl) {
            if (X509* cert = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl))) {
                cnpj = cnpjDoCertificado(cert);
                X509_free(cert);
            }
        }
        const Resposta r = atender(req.get_header_value("Content-Type"), req.body, cnpj);
        if (r.atraso.count() > 0) std::this_thread::sleep_for(r.atraso);
        if (r.fecharSemResponder && req.ssl) {
            // Processed, never answered: the caller cannot tell what happened.
#ifdef _WIN32
            ::shutdown(static_cast<SOCKET>(SSL_get_fd(req.ssl)), SD_BOTH);
#else
            ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
#endif
            return;
        }
        res.status = r.status;
        res.set_content(r.corpo, r.contentType.c_str());
    });
    m_porta = m_opcoes.porta == 0
                  ? m_servidor->https->bind_to_any_port(m_opcoes.host)
                  : (m_servidor->https->bind_to_port(m_opcoes.host, m_opcoes.porta) ? m_opcoes.porta : -1);
    if (m_porta <= 0) throw std::runtime_error("não foi possível abrir a porta em " + m_opcoes.host);
    m_thread = std::thread([this] { m_servidor->https->listen_after_bind(); });
    while (!m_servidor->https->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_porta;
}

void SefazSimulator::stop() {
    if (m_thread.joinable()) {
        m_servidor->https->stop();
        m_thread.join();
    }
}

std::string SefazSimulator::urlBase() const {
    return "https://" + m_opcoes.host + ":" + std::to_string(m_porta);
}

std::string SefazSimulator::servicosIni() const {
    std::string ini;
    const std::string uf = siglaDe(m_opcoes.cUF);
    const char amb = m_opcoes.tpAmb == 1 ? 'P' : 'H';
    for (const char* modelo : {"NFe", "NFCe"}) {
        ini += std::string("[") + modelo + "_" + uf + "_" + amb + "]\r\n";
        for (const InfoServico& i : kServicos)
            ini += std::string(i.chave) + "_4.00=" + urlBase() + std::string(i.caminho) + "\r\n";
        ini += "\r\n";
    }
    return ini;
}

void SefazSimulator::definirFalha(ServicoSim servico, Falha falha) {
    std::lock_guard trava(m_mutex);
    if (falha.tipo == TipoFalha::Nenhuma) {
        m_falhas.erase(servico);
    } else {
        m_falhas[servico] = std::move(falha);
    }
}

void SefazSimulator::definirRejeicaoSemIBSCBS(bool emVigor) {
    std::lock_guard trava(m_mutex);
    m_opcoes.rejeitarSemIBSCBS = emVigor;
}

void SefazSimulator::limparFalhas() {
    std::lock_guard trava(m_mutex);
    m_falhas.clear();
}

Falha SefazSimulator::consumirFalha(ServicoSim s) {
    const auto it = m_falhas.find(s);
    if (it == m_falhas.end()) return {};
    Falha f = it->second;
    // The 105s of a receipt are counted by the lot, not by the call.
    if (f.tipo == TipoFalha::EmProcessamento) return f;
    if (it->second.vezes > 0 && --it->second.vezes == 0) m_falhas.erase(it);
    return f;
}

std::vector<PedidoRecebido> SefazSimulator::pedidos() const {
    std::lock_guard trava(m_mutex);
    return m_pedidos;
}

std::optional<std::string> SefazSimulator::nfeProc(const std::string& chave) const {
    std::lock_guard trava(m_mutex);
    const auto it = m_notas.find(chave);
    if (it == m_notas.end()) return std::nullopt;
    return it->second.nfeProc;
}

bool SefazSimulator::cancelada(const std::string& chave) const {
    std::lock_guard trava(m_mutex);
    const auto it = m_notas.find(chave);
    return it != m_notas.end() && !it->second.procEventoCancelamento.empty();
}

std::size_t SefazSimulator::autorizadas() const {
    std::lock_guard trava(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_notas.begin(), m_notas.end(), [](const auto& n) { return !denegacao(n.second.cStat); }));
}

bool SefazSimulator::inutilizado(const std::string& cnpj, int modelo, int serie, int nNF) const {
    std::lock_guard trava(m_mutex);
    return std::any_of(m_inutilizacoes.begin(), m_inutilizacoes.end(), [&](const Inutilizacao& i) {
        return i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && i.nNFIni <= nNF && nNF <= i.nNFFin;
    });
}

std::string SefazSimulator::agora() const {
    // The authority's clock in Brasília time, as its answers carry it.
    const std::time_t t = std::time(nullptr) - 3 * 3600;
    const std::tm tm = base::so::horaUtc(t);
    char texto[96];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d-03:00", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return texto;
}

std::string SefazSimulator::novoProtocolo() {
    ++m_sequencia;
    const std::time_t t = std::time(nullptr);
    const std::tm tm = base::so::horaUtc(t);
    char texto[32];
    const int digitosSeq = m_opcoes.digitosProtocolo == 17 ? 12 : 10;
    std::snprintf(texto, sizeof texto, "1%02d%02d%0*lld", m_opcoes.cUF, tm.tm_year % 100, digitosSeq, m_sequencia);
    return texto;
}

std::string SefazSimulator::cabecalho(int cStat, const std::string& xMotivo) const {
    return campo("tpAmb", std::to_string(m_opcoes.tpAmb)) + campo("verAplic", m_opcoes.verAplic) +
           campo("cStat", std::to_string(cStat)) + campo("xMotivo", xMotivo);
}

void SefazSimulator::guardar(const std::string& nomeArquivo, const std::string& conteudo) {
    if (m_opcoes.autorizados.empty()) return;
    gravarArquivo(m_opcoes.autorizados / nomeArquivo, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + conteudo);
}

std::string SefazSimulator::protocolo(Julgamento j, TipoFalha adulteracao) const {
    std::string cStat = std::to_string(j.cStat);
    switch (adulteracao) {
    case TipoFalha::ProtocoloOutraChave:
        j.chave = outraChave(j.chave);
        break;
    case TipoFalha::ProtocoloSemDigVal:
        j.digVal.clear();
        break;
    case TipoFalha::ProtocoloDigValErrado:
        j.digVal = outroDigest(j.digVal);
        break;
    case TipoFalha::ProtocoloSemNProt:
        j.nProt.clear();
        break;
    case TipoFalha::ProtocoloCStatInvalido:
        cStat[1] = 'O'; // "100" reads "1O0"
        break;
    default:
        break;
    }
    const std::string id = j.nProt.empty() ? std::string() : "ID" + j.nProt;
    std::string p =
        "<protNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\"><infProt" +
        (id.empty() ? std::string() : " Id=\"" + id + "\"") + ">" + campo("tpAmb", std::to_string(m_opcoes.tpAmb)) +
        campo("verAplic", m_opcoes.verAplic) + campo("chNFe", j.chave) + campo("dhRecbto", j.dhRecbto) +
        (j.nProt.empty() ? "" : campo("nProt", j.nProt)) + (j.digVal.empty() ? "" : campo("digVal", j.digVal)) +
        campo("cStat", cStat) + campo("xMotivo", j.xMotivo);
    for (const Alerta& a : j.alertas)
        p += campo("cMsg", std::to_string(a.cMsg)) + campo("xMsg", a.xMsg);
    p += "</infProt></protNFe>";
    return id.empty() ? p : m_assinante->assinar(p, id);
}

SefazSimulator::Resposta SefazSimulator::atender(std::string_view contentType, std::string_view corpo,
                                                 const std::string& cnpj) {
    Resposta r;
    const std::string tipo(contentType);
    if (tipo.find("application/soap+xml") == std::string::npos) {
        r.status = 415;
        r.contentType = "text/plain; charset=utf-8";
        r.corpo = "Tipo de conteudo nao aceito: o servico fala SOAP 1.2 (application/soap+xml)";
        return r;
    }
    auto recusa = [&](const std::string& codigo, const std::string& texto) {
        r.status = 500;
        r.corpo = fault(codigo, texto);
        return r;
    };
    Doc doc = lerXml(corpo);
    if (!doc) return recusa("Sender", "Envelope SOAP mal formado");
    const xmlNode* env = xmlDocGetRootElement(doc.get());
    if (nome(env) != "Envelope" || ns(env) != kSoap12) return recusa("VersionMismatch", "Envelope nao e SOAP 1.2");
    const xmlNode* dados = primeiroFilho(filhoDe(env, "Body"));
    const bool zip = nome(dados) == "nfeDadosMsgZip";
    if (!dados || (nome(dados) != "nfeDadosMsg" && !zip)) return recusa("Sender", "Corpo sem nfeDadosMsg");
    const InfoServico* servico = nullptr;
    for (const InfoServico& i : kServicos) {
        if (ns(dados) == std::string(kWsdl) + std::string(i.wsdl)) servico = &i;
    }
    if (!servico || (zip && servico->servico != ServicoSim::Autorizacao))
        return recusa("Sender", "Servico nao reconhecido: " + std::string(ns(dados)));
    const std::string acaoEsperada =
        std::string(kWsdl) + std::string(servico->wsdl) + "/" + std::string(servico->operacao) + (zip ? "Zip" : "");
    if (const std::size_t a = tipo.find("action="); a != std::string::npos) {
        std::string acao = tipo.substr(a + 7);
        if (const std::size_t pv = acao.find(';'); pv != std::string::npos) acao.resize(pv);
        if (!acao.empty() && acao.front() == '"') acao = acao.substr(1, acao.find('"', 1) - 1);
        if (acao != acaoEsperada) return recusa("Sender", "A acao SOAP nao corresponde ao servico: " + acao);
    }
    // The message as a document of its own, as the authority reads (and checks signatures on) it.
    std::string mensagem;
    if (zip) {
        const auto bytes = deBase64(textoDe(dados));
        const auto xml = bytes ? gunzip(*bytes) : std::nullopt;
        if (!xml) return recusa("Sender", "nfeDadosMsgZip nao e gzip em Base64");
        mensagem = *xml;
    } else if (const xmlNode* m = primeiroFilho(dados)) {
        const auto achados = trechos(corpo, nome(m));
        if (!achados.empty()) mensagem = achados.front();
    }
    Doc msg = lerXml(mensagem);
    xmlNode* raiz = msg ? xmlDocGetRootElement(msg.get()) : nullptr;
    if (!raiz) return recusa("Sender", "nfeDadosMsg sem mensagem");

    std::lock_guard trava(m_mutex);
    const Falha f = consumirFalha(servico->servico);
    PedidoRecebido p;
    p.servico = servico->servico;
    p.cnpjCertificado = cnpj;
    p.falha = f.tipo;
    if (f.tipo == TipoFalha::Http500) {
        m_pedidos.push_back(p);
        r.status = 500;
        r.contentType = "text/html; charset=utf-8";
        r.corpo = "<html><body><h1>500 - Internal server error.</h1></body></html>";
        return r;
    }
    if (f.tipo == TipoFalha::SoapFault) {
        m_pedidos.push_back(p);
        return recusa("Receiver", "Erro interno no servidor da SEFAZ. Tente novamente mais tarde.");
    }
    std::string resposta;
    if (nome(raiz) != servico->raiz || ns(raiz) != kNsNFe) {
        p.cStat = 244;
        p.xMotivo = "Rejeicao: Falha na descompactacao da area de dados";
        resposta = "<" + std::string(servico->resposta) + " xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" +
                   cabecalho(p.cStat, p.xMotivo) + "</" + std::string(servico->resposta) + ">";
    } else {
        switch (servico->servico) {
        case ServicoSim::Status:
            resposta = status(raiz, f, p);
            break;
        case ServicoSim::Autorizacao:
            resposta = autorizacao(mensagem, cnpj, f, p);
            break;
        case ServicoSim::RetAutorizacao:
            resposta = recibo(raiz, f, p);
            break;
        case ServicoSim::Consulta:
            resposta = consulta(raiz, f, p);
            break;
        case ServicoSim::Evento:
            resposta = evento(mensagem, cnpj, f, p);
            break;
        case ServicoSim::Inutilizacao:
            resposta = inutilizacao(mensagem, cnpj, f, p);
            break;
        }
    }
    m_pedidos.push_back(p);
    r.corpo = envelope(servico->wsdl, resposta);
    if (f.tipo == TipoFalha::Lenta) r.atraso = f.atraso;
    if (f.tipo == TipoFalha::SemResposta) r.fecharSemResponder = true;
    if (f.tipo == TipoFalha::Lixo) {
        r.contentType = "text/html";
        r.corpo = "\x1f\x8b garbage <<< 502 Bad Gateway >>> \xff\xfe";
    }
    if (f.tipo == TipoFalha::RespostaGigante) {
        // Still a well-formed answer: only a reader that takes it whole would see it is one.
        const std::size_t declaracao = r.corpo.find("?>") + 2;
        r.corpo.insert(declaracao, "<!--" + std::string(f.tamanho, ' ') + "-->");
    }
    return r;
}

std::string SefazSimulator::status(xmlNode* msg, const Falha& f, PedidoRecebido& p) {
    const auto erros = m_schemas->validar(elementoComoTexto(msg), "consStatServ_v4.00.xsd");
    int cStat = 107;
    std::string motivo = "Servico em Operacao";
    if (!erros.empty()) {
        cStat = 215;
        motivo = motivoDoSchema(erros);
    } else if (inteiro(textoEm(msg, "tpAmb")) != m_opcoes.tpAmb) {
        cStat = 252;
        motivo = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
    } else if (inteiro(textoEm(msg, "cUF")) != m_opcoes.cUF) {
        cStat = 226;
        motivo = "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora";
    } else if (f.tipo == TipoFalha::Paralisado108) {
        cStat = 108;
        motivo = "Servico Paralisado Momentaneamente (curto prazo)";
    } else if (f.tipo == TipoFalha::Paralisado109) {
        cStat = 109;
        motivo = "Servico Paralisado sem Previsao";
    } else if (f.tipo == TipoFalha::Rejeicao) {
        cStat = f.cStat;
        motivo = f.xMotivo;
    }
    p.cStat = cStat;
    p.xMotivo = motivo;
    std::string r = "<retConsStatServ xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" +
                    cabecalho(cStat, motivo) + campo("cUF", std::to_string(m_opcoes.cUF)) + campo("dhRecbto", agora());
    if (cStat == 107) r += campo("tMed", std::to_string(m_opcoes.tMed));
    if (cStat == 108 || cStat == 109) r += campo("xObs", "Manutencao programada do ambiente autorizador");
    return r + "</retConsStatServ>";
}

SefazSimulator::Julgamento SefazSimulator::julgarNFe(xmlDoc* doc, xmlNode* nfe, const std::string& textoNFe,
                                                     const std::string& cnpjCert, const Falha& f) {
    xmlNode* inf = filhoDe(nfe, "infNFe");
    const std::string id = atributoDe(inf, "Id");
    Julgamento j;
    j.chave = id.size() == 47 ? id.substr(3) : id;
    j.digVal = digestDaAssinatura(inf);
    j.dhRecbto = agora();
    const std::string& chave = j.chave;
    const std::string cnpj = textoEm(inf, "emit/CNPJ");
    auto recusa = [&](int c, std::string motivo) {
        j.cStat = c;
        j.xMotivo = std::move(motivo);
        return j;
    };
    if (const std::string erro = verificarAssinatura(doc, inf); !erro.empty())
        return recusa(297, "Rejeicao: Assinatura difere do calculado (" + erro + ")");
    if (cnpj.size() != 14 || cnpjCert.size() != 14 || cnpj.substr(0, 8) != cnpjCert.substr(0, 8)) {
        // Through the Integrador no certificate reaches the authority; the Integrador answers for it.
        if (!cnpjCert.empty() || cnpj.size() != 14)
            return recusa(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    }
    if (chave.size() != 44 || digitoChave(chave.substr(0, 43)) != chave[43] - '0')
        return recusa(253, "Rejeicao: Digito Verificador da chave de acesso composta invalida");
    // The key must be the document's own fields.
    const std::string dhEmi = textoEm(inf, "ide/dhEmi");
    char base[64];
    std::snprintf(base, sizeof base, "%02d%s%s%02d%03d%09d%d%08d", inteiro(textoEm(inf, "ide/cUF")),
                  (dhEmi.size() >= 7 ? dhEmi.substr(2, 2) + dhEmi.substr(5, 2) : std::string("0000")).c_str(),
                  cnpj.c_str(), inteiro(textoEm(inf, "ide/mod")), inteiro(textoEm(inf, "ide/serie")),
                  inteiro(textoEm(inf, "ide/nNF")), inteiro(textoEm(inf, "ide/tpEmis")),
                  inteiro(textoEm(inf, "ide/cNF")));
    if (chave.substr(0, 43) != base || inteiro(textoEm(inf, "ide/cDV")) != chave[43] - '0')
        return recusa(502, "Rejeicao: Erro na Chave de Acesso - Campo Id nao corresponde a concatenacao dos campos "
                           "correspondentes");
    if (inteiro(textoEm(inf, "ide/tpAmb")) != m_opcoes.tpAmb)
        return recusa(252, "Rejeicao: Ambiente informado diverge do Ambiente de recebimento");
    if (inteiro(textoEm(inf, "ide/cUF")) != m_opcoes.cUF)
        return recusa(226, "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora");
    const ContextoRegras contexto{std::chrono::system_clock::now(), m_opcoes.conferirHorario};
    if (auto r = julgarRegras(inf, contexto)) return recusa(r->cStat, std::move(r->xMotivo));
    if (const auto it = m_notas.find(chave); it != m_notas.end()) {
        if (denegacao(it->second.cStat))
            return recusa(205, "Rejeicao: NF-e esta denegada na base de dados da SEFAZ [nProt:" + it->second.nProt +
                                   "][dhDeneg:" + it->second.dhRecbto + "]");
        return recusa(204, "Rejeicao: Duplicidade de NF-e [nProt:" + it->second.nProt +
                               "][dhAut:" + it->second.dhRecbto + "]");
    }
    for (const auto& [k, n] : m_notas) {
        if (numeracao(k) == numeracao(chave))
            return recusa(539, "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + k + "]");
    }
    const int modelo = inteiro(chave.substr(20, 2));
    const int serie = inteiro(chave.substr(22, 3));
    const int nNF = inteiro(chave.substr(25, 9));
    for (const Inutilizacao& i : m_inutilizacoes) {
        if (i.cnpj == cnpj && i.modelo == modelo && i.serie == serie && i.nNFIni <= nNF && nNF <= i.nNFFin)
            return recusa(206, "Rejeicao: NF-e ja esta inutilizada na Base de dados da SEFAZ [nProt:" + i.nProt + "]");
    }
    // The tax reform's groups: totals only with items that carry the group (1118) and items that
    // carry it only with the totals (1119); the item group itself by the day of issue (1115), when
    // that rejection is in force.
    const std::string dia = dhEmi.substr(0, 10);
    const bool normal = textoEm(inf, "emit/CRT") == "3";
    const bool totais = filhoDe(filhoDe(inf, "total"), "IBSCBSTot") != nullptr;
    bool algumItem = false;
    for (const xmlNode* det : filhosDe(inf, "det")) {
        const bool temGrupo = filhoDe(filhoDe(det, "imposto"), "IBSCBS") != nullptr;
        algumItem = algumItem || temGrupo;
        if (!temGrupo && m_opcoes.rejeitarSemIBSCBS &&
            ((normal && dia >= "2026-08-03") || (!normal && dia >= "2027-01-01")))
            return recusa(1115, "Rejeicao: Nao informado o grupo de tributacao do IBS/CBS [nItem:" +
                                    atributoDe(det, "nItem") + "]");
    }
    if (totais && !algumItem)
        return recusa(
            1118, "Rejeicao: Informado o grupo de totais do IBS/CBS sem o grupo de tributacao do IBS/CBS nos itens");
    if (!totais && algumItem)
        return recusa(
            1119, "Rejeicao: Informado o grupo de tributacao do IBS/CBS nos itens sem o grupo de totais do IBS/CBS");
    if (f.tipo == TipoFalha::Rejeicao && !denegacao(f.cStat)) return recusa(f.cStat, f.xMotivo);

    // Authorized, or denied: either way the authority keeps the document under a protocol.
    j.cStat = 100;
    j.xMotivo = "Autorizado o uso da NF-e";
    if (f.tipo == TipoFalha::Rejeicao) {
        j.cStat = f.cStat;
        j.xMotivo = f.xMotivo;
    } else if (f.tipo == TipoFalha::AutorizadoComAlertas) {
        j.cStat = 120;
        j.xMotivo = "Autorizado o uso da NF-e com alertas";
        j.alertas = f.alertas.empty() ? kAlertasPadrao : f.alertas;
    }
    j.nProt = novoProtocolo();
    Nota n;
    n.chave = chave;
    n.cnpj = cnpj;
    n.modelo = modelo;
    n.serie = serie;
    n.nNF = nNF;
    n.cStat = j.cStat;
    n.xMotivo = j.xMotivo;
    n.alertas = j.alertas;
    n.nProt = j.nProt;
    n.dhRecbto = j.dhRecbto;
    n.digVal = j.digVal;
    n.protNFe = protocolo(j);
    n.nfeProc = "<nfeProc xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" + textoNFe + n.protNFe + "</nfeProc>";
    guardar(chave + "-procNFe.xml", n.nfeProc);
    m_notas[chave] = std::move(n);
    return j;
}

std::string SefazSimulator::autorizacao(const std::string& mensagem, const std::string& cnpj, const Falha& f,
                                        PedidoRecebido& p) {
    Doc doc = lerXml(mensagem);
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const std::string abre = "<retEnviNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">";
    auto lote = [&](int cStat, const std::string& motivo) {
        p.cStat = cStat;
        p.xMotivo = motivo;
        return abre + cabecalho(cStat, motivo) + campo("cUF", std::to_string(m_opcoes.cUF)) +
               campo("dhRecbto", agora()) + "</retEnviNFe>";
    };
    if (const auto erros = m_schemas->validar(mensagem, "enviNFe_v4.00.xsd"); !erros.empty())
        return lote(215, motivoDoSchema(erros));
    if (f.tipo == TipoFalha::Paralisado108) return lote(108, "Servico Paralisado Momentaneamente (curto prazo)");
    if (f.tipo == TipoFalha::Paralisado109) return lote(109, "Servico Paralisado sem Previsao");
    const std::vector<xmlNode*> notas = filhosDe(raiz, "NFe");
    const bool sincrono = textoEm(raiz, "indSinc") == "1";
    if (sincrono && notas.size() > 1)
        return lote(452, "Rejeicao: Solicitada resposta sincrona para Lote com mais de uma NF-e (indSinc=1)");
    if (!sincrono && notas.size() == 1)
        return lote(452, "Rejeicao: Solicitada resposta assincrona para Lote com somente uma NF-e (indSinc=0)");
    if (!sincrono && inteiro(textoEm(filhoDe(notas.front(), "infNFe"), "ide/mod")) == 65)
        return lote(452, "Rejeicao: NFC-e aceita somente resposta sincrona (indSinc=1)");

    const std::vector<std::string> textos = trechos(mensagem, "NFe");
    if (textos.size() != notas.size()) return lote(215, "Rejeicao: Falha no schema XML - NFe com prefixo de namespace");
    std::vector<Julgamento> julgamentos;
    for (std::size_t i = 0; i < notas.size(); ++i)
        julgamentos.push_back(julgarNFe(doc.get(), notas[i], textos[i], cnpj, f));
    p.chave = julgamentos.front().chave;
    p.cStat = julgamentos.front().cStat;
    if (sincrono) {
        p.xMotivo = julgamentos.front().xMotivo;
        return abre + cabecalho(104, "Lote processado") + campo("cUF", std::to_string(m_opcoes.cUF)) +
               campo("dhRecbto", agora()) + protocolo(julgamentos.front(), f.tipo) + "</retEnviNFe>";
    }
    char nRec[32];
    std::snprintf(nRec, sizeof nRec, "%02d1%012lld", m_opcoes.cUF, ++m_sequencia);
    Recibo recibo;
    recibo.julgamentos = std::move(julgamentos);
    const auto processando = m_falhas.find(ServicoSim::RetAutorizacao);
    if (processando != m_falhas.end() && processando->second.tipo == TipoFalha::EmProcessamento) {
        recibo.emProcessamento = processando->second.vezes;
        m_falhas.erase(processando);
    }
    m_recibos[nRec] = std::move(recibo);
    p.cStat = 103;
    p.xMotivo = "Lote recebido com sucesso";
    return abre + cabecalho(103, p.xMotivo) + campo("cUF", std::to_string(m_opcoes.cUF)) + campo("dhRecbto", agora()) +
           "<infRec>" + campo("nRec", nRec) + campo("tMed", std::to_string(m_opcoes.tMed)) + "</infRec></retEnviNFe>";
}

std::string SefazSimulator::recibo(xmlNode* msg, const Falha& f, PedidoRecebido& p) {
    const std::string nRec = textoEm(msg, "nRec");
    std::string corpo;
    int cStat = 104;
    std::string motivo = "Lote processado";
    const auto it = m_recibos.find(nRec);
    if (const auto erros = m_schemas->validar(elementoComoTexto(msg), "consReciNFe_v4.00.xsd"); !erros.empty()) {
        cStat = 215;
        motivo = motivoDoSchema(erros);
    } else if (f.tipo == TipoFalha::Paralisado108 || f.tipo == TipoFalha::Paralisado109) {
        cStat = f.tipo == TipoFalha::Paralisado108 ? 108 : 109;
        motivo = cStat == 108 ? "Servico Paralisado Momentaneamente (curto prazo)" : "Servico Paralisado sem Previsao";
    } else if (it == m_recibos.end()) {
        cStat = 106;
        motivo = "Lote nao localizado";
    } else if (it->second.emProcessamento > 0) {
        --it->second.emProcessamento;
        cStat = 105;
        motivo = "Lote em processamento";
    } else {
        for (const Julgamento& j : it->second.julgamentos)
            corpo += protocolo(j, f.tipo);
    }
    p.cStat = cStat;
    p.xMotivo = motivo;
    return "<retConsReciNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" +
           campo("tpAmb", std::to_string(m_opcoes.tpAmb)) + campo("verAplic", m_opcoes.verAplic) + campo("nRec", nRec) +
           campo("cStat", std::to_string(cStat)) + campo("xMotivo", motivo) +
           campo("cUF", std::to_string(m_opcoes.cUF)) + campo("dhRecbto", agora()) + corpo + "</retConsReciNFe>";
}

std::string SefazSimulator::consulta(xmlNode* msg, const Falha& f, PedidoRecebido& p) {
    const std::string chave = textoEm(msg, "chNFe");
    p.chave = chave;
    int cStat = 217;
    std::string motivo = "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    std::string corpo;
    const auto it = m_notas.find(chave);
    if (const auto erros = m_schemas->validar(elementoComoTexto(msg), "consSitNFe_v4.00.xsd"); !erros.empty()) {
        cStat = 215;
        motivo = motivoDoSchema(erros);
    } else if (f.tipo == TipoFalha::Paralisado108 || f.tipo == TipoFalha::Paralisado109) {
        cStat = f.tipo == TipoFalha::Paralisado108 ? 108 : 109;
        motivo = cStat == 108 ? "Servico Paralisado Momentaneamente (curto prazo)" : "Servico Paralisado sem Previsao";
    } else if (digitoChave(chave.substr(0, 43)) != chave[43] - '0') {
        cStat = 236;
        motivo = "Rejeicao: Chave de Acesso com digito verificador invalido";
    } else if (inteiro(textoEm(msg, "tpAmb")) != m_opcoes.tpAmb) {
        cStat = 252;
        motivo = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
    } else if (it != m_notas.end()) {
        corpo = it->second.protNFe;
        const Nota& n = it->second;
        if (adulteraProtocolo(f.tipo))
            corpo = protocolo({n.chave, n.digVal, n.nProt, n.dhRecbto, n.xMotivo, n.cStat, n.alertas}, f.tipo);
        cStat = n.cStat;
        motivo = n.xMotivo;
        if (!it->second.procEventoCancelamento.empty()) {
            cStat = 101;
            motivo = "Cancelamento de NF-e homologado";
            std::string proc = it->second.procEventoCancelamento;
            if (proc.starts_with("<?xml")) proc = proc.substr(proc.find("?>") + 2);
            corpo += proc;
        }
    }
    p.cStat = cStat;
    p.xMotivo = motivo;
    return "<retConsSitNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" + cabecalho(cStat, motivo) +
           campo("cUF", std::to_string(m_opcoes.cUF)) + campo("dhRecbto", agora()) + campo("chNFe", chave) + corpo +
           "</retConsSitNFe>";
}

std::string SefazSimulator::evento(const std::string& mensagem, const std::string& cnpjCert, const Falha& f,
                                   PedidoRecebido& p) {
    Doc doc = lerXml(mensagem);
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const std::string idLote = textoEm(raiz, "idLote");
    const std::string cOrgao = std::to_string(m_opcoes.cUF);
    auto lote = [&](int cStat, const std::string& motivo, const std::string& corpo) {
        if (p.cStat == 0) {
            p.cStat = cStat;
            p.xMotivo = motivo;
        }
        return "<retEnvEvento xmlns=\"" + std::string(kNsNFe) + "\" versao=\"1.00\">" + campo("idLote", idLote) +
               campo("tpAmb", std::to_string(m_opcoes.tpAmb)) + campo("verAplic", m_opcoes.verAplic) +
               campo("cOrgao", cOrgao) + campo("cStat", std::to_string(cStat)) + campo("xMotivo", motivo) + corpo +
               "</retEnvEvento>";
    };
    if (const auto erros = m_schemasEvento->validar(mensagem, "envEventoCancNFe_v1.00.xsd"); !erros.empty())
        return lote(215, motivoDoSchema(erros), {});
    if (f.tipo == TipoFalha::Paralisado108) return lote(108, "Servico Paralisado Momentaneamente (curto prazo)", {});
    if (f.tipo == TipoFalha::Paralisado109) return lote(109, "Servico Paralisado sem Previsao", {});
    std::string respostas;
    const std::vector<xmlNode*> eventos = filhosDe(raiz, "evento");
    const std::vector<std::string> textos = trechos(mensagem, "evento");
    if (textos.size() != eventos.size())
        return lote(215, "Rejeicao: Falha no schema XML - evento com prefixo de namespace", {});
    for (std::size_t i = 0; i < eventos.size(); ++i) {
        xmlNode* ev = eventos[i];
        xmlNode* inf = filhoDe(ev, "infEvento");
        const std::string chave = textoEm(inf, "chNFe");
        const std::string tpEvento = textoEm(inf, "tpEvento");
        const std::string seq = textoEm(inf, "nSeqEvento");
        const std::string cnpj = textoEm(inf, "CNPJ");
        const std::string nProt = textoEm(filhoDe(inf, "detEvento"), "nProt");
        int cStat = 135;
        std::string motivo = "Evento registrado e vinculado a NF-e";
        std::string protocoloEvento;
        const auto it = m_notas.find(chave);
        if (const std::string erro = verificarAssinatura(doc.get(), inf); !erro.empty()) {
            cStat = 297;
            motivo = "Rejeicao: Assinatura difere do calculado (" + erro + ")";
        } else if (!cnpjCert.empty() && (cnpj.size() != 14 || cnpj.substr(0, 8) != cnpjCert.substr(0, 8))) {
            cStat = 213;
            motivo = "Rejeicao: CNPJ-Base do Autor difere do CNPJ-Base do Certificado Digital";
        } else if (inteiro(textoEm(inf, "tpAmb")) != m_opcoes.tpAmb) {
            cStat = 252;
            motivo = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";
        } else if (it == m_notas.end()) {
            cStat = 494;
            motivo = "Rejeicao: Chave de Acesso inexistente";
        } else if (!it->second.procEventoCancelamento.empty()) {
            cStat = 573;
            motivo = "Rejeicao: Duplicidade de Evento";
        } else if (denegacao(it->second.cStat)) {
            cStat = 205;
            motivo = "Rejeicao: NF-e esta denegada na base de dados da SEFAZ";
        } else if (nProt != it->second.nProt) {
            cStat = 222;
            motivo = "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado";
        } else if (f.tipo == TipoFalha::Rejeicao) {
            cStat = f.cStat;
            motivo = f.xMotivo;
        } else {
            protocoloEvento = novoProtocolo();
        }
        const std::string dh = agora();
        const std::string id = protocoloEvento.empty() ? std::string() : "ID" + protocoloEvento;
        std::string ret = "<retEvento xmlns=\"" + std::string(kNsNFe) + "\" versao=\"1.00\"><infEvento" +
                          (id.empty() ? std::string() : " Id=\"" + id + "\"") + ">" +
                          campo("tpAmb", std::to_string(m_opcoes.tpAmb)) + campo("verAplic", m_opcoes.verAplic) +
                          campo("cOrgao", cOrgao) + campo("cStat", std::to_string(cStat)) + campo("xMotivo", motivo) +
                          campo("chNFe", chave) + campo("tpEvento", tpEvento) + campo("xEvento", "Cancelamento") +
                          campo("nSeqEvento", seq) + campo("dhRegEvento", dh) +
                          (protocoloEvento.empty() ? "" : campo("nProt", protocoloEvento)) + "</infEvento></retEvento>";
        if (!id.empty()) {
            ret = m_assinante->assinar(ret, id);
            Nota& n = it->second;
            n.nProtCancelamento = protocoloEvento;
            n.procEventoCancelamento = "<procEventoNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"1.00\">" +
                                       textos[i] + ret + "</procEventoNFe>";
            char s[8];
            std::snprintf(s, sizeof s, "%02d", inteiro(seq));
            guardar(tpEvento + chave + s + "-procEventoNFe.xml", n.procEventoCancelamento);
        }
        if (p.chave.empty()) {
            p.chave = chave;
            p.cStat = cStat;
            p.xMotivo = motivo;
        }
        respostas += ret;
    }
    return lote(128, "Lote de Evento Processado", respostas);
}

std::string SefazSimulator::inutilizacao(const std::string& mensagem, const std::string& cnpjCert, const Falha& f,
                                         PedidoRecebido& p) {
    Doc doc = lerXml(mensagem);
    xmlNode* inf = filhoDe(xmlDocGetRootElement(doc.get()), "infInut");
    const std::string id = atributoDe(inf, "Id");
    const std::string cnpj = textoEm(inf, "CNPJ");
    const int modelo = inteiro(textoEm(inf, "mod"));
    const int serie = inteiro(textoEm(inf, "serie"));
    const int inicial = inteiro(textoEm(inf, "nNFIni"));
    const int final = inteiro(textoEm(inf, "nNFFin"));
    p.chave = id;
    std::string nProt;
    // The answer: the range and the protocol only when homologated, which the authority signs.
    auto resposta = [&](int cStat, const std::string& motivo) {
        p.cStat = cStat;
        p.xMotivo = motivo;
        const bool homologada = !nProt.empty();
        std::string r = "<retInutNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\"><infInut" +
                        (homologada ? " Id=\"ID" + nProt + "\"" : std::string()) + ">" + cabecalho(cStat, motivo) +
                        campo("cUF", std::to_string(m_opcoes.cUF));
        if (homologada) {
            for (const char* nome : {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
                r += campo(nome, textoEm(inf, nome));
        }
        r += campo("dhRecbto", agora()) + (homologada ? campo("nProt", nProt) : std::string()) +
             "</infInut></retInutNFe>";
        return homologada ? m_assinante->assinar(r, "ID" + nProt) : r;
    };
    if (const auto erros = m_schemas->validar(mensagem, "inutNFe_v4.00.xsd"); !erros.empty())
        return resposta(215, motivoDoSchema(erros));
    if (f.tipo == TipoFalha::Paralisado108) return resposta(108, "Servico Paralisado Momentaneamente (curto prazo)");
    if (f.tipo == TipoFalha::Paralisado109) return resposta(109, "Servico Paralisado sem Previsao");
    if (auto r = julgarServicoInutilizacao(m_opcoes.cUF, {std::chrono::system_clock::now(), m_opcoes.conferirHorario}))
        return resposta(r->cStat, r->xMotivo);
    if (const std::string erro = verificarAssinatura(doc.get(), inf); !erro.empty())
        return resposta(297, "Rejeicao: Assinatura difere do calculado (" + erro + ")");
    // Through the Integrador no certificate reaches the authority; the Integrador answers for it.
    if (!cnpjCert.empty() && (cnpj.size() != 14 || cnpjCert.size() != 14 || cnpj.substr(0, 8) != cnpjCert.substr(0, 8)))
        return resposta(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
    if (inteiro(textoEm(inf, "tpAmb")) != m_opcoes.tpAmb)
        return resposta(252, "Rejeicao: Ambiente informado diverge do Ambiente de recebimento");
    if (inteiro(textoEm(inf, "cUF")) != m_opcoes.cUF)
        return resposta(226, "Rejeicao: Codigo da UF do Emitente diverge da UF autorizadora");
    char esperado[64];
    std::snprintf(esperado, sizeof esperado, "ID%02d%s%s%02d%03d%09d%09d", inteiro(textoEm(inf, "cUF")),
                  textoEm(inf, "ano").c_str(), cnpj.c_str(), modelo, serie, inicial, final);
    if (id != esperado) return resposta(502, "Rejeicao: Erro na composicao do Campo ID");
    if (inicial > final) return resposta(224, "Rejeicao: A faixa inicial e maior que a faixa final");
    for (const Inutilizacao& i : m_inutilizacoes) {
        if (i.cnpj != cnpj || i.modelo != modelo || i.serie != serie || i.nNFFin < inicial || final < i.nNFIni)
            continue;
        if (i.nNFIni == inicial && i.nNFFin == final)
            return resposta(563, "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao");
        return resposta(
            256, "Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ [nProt:" + i.nProt + "]");
    }
    for (const auto& [chave, n] : m_notas) {
        // Authorized or denied, the document used its number.
        if (n.cnpj == cnpj && n.modelo == modelo && n.serie == serie && inicial <= n.nNF && n.nNF <= final)
            return resposta(241, "Rejeicao: Um numero da faixa ja foi utilizado [chNFe:" + chave + "]");
    }
    if (f.tipo == TipoFalha::Rejeicao) return resposta(f.cStat, f.xMotivo);

    nProt = novoProtocolo();
    const std::string ret = resposta(102, "Inutilizacao de numero homologado");
    m_inutilizacoes.push_back({cnpj, modelo, serie, inicial, final, nProt});
    const std::vector<std::string> pedido = trechos(mensagem, "inutNFe");
    // The layout names this document's root ProcInutNFe, in capitals unlike the others.
    guardar(id.substr(2) + "-procInutNFe.xml", "<ProcInutNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" +
                                                   (pedido.empty() ? mensagem : pedido.front()) + ret +
                                                   "</ProcInutNFe>");
    return ret;
}

} // namespace quillet::sefazsim
