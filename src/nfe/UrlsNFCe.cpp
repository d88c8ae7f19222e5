#include "nfe/UrlsNFCe.h"

#include "base/TextHelpers.h"

#include <array>
#include <map>
#include <utility>

namespace quillet::nfe {

namespace detalhe {
extern const std::string_view kUrlsNFCeTsv;
}

namespace {

using Tabela = std::map<std::pair<std::string, char>, UrlsNFCe>;

Tabela lerTabela() {
    Tabela t;
    std::string_view texto = detalhe::kUrlsNFCeTsv;
    bool cabecalho = true;
    while (!texto.empty()) {
        const std::size_t fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim + 1);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (cabecalho || linha.empty()) {
            cabecalho = false;
            continue;
        }
        std::array<std::string_view, 4> colunas;
        for (std::size_t i = 0; i < colunas.size(); ++i) {
            const std::size_t tab = linha.find('\t');
            colunas[i] = linha.substr(0, tab);
            linha = tab == std::string_view::npos ? std::string_view() : linha.substr(tab + 1);
        }
        if (colunas[1].size() != 1) continue;
        t[{std::string(colunas[0]), colunas[1][0]}] = UrlsNFCe{std::string(colunas[2]), std::string(colunas[3])};
    }
    return t;
}

} // namespace

std::string_view siglaDaUF(int cUF) {
    static constexpr std::array<std::string_view, 27> kSiglas = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                                 "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                                 "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    for (const std::string_view uf : kSiglas) {
        if (base::ufToCuf(uf) == cUF) return uf;
    }
    return {};
}

std::optional<UrlsNFCe> urlsNFCe(int cUF, int tpAmb) {
    static const Tabela tabela = lerTabela();
    const std::string_view uf = siglaDaUF(cUF);
    if (uf.empty() || (tpAmb != 1 && tpAmb != 2)) return std::nullopt;
    const auto it = tabela.find({std::string(uf), tpAmb == 1 ? 'P' : 'H'});
    if (it == tabela.end()) return std::nullopt;
    return it->second;
}

} // namespace quillet::nfe
