#include "tool/CfeCommand.h"

#include "base/FileIO.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "tool/CfeJson.h"
#include "tool/ToolSupport.h"
#include "xml/Erros.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace quillet::tool {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view kUso = "uso: quillet-tool cfe read ARQUIVO | cfe read-canc ARQUIVO | "
                                  "cfe write [--full] ARQUIVO.json | cfe cancel-request ARQUIVO\n";

void imprimirJson(std::ostream& out, const ordered_json& j) {
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default one would throw a
    // JSON exception, which executar does not catch.
    out << j.dump(2, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

void imprimirAlertas(std::ostream& err, const std::vector<std::string>& alertas) {
    for (const auto& a : alertas)
        err << a << '\n';
}

// Runs one command body, turning the documented errors into messages and exit codes.
template <class F> int executar(std::ostream& err, F&& corpo) {
    try {
        return corpo();
    } catch (const base::FileError& e) {
        err << "quillet-tool: " << e.what() << '\n';
        return 1;
    } catch (const xml::Error& e) {
        err << e.what() << '\n';
        return 2;
    }
}

int escrever(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    bool completo = false;
    std::string_view arquivo;
    for (const std::string_view a : args) {
        if (a == "--full") {
            // --full may stand before or after the file name.
            completo = true;
        } else if (!a.starts_with("--") && arquivo.empty()) {
            // Only the first plain argument is the file; a second one, or another option starting
            // with "--", falls to the error branch.
            arquivo = a;
        } else {
            err << "quillet-tool: argumento inválido '" << a << "'\n" << kUso;
            return 1;
        }
    }
    if (arquivo.empty()) {
        err << "quillet-tool: falta o arquivo JSON do CF-e\n" << kUso;
        return 1;
    }
    const auto texto = readWholeFile(arquivo);
    if (!texto) {
        err << "quillet-tool: " << texto.error() << '\n';
        return 1;
    }
    // With false as the third argument a syntax error gives a discarded value instead of an
    // exception.
    const ordered_json json = ordered_json::parse(*texto, nullptr, false);
    if (json.is_discarded()) {
        err << "quillet-tool: '" << arquivo << "' não é um JSON válido\n";
        return 1;
    }
    cfe::TCFe cfe;
    if (const auto r = jsonParaCfe(json, cfe); !r) {
        err << "quillet-tool: " << r.error() << '\n';
        return 1;
    }
    return executar(err, [&] {
        std::vector<std::string> alertas;
        // Without --full the first argument is true, which limits the XML to the sale data. The
        // XML is flushed before the alerts go to err, so it is already out when they appear.
        out << cfe.gerarXML(!completo, &alertas);
        out.flush();
        imprimirAlertas(err, alertas);
        return alertas.empty() ? 0 : 3;
    });
}

} // namespace

int cfeCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUso;
        return 1;
    }
    const std::string_view comando = args[0];
    if (comando == "write") return escrever(args.subspan(1), out, err);
    // Size 2 means the command and exactly one file; these commands take no options.
    if ((comando != "read" && comando != "read-canc" && comando != "cancel-request") || args.size() != 2 ||
        args[1].starts_with("--")) {
        err << "quillet-tool: comando cfe inválido\n" << kUso;
        return 1;
    }
    const std::string arquivo(args[1]);
    return executar(err, [&] {
        if (comando == "read-canc") {
            cfe::TCFeCanc canc;
            canc.loadFromFile(arquivo);
            imprimirJson(out, cfeCancParaJson(canc));
            return 0;
        }
        // read and cancel-request share this load; read-canc has returned by now, because its file
        // holds the other model.
        cfe::TCFe cupom;
        cupom.loadFromFile(arquivo);
        if (comando == "read") {
            imprimirJson(out, cfeParaJson(cupom));
            return 0;
        }
        cfe::TCFeCanc canc;
        cfe::cfe2CFeCanc(cupom, canc);
        std::vector<std::string> alertas;
        out << canc.gerarXML(true, &alertas);
        out.flush();
        imprimirAlertas(err, alertas);
        return 0;
    });
}

} // namespace quillet::tool
