#include "dfe/TabelaIbpt.h"

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/TextHelpers.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace quillet::dfe {

namespace {

constexpr std::array<std::string_view, 13> kCabecalho = {
    "codigo",   "ex",        "tipo",           "descricao",   "nacionalfederal", "importadosfederal",
    "estadual", "municipal", "vigenciainicio", "vigenciafim", "chave",           "versao",
    "fonte"};

std::vector<std::string_view> campos(std::string_view linha) {
    std::vector<std::string_view> r;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t p = linha.find(';', inicio);
        r.push_back(base::trim(linha.substr(inicio, p == std::string_view::npos ? p : p - inicio)));
        if (p == std::string_view::npos) break;
        inicio = p + 1;
    }
    return r;
}

std::string minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
}

// "31/12/2026" -> the date; zero when it is not one.
base::DateTime data(std::string_view t) {
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return {};
    const auto dia = base::parseInteger(t.substr(0, 2));
    const auto mes = base::parseInteger(t.substr(3, 2));
    const auto ano = base::parseInteger(t.substr(6, 4));
    if (!dia || !mes || !ano) return {};
    return base::DateTime::fromDate(*ano, *mes, *dia).value_or(base::DateTime());
}

std::string chaveDaLinha(std::string_view ncm, std::string_view ex) {
    return std::string(ncm) + "|" + std::string(ex);
}

} // namespace

Result<TabelaIbpt, std::string> TabelaIbpt::ler(std::string_view bruto) {
    // UTF-8 or Windows-1252: only the codes and the rates are read, and both are ASCII.
    const std::string texto = base::decodeUtf8OrCp1252(bruto);
    TabelaIbpt t;
    std::size_t inicio = 0;
    bool cabecalho = true;
    int numeroLinha = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        std::string_view linha = std::string_view(texto).substr(inicio, fim - inicio);
        inicio = fim + 1;
        ++numeroLinha;
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (base::trim(linha).empty()) continue;
        const auto c = campos(linha);
        if (cabecalho) {
            cabecalho = false;
            bool igual = c.size() >= kCabecalho.size();
            for (std::size_t i = 0; igual && i < kCabecalho.size(); ++i)
                igual = minusculas(c[i]) == kCabecalho[i];
            if (!igual) {
                return fail("cabeçalho diferente do publicado pelo IBPT: '" +
                            std::string(base::firstCharacters(linha, 160)) + "' (esperado '" +
                            [] {
                                std::string e;
                                for (const auto n : kCabecalho)
                                    e += (e.empty() ? "" : ";") + std::string(n);
                                return e;
                            }() +
                            "')");
            }
            continue;
        }
        if (c.size() < kCabecalho.size()) {
            return fail("linha " + std::to_string(numeroLinha) + " com " + std::to_string(c.size()) +
                        " campos (esperados " + std::to_string(kCabecalho.size()) + ")");
        }
        // Only goods (tipo 0, the NCM) reach a receipt of goods.
        if (c[2] != "0") continue;
        AliquotasIbpt a;
        const auto taxa = [&](std::string_view campo, const char* nome) -> Result<double, std::string> {
            const auto v = base::parseDecimal(campo);
            if (!v || *v < 0 || *v > 100)
                return fail("linha " + std::to_string(numeroLinha) + ": " + nome + " inválida '" + std::string(campo) +
                            "'");
            return *v;
        };
        const auto fn = taxa(c[4], "alíquota federal nacional");
        const auto fi = taxa(c[5], "alíquota federal de importados");
        const auto es = taxa(c[6], "alíquota estadual");
        const auto mu = taxa(c[7], "alíquota municipal");
        for (const auto* r : {&fn, &fi, &es, &mu}) {
            if (!*r) return fail(r->error());
        }
        a.federalNacional = *fn;
        a.federalImportado = *fi;
        a.estadual = *es;
        a.municipal = *mu;
        t.m_linhas.insert_or_assign(chaveDaLinha(c[0], c[1]), a);
        if (t.m_chave.empty()) t.m_chave = std::string(c[10]);
        if (t.m_versao.empty()) t.m_versao = std::string(c[11]);
        if (t.m_fonte.empty()) t.m_fonte = std::string(c[12]);
        if (const base::DateTime fimVigencia = data(c[9]);
            !fimVigencia.isZero() && fimVigencia.value() > t.m_vigenciaFim.value())
            t.m_vigenciaFim = fimVigencia;
    }
    if (cabecalho) return fail("arquivo vazio");
    return t;
}

const AliquotasIbpt* TabelaIbpt::aliquotas(std::string_view ncm, std::string_view ex) const {
    const std::string_view n = base::trim(ncm);
    if (const auto it = m_linhas.find(chaveDaLinha(n, base::trim(ex))); it != m_linhas.end()) return &it->second;
    if (const auto it = m_linhas.find(chaveDaLinha(n, {})); it != m_linhas.end()) return &it->second;
    return nullptr;
}

TabelaIbpt::Busca TabelaIbpt::daPasta(const std::filesystem::path& pasta, std::string_view uf) {
    Busca b;
    const std::string prefixo = "tabelaibptax" + minusculas(base::trim(uf));
    std::error_code ec;
    std::filesystem::path escolhido;
    for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
        const std::string nome = minusculas(e.path().filename().string());
        if (!nome.starts_with(prefixo) || !nome.ends_with(".csv")) continue;
        if (escolhido.empty() || minusculas(escolhido.filename().string()) < nome) escolhido = e.path();
    }
    if (escolhido.empty()) {
        b.aviso = "tabela do IBPT (TabelaIBPTax" + std::string(base::trim(uf)) + "*.csv) não encontrada em " +
                  pasta.string() + ": os tributos aproximados (Lei 12.741/2012) saem zerados";
        return b;
    }
    b.arquivo = escolhido;

    // Read once per file and version of it: a table has some ten thousand rows.
    struct Lida {
        std::filesystem::path arquivo;
        std::filesystem::file_time_type quando;
        std::uintmax_t tamanho = 0;
        std::shared_ptr<const TabelaIbpt> tabela;
        std::string erro;
    };
    static std::mutex trava;
    static Lida ultima;
    const auto quando = std::filesystem::last_write_time(escolhido, ec);
    const auto tamanho = std::filesystem::file_size(escolhido, ec);
    std::lock_guard guarda(trava);
    if (ultima.arquivo != escolhido || ultima.quando != quando || ultima.tamanho != tamanho) {
        ultima = Lida{escolhido, quando, tamanho, nullptr, {}};
        try {
            auto lida = ler(base::readFileBytes(escolhido));
            if (lida) {
                ultima.tabela = std::make_shared<const TabelaIbpt>(std::move(*lida));
            } else {
                ultima.erro = lida.error();
            }
        } catch (const base::FileError& e) {
            ultima.erro = e.what();
        }
    }
    b.tabela = ultima.tabela;
    if (!b.tabela) {
        b.aviso = "tabela do IBPT " + escolhido.string() + " recusada (" + ultima.erro +
                  "): os tributos aproximados (Lei 12.741/2012) saem zerados";
    }
    return b;
}

} // namespace quillet::dfe
