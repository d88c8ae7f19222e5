/*
 * Parses a single answer line into a response object and prints its members as indented JSON, in
 * the order they are assigned here.
 */
#include "tool/RetornoCommand.h"

#include "base/Cp1252.h"
#include "mfe/SatResposta.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace quillet::tool {

int retornoCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "uso: quillet-tool retorno \"LINHA\"\n";
        return 1;
    }
    mfe::TSATResposta r;
    // The encoding is settled before parsing because dump() throws by default on strings that are
    // not valid UTF-8.
    r.setRetornoStr(base::decodeUtf8OrCp1252(args[0]));
    nlohmann::ordered_json j;
    j["numeroSessao"] = r.numeroSessao;
    j["codigoDeRetorno"] = r.codigoDeRetorno;
    j["codigoDeErro"] = r.codigoDeErro;
    j["mensagemRetorno"] = r.mensagemRetorno;
    j["codigoSEFAZ"] = r.codigoSEFAZ;
    j["mensagemSEFAZ"] = r.mensagemSEFAZ;
    j["fields"] = r.RetornoLst;
    out << j.dump(2) << '\n';
    return 0;
}

} // namespace quillet::tool
