#pragma once

// Private to the nfe module: schema validation of a document already parsed by libxml2.
#include "nfe/Validador.h"

#include <libxml/tree.h>

namespace quillet::nfe::detalhe {

// Validador::validarDocumento on a parsed document: the schema chosen by the root element.
[[nodiscard]] Result<PacoteUsado, FalhaValidacao> validarArvore(const Validador& validador, xmlDoc* doc);

} // namespace quillet::nfe::detalhe
