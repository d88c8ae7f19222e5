#include "base/PontoDeParada.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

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
    if (++passagens == a.vez) std::raise(SIGKILL);
}

} // namespace quillet::base
