#pragma once

// Runs the quillet-tool executable (QUILLET_TOOL) as a script or a scheduler would, for the tests
// of its commands: the exit status, standard output and error apart, and the output read as JSON.
#include "support/Comando.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace quillet::test {

struct Execucao {
    int status = -1;
    std::string saida, erro;
    nlohmann::json j; // the standard output read as JSON; null when it is not
};

// Runs quillet-tool with `args`.
inline Execucao executarTool(const std::vector<std::string>& args) {
    Execucao e;
    SaidaDoPrograma r = executarPrograma(base::so::caminho(QUILLET_TOOL), args);
    e.status = r.status;
    e.saida = std::move(r.saida);
    e.erro = std::move(r.erro);
    e.j = nlohmann::json::parse(e.saida, nullptr, false);
    if (e.j.is_discarded()) e.j = nullptr;
    return e;
}

} // namespace quillet::test
