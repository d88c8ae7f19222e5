#include "sefaz/TabelaServicos.h"

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "sefaz/Textos.h"

#include <algorithm>
#include <cstdio>

namespace quillet::sefaz {

namespace detalhe {
extern const std::string_view kNFeServicosIni;
}

namespace {

bool iguaisSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool comecaSemCaixa(std::string_view texto, std::string_view prefixo) {
    return texto.size() >= prefixo.size() && iguaisSemCaixa(texto.substr(0, prefixo.size()), prefixo);
}

} // namespace

std::string textoVersao(int centesimos) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%d.%02d", centesimos / 100, centesimos % 100);
    return texto;
}

std::optional<int> lerVersao(std::string_view texto) {
    texto = base::trim(texto);
    if (texto.empty() || texto.size() > 8) return std::nullopt;
    int inteiro = 0;
    int decimais = 0;
    int casas = -1; // digits after the point; -1 before it
    for (const char c : texto) {
        if (c == '.') {
            if (casas >= 0) return std::nullopt;
            casas = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        if (casas < 0) {
            inteiro = inteiro * 10 + (c - '0');
        } else {
            if (++casas > 2) return std::nullopt;
            decimais = decimais * 10 + (c - '0');
        }
    }
    if (casas == 1) decimais *= 10;
    if (casas == 0) return std::nullopt; // "4." is no version
    return inteiro * 100 + decimais;
}

const TabelaServicos& TabelaServicos::embutida() {
    static const TabelaServicos tabela = deTexto(detalhe::kNFeServicosIni, std::string(textos::kArquivoServicos));
    return tabela;
}

Result<TabelaServicos, std::string> TabelaServicos::carregar(const std::filesystem::path& pastaPrograma) {
    TabelaServicos tabela = embutida();
    if (pastaPrograma.empty()) return tabela;
    // The shop's file, found without regard to the case of its name.
    std::filesystem::path arquivo;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(pastaPrograma, ec), fim; !ec && it != fim; it.increment(ec)) {
        if (iguaisSemCaixa(it->path().filename().string(), textos::kArquivoServicos) && it->is_regular_file(ec)) {
            arquivo = it->path();
            break;
        }
    }
    if (arquivo.empty()) return tabela;
    std::string bytes;
    try {
        bytes = base::readFileBytes(arquivo);
    } catch (const base::FileError& e) {
        return fail(std::string(textos::kArquivoServicosIlegivel) + arquivo.string() + ": " + e.what());
    }
    tabela.sobrepor(bytes);
    tabela.m_nomeArquivo = arquivo.string();
    return tabela;
}

TabelaServicos TabelaServicos::deTexto(std::string_view texto, std::string nomeArquivo) {
    TabelaServicos tabela;
    tabela.m_nomeArquivo = std::move(nomeArquivo);
    tabela.sobrepor(texto);
    return tabela;
}

void TabelaServicos::sobrepor(std::string_view bytes) {
    const std::string texto = base::decodeUtf8OrCp1252(bytes);
    std::string_view resto = texto;
    if (resto.starts_with("\xEF\xBB\xBF")) resto.remove_prefix(3);
    Secao* atual = nullptr;
    while (!resto.empty()) {
        const std::size_t fim = resto.find_first_of("\r\n");
        const std::string_view linha = base::trim(resto.substr(0, fim));
        resto = fim == std::string_view::npos ? std::string_view() : resto.substr(fim + 1);
        if (linha.empty() || linha.front() == ';' || linha.front() == '#') continue;
        if (linha.front() == '[') {
            const std::size_t fecha = linha.find(']');
            const std::string nome(
                base::trim(linha.substr(1, fecha == std::string_view::npos ? linha.npos : fecha - 1)));
            auto it = std::find_if(m_secoes.begin(), m_secoes.end(),
                                   [&](const Secao& s) { return iguaisSemCaixa(s.nome, nome); });
            if (it == m_secoes.end()) {
                m_secoes.push_back({nome, {}});
                atual = &m_secoes.back();
            } else {
                atual = &*it;
            }
            continue;
        }
        const std::size_t igual = linha.find('=');
        if (!atual || igual == std::string_view::npos) continue;
        const std::string chave(base::trim(linha.substr(0, igual)));
        const std::string valor(base::trim(linha.substr(igual + 1)));
        auto it = std::find_if(atual->chaves.begin(), atual->chaves.end(),
                               [&](const auto& kv) { return iguaisSemCaixa(kv.first, chave); });
        if (it == atual->chaves.end()) {
            atual->chaves.emplace_back(chave, valor);
        } else {
            it->second = valor;
        }
    }
}

const TabelaServicos::Secao* TabelaServicos::acharSecao(std::string_view nome) const {
    for (const Secao& s : m_secoes) {
        if (iguaisSemCaixa(s.nome, nome)) return &s;
    }
    return nullptr;
}

