#include "mail/SmtpSender.h"

#include "base/FileIO.h"
#include "base/LocalTime.h"
#include "base/Sistema.h"
#include "mail/MailTexts.h"
#include "mail/Mensagem.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace quillet::mail {
namespace {

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeFree {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string messageId(const std::string& sender) {
    std::random_device random;
    char id[40];
    std::snprintf(id, sizeof id, "%08x%08x.%lld", random(), random(), static_cast<long long>(std::time(nullptr)));
    const auto at = sender.find('@');
    return "<" + std::string(id) + "@" + (at == std::string::npos ? "quillet.local" : sender.substr(at + 1)) + ">";
}

std::string contentType(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".zip") return "application/zip";
    if (ext == ".xml") return "application/xml";
    if (ext == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

int replyCode(const std::string& reply) {
    if (reply.size() < 3 || !std::all_of(reply.begin(), reply.begin() + 3, [](char c) { return std::isdigit(c); }))
        return 0;
    return std::stoi(reply.substr(0, 3));
}

// Sleeps `pause`, waking early when the transfer is cancelled.
void pauseUnlessCancelled(std::chrono::milliseconds pause, const std::atomic<bool>* cancel) {
    const auto end = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < end) {
        if (cancel && *cancel) return;
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(pause, std::chrono::milliseconds(50)));
    }
}

// What the protocol trace tells about one attempt. Only the command word of each line the
// client sends is kept: the AUTH lines carry the password (encoded), and are never stored.
struct Trace {
    const std::function<void(Etapa)>* onStage = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::string lastCommand;
    // The command the server refused first, and its answer: what comes after (the QUIT that
    // closes the session) does not hide why the message failed.
    std::string refusedCommand;
    std::string refusal;
    int stage = -1;

    void reach(Etapa e) {
        if (static_cast<int>(e) <= stage) return;
        stage = static_cast<int>(e);
        if (onStage && *onStage) (*onStage)(e);
    }
};

int onTrace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    auto* trace = static_cast<Trace*>(user);
    const std::string_view line(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        std::string word;
        for (char c : line.substr(0, 10)) {
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        static constexpr std::string_view kCommands[] = {"EHLO", "HELO", "STARTTLS", "AUTH",
                                                         "MAIL", "RCPT", "DATA",     "QUIT"};
        if (std::find(std::begin(kCommands), std::end(kCommands), word) == std::end(kCommands)) return 0;
        trace->lastCommand = word;
        if (word == "AUTH") trace->reach(Etapa::Login);
        if (word == "MAIL") trace->reach(Etapa::InicioEnvio);
        if (word == "RCPT") {
            // One recipient per message; the copy, blind-copy and reply-to lists are empty.
            trace->reach(Etapa::Destinatarios);
            trace->reach(Etapa::Copias);
            trace->reach(Etapa::CopiasOcultas);
            trace->reach(Etapa::ResponderPara);
        }
        if (word == "DATA") trace->reach(Etapa::Dados);
        if (word == "QUIT") trace->reach(Etapa::Logout);
    } else if (type == CURLINFO_HEADER_IN) {
        std::string reply(line.substr(0, 300));
        while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n' || reply.back() == ' '))
            reply.pop_back();
        const bool refused = !reply.empty() && (reply[0] == '4' || reply[0] == '5');
        if (refused && trace->refusal.empty()) {
            trace->refusedCommand = trace->lastCommand;
            trace->refusal = std::move(reply);
        }
    }
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* trace = static_cast<Trace*>(user);
    return trace->cancel && *trace->cancel ? 1 : 0;
}

} // namespace

std::string_view textoDaEtapa(Etapa etapa) {
    switch (etapa) {
    case Etapa::Inicio:
        return "Iniciando processo de envio.";
    case Etapa::Cabecalho:
        return "Configurando o cabeçalho do e-mail.";
    case Etapa::PartesMime:
        return "";
    case Etapa::Login:
        return "Logando no servidor de e-mail.";
    case Etapa::InicioEnvio:
        return "Iniciando os envios.";
    case Etapa::Destinatarios:
        return "Processando lista de destinatários.";
    case Etapa::Copias:
        return "Processando lista CC.";
    case Etapa::CopiasOcultas:
        return "Processando lista BCC.";
    case Etapa::ResponderPara:
        return "Processando lista ReplyTo.";
    case Etapa::Dados:
        return "Enviando Email...";
    case Etapa::Logout:
        return "Fazendo Logout no servidor de e-mail.";
    case Etapa::Fim:
        return "Terminando e limpando.";
    case Etapa::Erro:
        return "";
    }
    return "";
}

