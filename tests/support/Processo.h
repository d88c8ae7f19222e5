#pragma once

// What the tests need of processes on both systems: environment variables for this process and
// the ones it starts, the test program run again as another process, and waiting for a file that
// other process writes.
#include "base/Sistema.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace quillet::test {

inline void definirVariavel(const char* nome, const std::string& valor) {
#ifdef _WIN32
    _putenv_s(nome, valor.c_str());
#else
    ::setenv(nome, valor.c_str(), 1);
#endif
}

inline void removerVariavel(const char* nome) {
#ifdef _WIN32
    _putenv_s(nome, "");
#else
    ::unsetenv(nome);
#endif
}

// Sets a variable for one test and puts back what was there.
class VariavelDoTeste {
public:
    VariavelDoTeste(const char* nome, const std::string& valor) : m_nome(nome) {
        if (const char* atual = std::getenv(nome)) m_anterior = atual;
        definirVariavel(nome, valor);
    }
    ~VariavelDoTeste() {
        if (m_anterior)
            definirVariavel(m_nome, *m_anterior);
        else
            removerVariavel(m_nome);
    }
    VariavelDoTeste(const VariavelDoTeste&) = delete;
    VariavelDoTeste& operator=(const VariavelDoTeste&) = delete;

private:
    const char* m_nome;
    std::optional<std::string> m_anterior;
};

// Sets this process's time zone for one test and puts the old one back. POSIX rules ("BRT3",
// "IST-5:30") are read by the C library of both systems; zone names only where the system has the
// zone database.
class FusoDoTeste {
public:
    explicit FusoDoTeste(const char* tz) {
        m_tz.emplace("TZ", tz);
        aplicar();
    }
    ~FusoDoTeste() {
        m_tz.reset();
        aplicar();
    }
    void trocar(const char* tz) {
        definirVariavel("TZ", tz);
        aplicar();
    }

private:
    static void aplicar() {
#ifdef _WIN32
        _tzset();
#else
        ::tzset();
#endif
    }
    std::optional<VariavelDoTeste> m_tz;
};

// Runs this test program again as another process that runs only `teste` (a disabled test, so the
// normal run skips it: "Suite.DISABLED_Nome"), its output discarded, and returns its exit status.
// What the other process needs goes in environment variables, which it inherits.
inline int executarEsteTeste(const std::string& teste) {
    const std::string comando = "\"" + base::so::utf8(base::so::executavel()) + "\" --gtest_filter=" + teste +
                                " --gtest_also_run_disabled_tests";
#ifdef _WIN32
    // cmd.exe takes the outer quotes off a line that starts with one.
    const std::string linha = "\"" + comando + " > NUL 2>&1\"";
#else
    const std::string linha = comando + " >/dev/null 2>&1";
#endif
    const int r = std::system(linha.c_str());
#ifdef _WIN32
    return r;
#else
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
#endif
}

// The same, running beside the test until it is told to end by the file `soltar` (which the other
// process waits for), and told so at the latest when this goes out of scope, so a failed
// assertion does not leave it running.
class OutroProcesso {
public:
    OutroProcesso(const std::string& teste, std::filesystem::path soltar)
        : m_soltar(std::move(soltar)), m_fio([this, teste] { m_status = executarEsteTeste(teste); }) {}
    ~OutroProcesso() { (void)terminar(); }
    OutroProcesso(const OutroProcesso&) = delete;
    OutroProcesso& operator=(const OutroProcesso&) = delete;
    // Tells it to end, waits for it, and gives its exit status.
    int terminar() {
        if (m_fio.joinable()) {
            std::ofstream(m_soltar, std::ios::binary).flush();
            m_fio.join();
        }
        return m_status;
    }

private:
    std::filesystem::path m_soltar;
    int m_status = -1;
    std::thread m_fio;
};

// Waits for a file another process writes; false when it did not come in time.
inline bool esperarArquivo(const std::filesystem::path& p,
                           std::chrono::milliseconds limite = std::chrono::milliseconds(20000)) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    std::error_code ec;
    while (!std::filesystem::exists(p, ec)) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace quillet::test
