#pragma once

#include "base/ChaveAcesso.h"

#include <filesystem>

// Where the program keeps the CF-e it issued and cancelled. Only a checked key (ChaveAcesso)
// names a file, so nothing read from a sale, a record or an answer can point a file elsewhere.
namespace quillet::mfe {

// "XML/cfe/Autorizados/<key>.xml" under the program folder.
[[nodiscard]] std::filesystem::path caminhoAutorizado(const std::filesystem::path& home,
                                                      const base::ChaveAcesso& chave);

// "XML/cfe/Cancelados/CFe<key>.xml": the cancellation of the coupon of `chave`.
[[nodiscard]] std::filesystem::path caminhoCancelado(const std::filesystem::path& home, const base::ChaveAcesso& chave);

} // namespace quillet::mfe
