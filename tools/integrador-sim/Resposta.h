#pragma once

#include "Requisicao.h"

#include "base/DateTime.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillet::sim {

// One response file of the Integrador's output folder, UTF-8, lines ended by CR LF:
//   <Integrador>
//     <Identificador><Valor>1234</Valor></Identificador>
//     <IntegradorResposta><Codigo>AP</Codigo><Valor>Arquivo processado</Valor></IntegradorResposta>
//     <Resposta><retorno>...</retorno></Resposta>
//     <Erro><Valor>...</Valor></Erro>
//   </Integrador>
// IntegradorResposta is written when `codigo` is not empty, Resposta when there are `campos`,
// Erro when `erro` is not empty. Every text is escaped.
struct Resposta {
    std::string identificador;
    std::string codigo = "AP";
    std::string valor = "Arquivo processado";
    std::vector<Parametro> campos; // the children of Resposta, in order
    std::string erro;
    std::string resumo; // one line on what was answered, for the log; not written

    [[nodiscard]] std::string xml() const;
};

// The file name of a response: method, time stamp, sequence and identifier, for example
// "EnviarDadosVenda-20260314153012-000007-1234.xml". The method and the identifier come from a
// request file, so only their letters, digits and "-" are kept (and at most 40 of each): nothing
// in a request can make the name leave the output folder.
[[nodiscard]] std::string nomeDaResposta(std::string_view metodo, base::DateTime quando, unsigned sequencia,
                                         std::string_view identificador);

// Writes the bytes to `pasta`/`nome` through a temporary file whose name does not end in ".xml"
// and a rename, so a reader scanning for "*.xml" never sees half a file. Throws base::FileError.
void gravarResposta(const std::filesystem::path& pasta, const std::string& nome, std::string_view bytes);

// The local time now, to the second.
[[nodiscard]] base::DateTime agoraLocal();
// "yyyymmddhhmmss".
[[nodiscard]] std::string carimbo(base::DateTime quando);

} // namespace quillet::sim