struct SmtpSender::Tentativa {
    bool ok = false;
    bool passageira = false; // another attempt may succeed
    std::string erro;
};

SmtpSender::SmtpSender(ContaEmail conta, net::TrustStore trust) : m_conta(std::move(conta)), m_trust(std::move(trust)) {
    initCurl();
}

std::string SmtpSender::semSenha(std::string text) const {
    // The texts are built without the password; this only guards against a server that echoes
    // it back. A very short password would match ordinary words, and is left to the first rule.
    const std::string& senha = m_conta.senha;
    if (senha.size() < 4) return text;
    for (auto at = text.find(senha); at != std::string::npos; at = text.find(senha, at + 3))
        text.replace(at, senha.size(), "***");
    return text;
}

SmtpSender::Tentativa SmtpSender::tentar(const Email& email, const std::function<void(Etapa)>& aoMudarEtapa,
                                         const std::atomic<bool>* cancelar) const {
    Trace trace;
    trace.onStage = &aoMudarEtapa;
    trace.cancel = cancelar;
    trace.reach(Etapa::Inicio);

    std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
    if (!handle) return {false, false, "Falha ao iniciar o envio de e-mail"};
    CURL* c = handle.get();

    trace.reach(Etapa::Cabecalho);
    std::unique_ptr<curl_slist, SlistFree> headers;
    auto addHeader = [&](const std::string& header) {
        if (curl_slist* list = curl_slist_append(headers.get(), header.c_str())) {
            (void)headers.release();
            headers.reset(list);
        }
    };
    addHeader("Date: " + base::formatRfc5322Time(std::chrono::system_clock::now()));
    addHeader("From: " + enderecoComNome(m_conta.remetente, m_conta.usuario));
    addHeader("To: " + enderecoComNome(email.nomeDestinatario, email.destinatario));
    addHeader("Subject: " + textoDeCabecalho(email.assunto));
    addHeader("Message-ID: " + messageId(m_conta.usuario));
    addHeader("X-Priority: 1 (Highest)");
    addHeader("X-MSMail-Priority: High");
    addHeader("Importance: High");
    if (m_conta.confirmacao) addHeader("Disposition-Notification-To: <" + m_conta.usuario + ">");

    trace.reach(Etapa::PartesMime);
    std::unique_ptr<curl_mime, MimeFree> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    curl_mime_data(body, email.html.data(), email.html.size());
    curl_mime_type(body, "text/html; charset=UTF-8");
    curl_mime_encoder(body, "quoted-printable");
    for (const auto& anexo : email.anexos) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        // Read here rather than named to libcurl, which opens narrow names in the ANSI code page on
        // Windows and would lose an accented folder.
        std::string conteudo;
        try {
            conteudo = base::readFileBytes(anexo);
        } catch (const base::FileError&) {
            return {false, false, "Não foi possível anexar o arquivo " + base::so::utf8(anexo)};
        }
        if (curl_mime_data(part, conteudo.data(), conteudo.size()) != CURLE_OK ||
            curl_mime_filename(part, base::so::utf8(anexo.filename()).c_str()) != CURLE_OK)
            return {false, false, "Não foi possível anexar o arquivo " + base::so::utf8(anexo)};
        curl_mime_type(part, contentType(anexo).c_str());
        curl_mime_encoder(part, "base64");
    }

    const std::string url =
        std::string(m_conta.tlsImplicito ? "smtps://" : "smtp://") + m_conta.host + ":" + std::to_string(m_conta.porta);
    const std::string from = "<" + m_conta.usuario + ">";
    std::unique_ptr<curl_slist, SlistFree> rcpt(curl_slist_append(nullptr, ("<" + email.destinatario + ">").c_str()));
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_tempoLimite.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(std::max<long long>(1, m_tempoLimite.count() / 1000)));
    // A stalled upload (a large archive over a dead link) ends instead of hanging the window.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    // One connection per message, closed (QUIT) before the transfer returns.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &onTrace);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &trace);
    const bool login = !m_conta.senha.empty();
    if (!m_conta.tlsImplicito) {
        // A password only travels encrypted: with one, STARTTLS is required even when "Requer
        // Autenticação" is off; without one, TLS is still used when the server offers it.
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         static_cast<long>(m_conta.startTls || login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    }
    if (login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, m_conta.usuario.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_conta.senha.c_str());
    }
    if (auto trusted = m_trust.configure(c); !trusted)
        return {false, false, "Envio cancelado: " + trusted.error() + " (" + m_conta.host + ")"};

    const CURLcode rc = curl_easy_perform(c);
    // The password is wiped from the handle before anything else happens with it.
    curl_easy_setopt(c, CURLOPT_PASSWORD, "");
    if (rc == CURLE_OK) {
        trace.reach(Etapa::Fim);
        return {true, false, {}};
    }
    trace.reach(Etapa::Erro);

    const std::string& host = m_conta.host;
    const std::string detail = errorText[0] ? errorText : curl_easy_strerror(rc);
    const int code = replyCode(trace.refusal);
    const std::string reply = code ? " (" + trace.refusal + ")" : "";
    const std::string server = "O servidor de e-mail " + host;
    Tentativa t;
    t.passageira = code >= 400 && code < 500;
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        t.erro = std::string(kEnvioInterrompido);
    } else if (rc == CURLE_LOGIN_DENIED) {
        t.erro = server + " recusou o login de " + m_conta.usuario + ": usuário ou senha incorretos" + reply;
    } else if (rc == CURLE_USE_SSL_FAILED) {
        t.erro = server + " não oferece conexão segura (STARTTLS); " +
                 (login ? "a senha não é enviada sem criptografia. " : "") +
                 "Se o servidor usa TLS desde a conexão (porta 465), marque \"Autenticação SSL\".";
    } else if (net::TrustStore::isTlsFailure(rc)) {
        t.erro = m_trust.failureText(host, rc, detail);
    } else if (code >= 400 && trace.refusedCommand == "RCPT") {
        t.erro = server + " recusou o destinatário " + email.destinatario + reply;
    } else if (code >= 400 && trace.refusedCommand == "MAIL") {
        t.erro = server + " recusou o remetente " + m_conta.usuario + reply;
    } else if (code >= 400 && trace.refusedCommand == "DATA") {
        t.erro = server + " recusou a mensagem" + reply;
    } else if (rc == CURLE_COULDNT_RESOLVE_HOST) {
        t.erro = "Servidor de e-mail não encontrado: " + host + " (" + detail + ")";
        t.passageira = true;
    } else if (rc == CURLE_COULDNT_CONNECT) {
        t.erro = "Não foi possível conectar ao servidor de e-mail " + host + ", porta " +
                 std::to_string(m_conta.porta) + " (" + detail + ")";
        t.passageira = true;
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        t.erro = server + " não respondeu a tempo (" + detail + ")";
        t.passageira = true;
    } else if (rc == CURLE_READ_ERROR) {
        t.erro = "Não foi possível ler um anexo (" + detail + ")";
    } else {
        t.erro = "Falha no envio pelo servidor de e-mail " + host + ": " + detail + reply;
        t.passageira = t.passageira ||
                       (code < 500 && (rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING));
    }
    t.erro = semSenha(std::move(t.erro));
    return t;
}