std::vector<std::string> TabelaServicos::secoes() const {
    std::vector<std::string> nomes;
    for (const Secao& s : m_secoes)
        nomes.push_back(s.nome);
    return nomes;
}

std::optional<std::string> TabelaServicos::valor(std::string_view secao, std::string_view chave) const {
    const Secao* s = acharSecao(secao);
    if (!s) return std::nullopt;
    for (const auto& [k, v] : s->chaves) {
        if (iguaisSemCaixa(k, chave)) return v.empty() ? std::nullopt : std::optional<std::string>(v);
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::optional<int>>>
TabelaServicos::versionada(const Secao& secao, std::string_view servico, int versao) const {
    const std::string prefixo = std::string(servico) + "_";
    const std::pair<std::string, std::string>* melhor = nullptr;
    int melhorVersao = -1;
    const std::pair<std::string, std::string>* semVersao = nullptr;
    for (const auto& kv : secao.chaves) {
        if (kv.second.empty()) continue;
        if (iguaisSemCaixa(kv.first, servico)) {
            if (!semVersao) semVersao = &kv;
            continue;
        }
        if (!comecaSemCaixa(kv.first, prefixo)) continue;
        const auto v = lerVersao(std::string_view(kv.first).substr(prefixo.size()));
        if (!v || *v > versao) continue;
        if (*v > melhorVersao) {
            melhor = &kv;
            melhorVersao = *v;
        }
    }
    if (melhor) return std::make_pair(melhor->second, std::optional<int>(melhorVersao));
    if (semVersao) return std::make_pair(semVersao->second, std::optional<int>());
    return std::nullopt;
}

Result<TabelaServicos::Endereco, std::string> TabelaServicos::url(std::string_view secao, std::string_view servico,
                                                                  int versao) const {
    Endereco e;
    std::string nome(secao);
    for (;;) {
        for (const std::string& visitada : e.caminho) {
            if (iguaisSemCaixa(visitada, nome)) {
                return fail(std::string(textos::kRedirecionamentoCircular) + nome + std::string(textos::kNoArquivo) +
                            m_nomeArquivo + "\"");
            }
        }
        const Secao* s = acharSecao(nome);
        if (!s) {
            return fail(std::string(textos::kSessao) + nome + std::string(textos::kNaoEncontradaNoArquivo) +
                        m_nomeArquivo + "\"");
        }
        e.caminho.push_back(s->nome);
        if (auto achado = versionada(*s, servico, versao)) {
            e.url = std::move(achado->first);
            e.versao = achado->second;
            e.secao = s->nome;
            return e;
        }
        const auto usar = valor(s->nome, "Usar");
        if (!usar) {
            return fail(std::string(textos::kUrlParaServico) + std::string(servico) +
                        std::string(textos::kNaoEncontradaNaSessao) + s->nome + std::string(textos::kNoArquivo) +
                        m_nomeArquivo + "\"");
        }
        nome = *usar;
    }
}

Result<std::string, std::string> TabelaServicos::enderecoNFCe(std::string_view entrada, int cUF, int tpAmb,
                                                              int versaoQRCode) const {
    const std::string_view uf = base::cufToUf(cUF);
    if (uf.empty() || (tpAmb != 1 && tpAmb != 2)) {
        return fail(std::string(textos::kEnderecoNFCeSemEstado) + std::string(entrada) + ": cUF " +
                    std::to_string(cUF) + ", tpAmb " + std::to_string(tpAmb));
    }
    const std::string secao = "NFCe_" + std::string(uf) + (tpAmb == 1 ? "_P" : "_H");
    auto e = url(secao, entrada, versaoQRCode * 100);
    if (!e) return fail(e.error());
    return std::move(e->url);
}

nfe::FonteEnderecosNFCe enderecosNFCe(std::filesystem::path pastaPrograma) {
    return [pasta = std::move(pastaPrograma)](std::string_view entrada, int cUF, int tpAmb,
                                              int versaoQRCode) -> Result<std::string, std::string> {
        if (pasta.empty()) return TabelaServicos::embutida().enderecoNFCe(entrada, cUF, tpAmb, versaoQRCode);
        auto tabela = TabelaServicos::carregar(pasta);
        if (!tabela) return fail(tabela.error());
        return tabela->enderecoNFCe(entrada, cUF, tpAmb, versaoQRCode);
    };
}

std::optional<std::string> TabelaServicos::valorIndireto(const std::vector<std::string>& caminho,
                                                         std::string_view ponteiro, std::string_view chave,
                                                         int versao) const {
    for (const std::string& nome : caminho) {
        const auto alvo = valor(nome, ponteiro);
        if (!alvo) continue;
        const Secao* s = acharSecao(*alvo);
        if (!s) return std::nullopt;
        if (auto achado = versionada(*s, chave, versao)) return achado->first;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quillet::sefaz
