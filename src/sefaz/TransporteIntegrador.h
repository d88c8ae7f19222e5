#pragma once

#include "sefaz/Configuracao.h"
#include "sefaz/Transporte.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillet::base {
class Clock;
}

namespace quillet::sefaz {

// The route through the Integrador: the SOAP envelope, in Base64, goes in a request file of the
// Integrador's input folder (the folder exchange, integrador::Integrador), and the
// authority's answer comes back inside the response file with the same session number.
//
// Request, one line: <Integrador><Identificador><Valor>S</Valor></Identificador>
//   <Componente Nome="NFCE"><Metodo Nome="[H]NfeAutorizacaoLote12"><Parametros>
//   <Parametro><Nome>numeroSessao</Nome><Valor>S</Valor></Parametro> ...the call's parameters...
//   <Parametro><Nome>dados</Nome><Valor>BASE64 OF THE ENVELOPE</Valor></Parametro>
//   </Parametros></Metodo></Componente></Integrador>
// named lower-case "<method>-<yyyymmddhhnnss>" + "-" + S + ".xml" ("H" in front of the method in
// homologação). The wait looks at once and then every 100 ms; every 5 s a request still in the
// input folder (not taken) is written again under its name + "-" + HHNNSS; after the time-out (30 s
// unless set, never less than 25) a request still there is removed.
//
// The answer: IntegradorResposta/Codigo "EE" makes the whole answer the result; otherwise the
// text of its retorno element, or of its Resposta element; an Erro element, tags included, is the
// error. The result (less a leading backslash and double quote) is split at "|": fewer than 2
// fields, or exactly 2 or 6, is an invalid answer; 3 to 5 fields are an error whose text is field
// 2; from 7 fields on, field 6 is the SOAP answer, in Base64 or plain.
class TransporteIntegrador final : public Transporte {
public:
    struct Opcoes {
        std::filesystem::path input;
        std::filesystem::path output;
        std::string componente = "NFCE"; // "NFE" for the NF-e component
        int ambiente = 2;                // homologação prefixes the method names with "H"
        int timeoutSegundos = 30;
    };
    // `sessao` draws the session numbers; by default the process's generator (0 to 999998).
    TransporteIntegrador(Opcoes opcoes, base::Clock& relogio, Observador& observador, std::function<int()> sessao = {});

    [[nodiscard]] Envio enviar(const Chamada& chamada) override;

    // The request document of a call with session `sessao` (for tests and the log).
    [[nodiscard]] std::string requisicao(const Chamada& chamada, int sessao) const;
    // The Integrador method of a call: "NfeAutorizacaoLote12", "HNfeAutorizacaoLote12".
    [[nodiscard]] std::string metodo(const Chamada& chamada) const;

private:
    Opcoes m_opcoes;
    base::Clock& m_relogio;
    Observador& m_observador;
    std::function<int()> m_sessao;
};

// What an Integrador answer carries (route steps 8 and 9): the SOAP answer, or the error.
struct RespostaRota {
    bool ok = false;
    std::string soap;
    std::string erro;
};
[[nodiscard]] RespostaRota lerRespostaIntegrador(const std::string& documento);

// A session number from the process's generator, seeded once from the clock and the system's
// random source: 0 to 999998.
[[nodiscard]] int sortearSessao();

} // namespace quillet::sefaz
