#pragma once

#include "base/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillet::sim {

struct Parametro {
    std::string nome;
    std::string valor;
};

// One request file of the Integrador's input folder, as read:
//   <Integrador>
//     <Identificador><Valor>1234</Valor></Identificador>
//     <Componente Nome="MF-e">
//       <Metodo Nome="EnviarDadosVenda">
//         <Construtor><Parametros><Parametro><Nome>..</Nome><Valor>..</Valor></Parametro>..</Parametros></Construtor>
//         <Parametros><Parametro><Nome>..</Nome><Valor>..</Valor></Parametro>..</Parametros>
//       </Metodo>
//     </Componente>
//   </Integrador>
// Texts are UTF-8 with entities resolved; a value split over several CDATA sections comes back
// joined. The constructor block is optional.
struct Requisicao {
    std::string identificador; // the text of Identificador/Valor, untrimmed
    std::string componente;    // "MF-e", "VFP-e"
    std::string metodo;
    std::vector<Parametro> construtor;
    std::vector<Parametro> parametros;

    // The value of the first parameter of that name (compared exactly); empty when absent.
    [[nodiscard]] std::string parametro(std::string_view nome) const;
};

// Reads the bytes of a request file. They are meant to be single-byte Windows-1252 whatever the
// declaration says, with a UTF-8 sale document inside: valid UTF-8 sequences are kept and every
// other byte is taken as Windows-1252 before parsing. No network access, no DTD, no external
// entity. The error, in Portuguese, says why the file is not a request.
[[nodiscard]] Result<Requisicao, std::string> lerRequisicao(std::string_view bytes);

} // namespace quillet::sim
