#pragma once

#include <filesystem>
#include <string>

// Where the program keeps the CF-e it issued and cancelled, by key. A key becomes part of a
// path only in its one valid form (44 digits), so nothing read from a sale, a record or an
// answer can point a file elsewhere.
namespace quillet::engine {

// "XML/cfe/Autorizados/<key>.xml" under the program folder. Throws std::runtime_error
// ("Chave de acesso inválida: '...'") for a key that is not 44 digits.
[[nodiscard]] std::filesystem::path caminhoAutorizado(const std::filesystem::path& home, const std::string& chave);

// "XML/cfe/Cancelados/CFe<key>.xml" for a chCanc ("CFe" + 44 digits). Throws std::runtime_error
// ("Chave do cancelamento inválida: '...'") otherwise.
[[nodiscard]] std::filesystem::path caminhoCancelado(const std::filesystem::path& home, const std::string& chCanc);

} // namespace quillet::engine