ResultadoEnvio SmtpSender::enviar(const Email& email, const std::function<void(Etapa)>& aoMudarEtapa,
                                  const std::atomic<bool>* cancelar) const {
    ResultadoEnvio out;
    for (int attempt = 1; attempt <= kTentativas; ++attempt) {
        if (cancelar && *cancelar) {
            out.erro = std::string(kEnvioInterrompido);
            return out;
        }
        out.tentativas = attempt;
        const Tentativa t = tentar(email, aoMudarEtapa, cancelar);
        if (t.ok) {
            out.enviado = true;
            out.erro.clear();
            return out;
        }
        out.erro = t.erro;
        if (!t.passageira) return out;
        if (attempt < kTentativas) pauseUnlessCancelled(m_pausa, cancelar);
    }
    return out;
}

std::vector<ResultadoDestinatario> enviarLote(const SmtpSender& sender, const Lote& lote, ObservadorEnvio& observador,
                                              const std::atomic<bool>* cancelar) {
    std::vector<ResultadoDestinatario> out;
    for (const auto& anexo : lote.anexos) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(anexo, ec)) {
            // Told for every recipient as a failed message is, so whoever shows the progress
            // shows the failure too.
            const std::string erro = "Anexo não encontrado: " + anexo.string() + ". Nada foi enviado.";
            for (const auto& d : lote.destinatarios) {
                const ResultadoEnvio r{false, 0, erro};
                observador.depoisDaMensagem(d, r);
                out.push_back({d, r});
            }
            return out;
        }
    }
    const std::function<void(Etapa)> stage = [&observador](Etapa e) { observador.etapa(e); };
    for (const auto& destinatario : lote.destinatarios) {
        observador.antesDaMensagem(destinatario, lote.assunto);
        Email email{destinatario, lote.nomeDestinatario, lote.assunto, lote.html, lote.anexos};
        ResultadoEnvio r = sender.enviar(email, stage, cancelar);
        observador.depoisDaMensagem(destinatario, r);
        out.push_back({destinatario, std::move(r)});
    }
    return out;
}

} // namespace quillet::mail
