#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The simulator's own side of SOAP 1.1 RPC: it reads what it receives with libxml2 and writes its
// answers itself, so a fault of the program's SOAP code cannot hide behind the same fault here.
namespace quillet::sim {

struct Chamada {
    std::string operacao;                                    // the Body's first element, local name
    std::vector<std::pair<std::string, std::string>> partes; // its children: local name, text
};

// The call in a request envelope; std::nullopt when the bytes are not a well-formed SOAP 1.1
// envelope in UTF-8 with a Body holding one element (an invalid UTF-8 byte fails it, as it fails
// a real service). No DTD, no network.
[[nodiscard]] std::optional<Chamada> lerChamada(const std::string& bytes);

// The text of a part, empty when the call has none.
[[nodiscard]] std::string parte(const Chamada& chamada, const std::string& nome);

[[nodiscard]] std::string envelopeResposta(const std::string& ns, const std::string& operacao,
                                           const std::string& resultado);
[[nodiscard]] std::string envelopeFalha(const std::string& codigo, const std::string& texto);

} // namespace quillet::sim
