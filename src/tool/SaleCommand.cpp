#include "tool/SaleCommand.h"

#include "base/Cp1252.h"
#include "sale/SaleLoader.h"
#include "tool/ToolSupport.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace quillet::tool {
namespace {

using nlohmann::ordered_json;

template <class Row> ordered_json rowJson(const Row& row) {
    ordered_json j = ordered_json::object();
    sale::visitFields(row, [&](const char* name, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, base::Fixed4>) {
            j[name] = value.toDouble();
        } else {
            j[name] = value;
        }
    });
    return j;
}

template <class Row> ordered_json rowsJson(const std::vector<Row>& rows) {
    ordered_json j = ordered_json::array();
    for (const auto& row : rows)
        j.push_back(rowJson(row));
    return j;
}

} // namespace

int saleParse(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    sale::LoadOptions options;
    bool serviceText = false;
    std::string_view file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--nfe") {
            options.nfe = true;
        } else if (a == "--nfce") {
            options.nfce = true;
        } else if (a == "--prod-linha2") {
            options.prodLinha2 = true;
        } else if (a == "--service") {
            serviceText = true;
        } else if (a == "--regime" && i + 1 < args.size()) {
            const std::string_view r = args[++i];
            if (r == "simples") {
                options.regime = sale::RegimeTributario::Simples;
            } else if (r == "normal") {
                options.regime = sale::RegimeTributario::Normal;
            } else {
                err << "quillet-tool: regime desconhecido '" << r << "' (use simples ou normal)\n";
                return 1;
            }
        } else if (!a.starts_with("--") && file.empty()) {
            file = a;
        } else {
            err << "quillet-tool: argumento inválido '" << a << "'\n"
                << "uso: quillet-tool sale parse [--nfe] [--nfce] [--prod-linha2] "
                   "[--regime simples|normal] [--service] ARQUIVO\n";
            return 1;
        }
    }
    if (file.empty()) {
        err << "quillet-tool: falta o arquivo da mensagem de venda\n";
        return 1;
    }
    const auto bytes = readWholeFile(file);
    if (!bytes) {
        err << "quillet-tool: " << bytes.error() << '\n';
        return 1;
    }
    const std::string text = base::decodeUtf8OrCp1252(*bytes);
    const auto message = serviceText ? sale::SaleMessage::fromServiceText(text) : sale::SaleMessage::fromTestFile(text);

    if (message.nothingPending()) {
        out << ordered_json{{"pending", false}}.dump() << '\n';
        return 0;
    }
    sale::SaleTables tables;
    const auto loaded = sale::loadSale(message, options, tables);
    if (!loaded) {
        const auto& e = loaded.error();
        if (e.kind == sale::LoadError::Kind::Conversion) {
            err << e.message << '\n';
            return 2;
        }
        ordered_json j{{"refused", e.message}, {"messageBox", nullptr}};
        if (e.messageBox) j["messageBox"] = *e.messageBox;
        out << j.dump() << '\n';
        return 0;
    }
    ordered_json j = ordered_json::object();
    j["requestKind"] = tables.tipoPedido.texto();
    j["nfeStatus"] = tables.statusNfe.texto();
    j["RxVenda"] = rowJson(*tables.rxVenda);
    j["RxItens"] = rowsJson(tables.rxItens);
    j["rxPgto"] = rowsJson(tables.rxPgto);
    j["rxCliente"] = tables.rxCliente ? rowJson(*tables.rxCliente) : ordered_json(nullptr);
    out << j.dump(2) << '\n';
    return 0;
}

} // namespace quillet::tool
