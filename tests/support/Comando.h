#pragma once

// Runs a shell command for the tests that check the product with outside tools (xmlsec1,
// xmllint, pdftotext, zbarimg) or run its executables.
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace quillet::test {

// What the shell command prints on standard output, and its exit status (-1 when it could not
// be started or did not end normally). Standard error goes where the command sends it.
inline std::pair<int, std::string> saidaDoComando(const std::string& comando) {
    std::string texto;
    FILE* p = ::popen(comando.c_str(), "r");
    if (!p) return {-1, texto};
    std::array<char, 4096> buf{};
    while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
        texto.append(buf.data(), n);
    const int r = ::pclose(p);
#ifdef _WIN32
    return {r, texto};
#else
    return {WIFEXITED(r) ? WEXITSTATUS(r) : -1, texto};
#endif
}

// The same with standard error in the text too.
inline std::pair<int, std::string> executarComando(const std::string& comando) {
    return saidaDoComando(comando + " 2>&1");
}

} // namespace quillet::test
