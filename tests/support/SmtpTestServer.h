#pragma once

#include "support/Comando.h"

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace quillet::test {

// tests/support/smtp-server.py (aiosmtpd) as a child process on 127.0.0.1, with its certificates,
// mailbox and AUTH log in `folder`. Stopped (by its own pid) when the object goes. A test program
// built for Windows runs the host's python3 under Wine, as it runs the other Linux tools.
//
//   SmtpTestServer server(dir / "smtp", {"--mode", "starttls", "--user", "u@x.com", "--password", "p"});
//   ... send to 127.0.0.1:server.port(), trusting server.caFile() ...
//   auto messages = server.messages();
class SmtpTestServer {
public:
    SmtpTestServer(std::filesystem::path folder, const std::vector<std::string>& options)
        : m_folder(std::move(folder)) {
        std::filesystem::create_directories(m_folder);
#ifdef _WIN32
        // The host program gets no pipe from Wine: the server runs for a bounded time instead of
        // until its input closes, is stopped by its pid, and writes its output to a file.
        const std::string u = caminhoNoComando(m_folder);
        std::string comando =
            aspas(QUILLET_PYTHON3) + " " + aspas(QUILLET_SMTP_SERVER) + " --dir " + aspas(u) + " --lifetime 600";
        for (const auto& o : options)
            comando += " " + aspas(o);
        const std::string script = comando + " </dev/null >" + aspas(u + "/saida.txt") + " 2>&1 &\n" + "echo $! >" +
                                   aspas(u + "/pid.tmp") + " && mv " + aspas(u + "/pid.tmp") + " " + aspas(u + "/pid") +
                                   "\n";
        writeText(m_folder / "servidor.sh", script);
        std::wstring linha = L"/bin/sh " + base::so::caminho(u + "/servidor.sh").wstring();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            throw std::runtime_error("could not start the SMTP test server");
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        m_port = readPort();
#else
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{QUILLET_PYTHON3, QUILLET_SMTP_SERVER, "--dir", m_folder.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        if (rc != 0) throw std::runtime_error("could not start the SMTP test server");
        m_port = readPort();
#endif
    }
    ~SmtpTestServer() {
#ifdef _WIN32
        const std::string pid = aspas(caminhoNoComando(m_folder / "pid"));
        // Until it is gone, or a zombie nobody reaps (its shell ended at once), ten seconds at most.
        (void)saidaDoComando("p=$(cat " + pid +
                             ") && kill $p; for i in $(seq 200); do kill -0 $p 2>/dev/null || break; " +
                             "[ \"$(cut -d' ' -f3 /proc/$p/stat 2>/dev/null)\" = Z ] && break; sleep 0.05; done");
#else
        ::close(m_stdin);
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_stdout);
#endif
    }
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int port() const {
        return m_port;
    }
    std::filesystem::path caFile() const {
        return m_folder / "ca.pem";
    }
    const std::filesystem::path& folder() const {
        return m_folder;
    }

    // Accepted messages, in the order they arrived.
    std::vector<nlohmann::json> messages() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_folder / "mailbox", ec)) {
            if (e.path().extension() == ".json") files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        std::vector<nlohmann::json> out;
        for (const auto& f : files)
            out.push_back(nlohmann::json::parse(std::ifstream(f)));
        return out;
    }
    // Every AUTH attempt: {"mechanism", "ok", "tls"}.
    std::vector<nlohmann::json> authAttempts() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(m_folder / "auth.log");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }

private:
#ifdef _WIN32
    static void writeText(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    int readPort() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(m_folder / "saida.txt", std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
            if (const auto at = text.find("PORT "); at != std::string::npos && text.find('\n', at) != std::string::npos)
                return std::stoi(text.substr(at + 5));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("the SMTP test server did not start: " + text);
    }
#else
    int readPort() {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_stdout, POLLIN, 0};
            if (::poll(&p, 1, 200) > 0) {
                char buf[256];
                const auto n = ::read(m_stdout, buf, sizeof buf);
                if (n <= 0) break;
                text.append(buf, static_cast<std::size_t>(n));
                if (const auto at = text.find("PORT ");
                    at != std::string::npos && text.find('\n', at) != std::string::npos)
                    return std::stoi(text.substr(at + 5));
            }
        }
        throw std::runtime_error("the SMTP test server did not start: " + text);
    }
#endif

    std::filesystem::path m_folder;
#ifdef _WIN32
    // the host's process number is in the folder's "pid" file
#else
    pid_t m_pid = -1;
#endif
    int m_stdin = -1;
    int m_stdout = -1;
    int m_port = 0;
};

} // namespace quillet::test
