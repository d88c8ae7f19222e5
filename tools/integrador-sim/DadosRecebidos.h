#pragma once

#include "base/Result.h"

#include <libxml/tree.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

// The documents a request carries, read and completed by the simulator itself with libxml2: the
// sale data of EnviarDadosVenda becomes the authorized CF-e the way the device does it, by filling
// in what the device adds, in the layout's order. Neither the program's CF-e model nor its readers
// or writers take part, so a fault they share cannot pass the flow tests.
namespace quillet::sim::xml {

struct Libera {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Documento = std::unique_ptr<xmlDoc, Libera>;

// `texto` parsed with no network access; its root must be `raiz` holding an infCFe.
[[nodiscard]] Result<Documento, std::string> ler(const std::string& texto, std::string_view raiz);
// The document as UTF-8 text with its XML declaration.
[[nodiscard]] std::string escrever(xmlDoc* doc);

[[nodiscard]] std::string_view nomeDe(const xmlNode* n);
// The first child element of that name, or nothing; unicoFilho: the first whatever its name (the one
// group of ICMS, PIS, ...).
[[nodiscard]] xmlNode* filho(const xmlNode* pai, std::string_view nome);
[[nodiscard]] xmlNode* unicoFilho(const xmlNode* pai);
// The child's text, trimmed; empty when there is no such child.
[[nodiscard]] std::string texto(const xmlNode* pai, std::string_view nome);
[[nodiscard]] std::string atributo(const xmlNode* n, const char* nome);
// An amount or a quantity of the layout ("." as the decimal separator); 0 when absent.
[[nodiscard]] double decimal(const xmlNode* pai, std::string_view nome);

// Gives `pai` the child `nome` with `valor`: its text replaced when there is one, else a new element
// put where `ordem` (every child name of `pai`, in the layout's order) places it.
xmlNode* definir(xmlNode* pai, std::string_view nome, const std::string& valor,
                 std::span<const std::string_view> ordem);
// A new empty child `nome` of `pai`, placed by `ordem` as above (appended when `ordem` is empty).
xmlNode* acrescentar(xmlNode* pai, std::string_view nome, std::span<const std::string_view> ordem = {});

} // namespace quillet::sim::xml
