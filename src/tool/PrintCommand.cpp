#include "tool/PrintCommand.h"

#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "nfe/NotasFiscais.h"
#include "nfe/Textos.h"
#include "print/QtDanfePrinter.h"
#include "print/QtExtratoPrinter.h"
#include "print/QtRuntime.h"
#include "sefaz/TabelaServicos.h"

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace quillet::tool {
namespace {

constexpr std::string_view kUso =
    "uso: quillet-tool print extrato [--resumido] [--cancel CANC.xml] AUTORIZADO.xml SAIDA [--largura N]\n"
    "     quillet-tool print danfce [--resumido] [--cancelado] NFCE.xml SAIDA [--largura N]\n"
    "     quillet-tool print danfe [--evento EVENTO.xml] [--cancelada] NFE.xml SAIDA\n"
    "     SAIDA: --pdf ARQUIVO.pdf | --impressora NOME\n";

// The options one kind of paper takes: switches without a value, options with one.
struct Regras {
    std::set<std::string_view> chaves;
    std::set<std::string_view> comValor;
    bool largura = false;
};

struct Opcoes {
    std::set<std::string> chaves;
    std::string documento, pdf, impressora, anexo; // anexo: --cancel or --evento
    bool naImpressora = false;
    int largura = 0;
};

std::optional<Opcoes> lerOpcoes(std::span<const std::string_view> args, const Regras& regras, std::ostream& err) {
    Opcoes o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool comValor =
            a == "--pdf" || a == "--impressora" || (a == "--largura" && regras.largura) || regras.comValor.count(a) > 0;
        if (regras.chaves.count(a) > 0) {
            o.chaves.emplace(a);
        } else if (comValor) {
            if (i + 1 >= args.size()) {
                err << "quillet-tool: falta o valor de " << a << '\n' << kUso;
                return std::nullopt;
            }
            const std::string v(args[++i]);
            if (a == "--pdf") {
                o.pdf = v;
            } else if (a == "--impressora") {
                o.impressora = v;
                o.naImpressora = true;
            } else if (a == "--largura") {
                const auto n = base::parseInteger(v);
                if (!n || *n <= 0) {
                    err << "quillet-tool: largura inválida '" << v << "'\n" << kUso;
                    return std::nullopt;
                }
                o.largura = *n;
            } else {
                o.anexo = v;
            }
        } else if (!a.starts_with("--") && o.documento.empty()) {
            o.documento = a;
        } else {
            err << "quillet-tool: argumento inválido '" << a << "'\n" << kUso;
            return std::nullopt;
        }
    }
    if (o.documento.empty() || o.pdf.empty() == !o.naImpressora) {
        err << "quillet-tool: informe o documento e uma saída (--pdf ou --impressora)\n" << kUso;
        return std::nullopt;
    }
    return o;
}

int emitir(const print::DocumentoImpresso& doc, const Opcoes& o, std::ostream& out) {
    if (o.naImpressora) {
        print::imprimirNaImpressora(doc, o.impressora);
        out << "impresso em " << (o.impressora.empty() ? "(impressora padrão)" : o.impressora) << '\n';
    } else {
        doc.writePdf(o.pdf);
        out << o.pdf << '\n';
    }
    return 0;
}

int extrato(const Opcoes& o, std::ostream& out) {
    cfe::TCFe cfe;
    cfe.loadFromFile(o.documento);
    print::ExtratoConfig config;
    config.larguraBobina = o.largura > 0 ? o.largura : 302;
    config.layout = o.chaves.count("--resumido") ? print::Layout::Resumido : print::Layout::Completo;
    if (o.anexo.empty()) return emitir(print::QtExtratoPrinter::montarExtrato(cfe, config), o, out);
    cfe::TCFeCanc canc;
    canc.loadFromFile(o.anexo);
    config.layout = print::Layout::Cancelamento;
    return emitir(print::QtExtratoPrinter::montarCancelamento(cfe, canc, config), o, out);
}

// The first document of an NF-e or NFC-e file (NFe or nfeProc).
nfe::TNFe lerNota(const std::string& arquivo) {
    auto componente = std::make_unique<nfe::TNFeComponent>();
    auto lido = componente->NotasFiscais.LoadFromFile(arquivo);
    if (!lido) throw std::runtime_error(lido.error());
    if (!*lido) throw std::runtime_error(std::string(nfe::textos::kNenhumDocumento) + arquivo);
    return componente->NotasFiscais.Items(0).NFe;
}

int danfce(const Opcoes& o, std::ostream& out) {
    const nfe::TNFe nota = lerNota(o.documento);
    print::DanfceConfig config;
    config.larguraBobina = o.largura > 0 ? o.largura : 302;
    config.resumido = o.chaves.count("--resumido") > 0;
    // A document without urlChave shows the state's consultation address of the built-in table.
    if (base::trim(nota.infNFeSupl.urlChave).empty()) {
        const int versaoQR = nfe::versaoQRCodeEfetiva(config.qrCode.versao, nota);
        if (auto url = sefaz::TabelaServicos::embutida().enderecoNFCe(nfe::kUrlConsultaNFCe, nota.Ide.cUF,
                                                                      nota.Ide.tpAmb, versaoQR))
            config.urlConsulta = std::move(*url);
    }
    if (o.chaves.count("--cancelado"))
        return emitir(print::QtDanfePrinter::montarDanfceCancelamento(nota, config), o, out);
    return emitir(print::QtDanfePrinter::montarDanfce(nota, config), o, out);
}

int danfe(const Opcoes& o, std::ostream& out) {
    const nfe::TNFe nota = lerNota(o.documento);
    print::DanfeConfig config;
    config.cancelada = o.chaves.count("--cancelada") > 0;
    if (o.anexo.empty()) return emitir(print::QtDanfePrinter::montarDanfe(nota, config), o, out);
    const std::string evento = base::readFileBytes(o.anexo);
    return emitir(print::QtDanfePrinter::montarEvento(nota, evento, config), o, out);
}

} // namespace

int printCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const std::string_view tipo = args.empty() ? std::string_view() : args[0];
    Regras regras;
    if (tipo == "extrato") {
        regras = {{"--resumido"}, {"--cancel"}, true};
    } else if (tipo == "danfce") {
        regras = {{"--resumido", "--cancelado"}, {}, true};
    } else if (tipo == "danfe") {
        regras = {{"--cancelada"}, {"--evento"}, false};
    } else {
        err << "quillet-tool: comando de impressão desconhecido\n" << kUso;
        return 2;
    }
    const auto o = lerOpcoes(args.subspan(1), regras, err);
    if (!o) return 2;
    if (tipo == "extrato" && o->chaves.count("--resumido") && !o->anexo.empty()) {
        err << "quillet-tool: --resumido não se aplica ao extrato de cancelamento\n" << kUso;
        return 2;
    }
    if (tipo == "danfce" && o->chaves.count("--resumido") && o->chaves.count("--cancelado")) {
        err << "quillet-tool: --resumido não se aplica ao DANFCe de cancelamento\n" << kUso;
        return 2;
    }
    try {
        print::garantirAplicacaoQt();
        if (tipo == "extrato") return extrato(*o, out);
        if (tipo == "danfce") return danfce(*o, out);
        return danfe(*o, out);
    } catch (const std::exception& e) {
        err << "quillet-tool: " << e.what() << '\n';
        return 1;
    }
}

} // namespace quillet::tool
