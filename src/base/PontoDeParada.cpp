#include "base/PontoDeParada.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillet::base {
namespace {

struct Alvo {
    std::string passo;
    int vez = 1;
};

const Alvo& alvo() {
    static const Alvo a = [] {
        Alvo x;
        const char* env = std::getenv("QUILLET_MATAR_EM");
        if (!env) return x;
        x.passo = env;
        if (const auto doisPontos = x.passo.find(':'); doisPontos != std::string::npos) {
            x.vez = std::atoi(x.passo.c_str() + doisPontos + 1);
            x.passo.resize(doisPontos);
        }
        return x;
    }();
    return a;
}

} // namespace

void pontoDeParada(std::string_view passo) {
    const Alvo& a = alvo();
    if (a.passo.empty() || a.passo != passo) return;
    static std::atomic<int> passagens{0};
    if (++passagens != a.vez) return;
#ifdef _WIN32
    // What the task manager's "end task" does: no handler, no flush, no cleanup.
    TerminateProcess(GetCurrentProcess(), 137);
#else
    std::raise(SIGKILL);
#endif
}

} // namespace quillet::base
