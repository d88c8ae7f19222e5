/*
 * Turns the command line into an option record, builds one extrato document from the XML files and
 * sends it to a single output. Option parsing reports its own errors and returns nothing, which
 * becomes code 2; from then on failures travel as exceptions to one handler that returns 1. The Qt
 * application is set up before any document is loaded or laid out.
 */
#include "tool/PrintCommand.h"

#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "print/QtExtratoPrinter.h"
#include "print/QtRuntime.h"
#include "xml/Erros.h"

#include <optional>
#include <ostream>
#include <string>

namespace quillet::tool {
namespace {

constexpr std::string_view kUso = "uso: quillet-tool print extrato [--resumido] [--cancel CANC.xml] AUTORIZADO.xml "
                                  "(--pdf SAIDA.pdf | --impressora NOME) [--largura N]\n";

// The parsed command line. Empty text means the option was not given, except for impressora, which
// has its own flag.
struct Opcoes {
    bool resumido = false;
    std::string cancelamento, autorizado, pdf, impressora;
    // Kept apart from the name because an empty name is a valid choice: it stands for the default
    // printer.
    bool naImpressora = false;
    int largura = 302;
};

// Reads the arguments in any order, then checks the combinations that one argument alone cannot
// show. On failure the message is already on `err` and the result is empty.
std::optional<Opcoes> lerOpcoes(std::span<const std::string_view> args, std::ostream& err) {
    Opcoes o;
    // Takes the index by reference and moves it onto the value, so the caller's loop does not read
    // that value as another argument.
    auto valor = [&](std::size_t& i) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            err << "quillet-tool: falta o valor de " << args[i] << '\n' << kUso;
            return std::nullopt;
        }
        return std::string(args[++i]);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::optional<std::string> v;
        if (a == "--resumido") {
            o.resumido = true;
        } else if (a == "--cancel" || a == "--pdf" || a == "--impressora" || a == "--largura") {
            if (!(v = valor(i))) return std::nullopt;
            if (a == "--cancel")
                o.cancelamento = *v;
            else if (a == "--pdf")
                o.pdf = *v;
            else if (a == "--impressora")
                o.impressora = *v, o.naImpressora = true;
            else {
                // Zero and negative widths are refused along with text that is not an integer;
                // without the option the width stays 302.
                const auto n = base::parseInteger(*v);
                if (!n || *n <= 0) {
                    err << "quillet-tool: largura inválida '" << *v << "'\n" << kUso;
                    return std::nullopt;
                }
                o.largura = *n;
            }
        } else if (!a.starts_with("--") && o.autorizado.empty()) {
            o.autorizado = a;
        } else {
            err << "quillet-tool: argumento inválido '" << a << "'\n" << kUso;
            return std::nullopt;
        }
    }
    // Exactly one output must be chosen. With neither, both sides are true; with both, both sides
    // are false; either way they are equal and the command is refused. An empty --pdf value counts
    // as not given.
    if (o.autorizado.empty() || o.pdf.empty() == !o.naImpressora) {
        err << "quillet-tool: informe o CF-e autorizado e uma saída (--pdf ou --impressora)\n" << kUso;
        return std::nullopt;
    }
    if (o.resumido && !o.cancelamento.empty()) {
        err << "quillet-tool: --resumido não se aplica ao extrato de cancelamento\n" << kUso;
        return std::nullopt;
    }
    return o;
}

} // namespace

int printCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.empty() || args[0] != "extrato") {
        err << "quillet-tool: comando de impressão desconhecido\n" << kUso;
        return 2;
    }
    const auto o = lerOpcoes(args.subspan(1), err);
    if (!o) return 2;
    try {
        // Qt needs its application object before it can work with fonts or paint, so this comes
        // before the document is built.
        print::garantirAplicacaoQt();
        cfe::TCFe cfe;
        cfe.loadFromFile(o->autorizado);
        print::ExtratoConfig config;
        config.larguraBobina = o->largura;
        config.layout = o->resumido ? print::Layout::Resumido : print::Layout::Completo;
        std::optional<print::ExtratoDocument> doc;
        if (o->cancelamento.empty()) {
            doc.emplace(print::QtExtratoPrinter::montarExtrato(cfe, config));
        } else {
            cfe::TCFeCanc canc;
            canc.loadFromFile(o->cancelamento);
            // Replaces the layout chosen above, which is why --resumido together with --cancel was
            // refused earlier.
            config.layout = print::Layout::Cancelamento;
            doc.emplace(print::QtExtratoPrinter::montarCancelamento(cfe, canc, config));
        }
        if (o->naImpressora) {
            print::imprimirNaImpressora(*doc, o->impressora);
            out << "impresso em " << (o->impressora.empty() ? "(impressora padrão)" : o->impressora) << '\n';
        } else {
            doc->writePdf(o->pdf);
            out << o->pdf << '\n';
        }
        return 0;
    } catch (const std::exception& e) {
        // Failures in loading, layout, printing or writing the PDF that derive from std::exception
        // all end here.
        err << "quillet-tool: " << e.what() << '\n';
        return 1;
    }
}

} // namespace quillet::tool
