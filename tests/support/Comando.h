#pragma once

// Runs the outside tools the tests check the product with (xmlsec1, xmllint, pdftotext, zbarimg,
// openssl, sh), and the product's own programs as a script or a scheduler would.
//
// The outside tools are the Linux host's. A test program built for Windows runs under Wine, and
// Wine starts a host program a Windows process asks for, but gives it none of its pipes and does
// not wait for it: there the command runs in the host's sh with its output and status sent to
// files, read once the status appears. A Windows without Wine has none of the tools.
#include "base/Sistema.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace quillet::test {

// The text in single quotes for a POSIX shell.
inline std::string aspas(const std::string& s) {
    std::string r = "'";
    for (const char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

#ifdef _WIN32
namespace detalhe {

using UnixFileName = char*(CDECL*)(const WCHAR*);

inline UnixFileName nomeUnix() {
    static const auto f =
        reinterpret_cast<UnixFileName>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
    return f;
}

// One argument of a Windows command line, as the C runtime splits it back.
inline std::wstring argumentoWindows(const std::wstring& a) {
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring r = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t barras = 0;
        while (i < a.size() && a[i] == L'\\') {
            ++i;
            ++barras;
        }
        if (i == a.size()) {
            r.append(barras * 2, L'\\');
            break;
        }
        if (a[i] == L'"') {
            r.append(barras * 2 + 1, L'\\');
        } else {
            r.append(barras, L'\\');
        }
        r += a[i];
    }
    return r + L"\"";
}

inline std::string lerTudo(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace detalhe
#endif

// Whether the Linux tools are at hand: on Linux, and under Wine.
inline bool temFerramentasDoLinux() {
#ifdef _WIN32
    return detalhe::nomeUnix() != nullptr;
#else
    return true;
#endif
}

// A path as the host's shell names it.
inline std::string caminhoNoComando(const std::filesystem::path& p) {
#ifdef _WIN32
    const auto absoluto = std::filesystem::absolute(p);
    if (auto f = detalhe::nomeUnix()) {
        if (char* unix = f(absoluto.c_str())) {
            std::string r(unix);
            HeapFree(GetProcessHeap(), 0, unix);
            return r;
        }
    }
    return base::so::utf8(absoluto);
#else
    return p.string();
#endif
}

// What the shell command prints on standard output, and its exit status (-1 when it could not
// be started or did not end normally). Standard error goes where the command sends it.
inline std::pair<int, std::string> saidaDoComando(const std::string& comando) {
#ifdef _WIN32
    if (!temFerramentasDoLinux()) return {-1, "sem as ferramentas do Linux (só sob Wine)"};
    std::random_device origem;
    const auto pasta = std::filesystem::temp_directory_path() / ("quillet-comando-" + std::to_string(origem()));
    std::filesystem::create_directories(pasta);
    const std::string u = caminhoNoComando(pasta);
    {
        std::ofstream script(pasta / "comando.sh", std::ios::binary);
        script << "{ " << comando << "\n} > " << aspas(u + "/saida") << "\nprintf '%s' $? > " << aspas(u + "/st")
               << " && mv " << aspas(u + "/st") << ' ' << aspas(u + "/status") << '\n';
    }
    std::wstring linha = L"/bin/sh " + detalhe::argumentoWindows(base::so::caminho(u + "/comando.sh").wstring());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    int status = -1;
    std::string saida;
    if (CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess); // Wine does not wait for a host program: its status file tells
        const auto fim = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        std::error_code ec;
        while (!std::filesystem::exists(pasta / "status", ec) && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::filesystem::exists(pasta / "status", ec)) {
            status = std::atoi(detalhe::lerTudo(pasta / "status").c_str());
            saida = detalhe::lerTudo(pasta / "saida");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
    return {status, saida};
#else
    std::string texto;
    FILE* p = ::popen(comando.c_str(), "r");
    if (!p) return {-1, texto};
    std::array<char, 4096> buf{};
    while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
        texto.append(buf.data(), n);
    const int r = ::pclose(p);
    return {WIFEXITED(r) ? WEXITSTATUS(r) : -1, texto};
#endif
}

// The same with standard error in the text too.
inline std::pair<int, std::string> executarComando(const std::string& comando) {
    return saidaDoComando(comando + " 2>&1");
}

// Runs one of the test scripts (gerar-certificados.sh, gerar-pki.sh) on the host's sh with a
// folder as its argument; throws when it fails.
inline void executarScript(const std::string& script, const std::filesystem::path& pasta) {
    const auto [status, saida] =
        executarComando("sh " + aspas(script) + ' ' + aspas(caminhoNoComando(pasta)) + " >/dev/null");
    if (status != 0) throw std::runtime_error(script + " falhou: " + saida);
}

// What a program run by the tests returned: its exit status (-1 when it did not run or end
// normally), standard output and standard error.
struct SaidaDoPrograma {
    int status = -1;
    std::string saida, erro;
};

// Runs one of the product's programs with its arguments (paths as the program's system names
// them), as a script or a scheduler would, standard input empty.
inline SaidaDoPrograma executarPrograma(const std::filesystem::path& programa, const std::vector<std::string>& args) {
    SaidaDoPrograma r;
#ifdef _WIN32
    std::wstring linha = detalhe::argumentoWindows(programa.wstring());
    for (const std::string& a : args)
        linha += L" " + detalhe::argumentoWindows(base::so::caminho(a).wstring());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE saidaL = nullptr, saidaE = nullptr, erroL = nullptr, erroE = nullptr;
    if (!CreatePipe(&saidaL, &saidaE, &sa, 0) || !CreatePipe(&erroL, &erroE, &sa, 0)) return r;
    SetHandleInformation(saidaL, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(erroL, HANDLE_FLAG_INHERIT, 0);
    HANDLE nada = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nada;
    si.hStdOutput = saidaE;
    si.hStdError = erroE;
    PROCESS_INFORMATION pi{};
    const BOOL ok =
        CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    CloseHandle(saidaE);
    CloseHandle(erroE);
    if (nada != INVALID_HANDLE_VALUE) CloseHandle(nada);
    auto ler = [](HANDLE h, std::string& destino) {
        std::array<char, 4096> buf{};
        DWORD n = 0;
        while (ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr) && n > 0)
            destino.append(buf.data(), n);
    };
    std::thread leitorErro([&] { ler(erroL, r.erro); });
    ler(saidaL, r.saida);
    leitorErro.join();
    CloseHandle(saidaL);
    CloseHandle(erroL);
    if (!ok) return r;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD codigo = 0;
    if (GetExitCodeProcess(pi.hProcess, &codigo)) r.status = static_cast<int>(codigo);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
#else
    std::random_device origem;
    const auto erro = std::filesystem::temp_directory_path() / ("quillet-stderr-" + std::to_string(origem()));
    std::string comando = aspas(programa.string());
    for (const std::string& a : args)
        comando += " " + aspas(a);
    std::tie(r.status, r.saida) = saidaDoComando(comando + " </dev/null 2>" + aspas(erro.string()));
    std::ifstream in(erro, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    r.erro = s.str();
    in.close();
    std::error_code ec;
    std::filesystem::remove(erro, ec);
#endif
    return r;
}

} // namespace quillet::test
