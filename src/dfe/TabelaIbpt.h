#pragma once

#include "base/DateTime.h"
#include "base/Result.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The approximate taxes a receipt must show (Lei 12.741/2012): the rates of the table the IBPT
// publishes per state, "TabelaIBPTax<UF><version>.csv", which the shop puts in the program
// folder. One header line, then ";"-separated rows: codigo (the NCM), ex, tipo, descricao,
// nacionalfederal, importadosfederal, estadual, municipal (percents with a decimal point),
// vigenciainicio, vigenciafim (dd/mm/yyyy), chave, versao, fonte.
namespace quillet::dfe {

struct AliquotasIbpt {
    double federalNacional = 0;
    double federalImportado = 0; // for goods of origin 1, 2, 3 or 8
    double estadual = 0;
    double municipal = 0;
};

class TabelaIbpt {
public:
    // Reads a table's text (Windows-1252 or UTF-8). A header other than the published one is
    // refused, naming what was found: a table of another layout would give wrong values.
    [[nodiscard]] static Result<TabelaIbpt, std::string> ler(std::string_view texto);

    // The table of a state in `pasta`: the last "TabelaIBPTax<UF>*.csv" by name (its version),
    // read once and again only when the file changes. `aviso` says why there is none: no file, or
    // one that cannot be read or has another header.
    struct Busca {
        std::shared_ptr<const TabelaIbpt> tabela;
        std::filesystem::path arquivo;
        std::string aviso;
    };
    [[nodiscard]] static Busca daPasta(const std::filesystem::path& pasta, std::string_view uf);

    // The rates of an NCM (of its TIPI exception `ex`, else of the NCM without one); nullptr when
    // the table does not have it.
    [[nodiscard]] const AliquotasIbpt* aliquotas(std::string_view ncm, std::string_view ex = {}) const;

    [[nodiscard]] const std::string& chave() const { return m_chave; }
    [[nodiscard]] const std::string& versao() const { return m_versao; }
    [[nodiscard]] const std::string& fonte() const { return m_fonte; }
    // The last day the table is valid for; zero when the rows do not say.
    [[nodiscard]] base::DateTime vigenciaFim() const { return m_vigenciaFim; }
    [[nodiscard]] std::size_t tamanho() const { return m_linhas.size(); }

private:
    std::map<std::string, AliquotasIbpt, std::less<>> m_linhas; // "NCM|ex"
    std::string m_chave, m_versao, m_fonte;
    base::DateTime m_vigenciaFim;
};

} // namespace quillet::dfe
