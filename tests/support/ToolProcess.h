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

inline std::string aspas(const std::string& s) {
    std::string r = "'";
    for (const char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Runs quillet-tool with `args`; its standard error goes through a file in `pasta`.
inline Execucao executarTool(const std::vector<std::string>& args, const std::filesystem::path& pasta) {
    std::string comando = aspas(QUILLET_TOOL);
    for (const std::string& a : args)
        comando += " " + aspas(a);
    const std::filesystem::path erro = pasta / "stderr.txt";
    Execucao e;
    std::tie(e.status, e.saida) = saidaDoComando(comando + " 2>" + aspas(erro.string()));
    e.erro = readFile(erro);
    e.j = nlohmann::json::parse(e.saida, nullptr, false);
    if (e.j.is_discarded()) e.j = nullptr;
    return e;
}

} // namespace quillet::test
