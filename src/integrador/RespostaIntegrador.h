#pragma once

#include "base/Result.h"

#include <filesystem>
#include <map>
#include <string>

namespace quillet::integrador {

// One response file of the Integrador, read with libxml2 (no DTD, no network): its element
// texts by path from the root, "Identificador/Valor" and the like.
class RespostaIntegrador {
public:
    // The file read and parsed; an error names the file when it cannot be.
    [[nodiscard]] static Result<RespostaIntegrador, std::string> ler(const std::filesystem::path& arquivo);
    [[nodiscard]] static Result<RespostaIntegrador, std::string> deTexto(const std::string& documento);

    // The text of the element at `caminho` below the root `Integrador`; empty when missing.
    [[nodiscard]] std::string texto(const std::string& caminho) const;
    // Identificador/Valor as an integer, -1 when it is not one.
    [[nodiscard]] int identificador() const;
    [[nodiscard]] const std::string& documento() const { return m_documento; }

private:
    std::string m_documento;
    std::map<std::string, std::string> m_textos; // first element of each path
};

} // namespace quillet::integrador
