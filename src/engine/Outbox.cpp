#include "engine/Outbox.h"

#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"

#include <algorithm>
#include <cstdio>

namespace quillet::engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSufixo = ".txt";
constexpr std::size_t kDigitos = 12;

// "000000000042-1234.txt": the sequence number, then the sale for whoever looks at the folder.
std::optional<long long> sequenciaDe(const std::string& nome) {
    if (nome.size() <= kDigitos || !nome.ends_with(kSufixo) || nome[kDigitos] != '-') return std::nullopt;
    long long n = 0;
    for (std::size_t i = 0; i < kDigitos; ++i) {
        if (nome[i] < '0' || nome[i] > '9') return std::nullopt;
        n = n * 10 + (nome[i] - '0');
    }
    return n;
}

} // namespace

Outbox::Outbox(fs::path home) : m_home(std::move(home)) {}

fs::path Outbox::pasta() const {
    return config::resolvePath(m_home, "ResultadosPendentes");
}

std::vector<Outbox::Entrada> Outbox::pendentes() const {
    std::vector<std::pair<long long, fs::path>> arquivos;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta(), ec)) {
        const std::string nome = e.path().filename().string();
        const auto seq = sequenciaDe(nome);
        if (!seq || m_enviadas.count(nome) || !e.is_regular_file(ec)) continue;
        arquivos.emplace_back(*seq, e.path());
    }
    std::sort(arquivos.begin(), arquivos.end());
    std::vector<Entrada> out;
    for (const auto& [seq, arquivo] : arquivos) {
        std::string bytes;
        try {
            bytes = base::readFileBytes(arquivo);
        } catch (const base::FileError&) {
            continue;
        }
        // The sale number on the first line, the line itself after it, byte for byte.
        const auto quebra = bytes.find('\n');
        if (quebra == std::string::npos) continue;
        const auto venda = base::parseInteger(bytes.substr(0, quebra));
        if (!venda) continue;
        out.push_back({arquivo, *venda, bytes.substr(quebra + 1)});
    }
    return out;
}

Result<void, std::string> Outbox::guardar(int venda, const std::string& linha) {
    for (const Entrada& e : pendentes()) {
        if (e.venda == venda && e.linha == linha) return {};
    }
    std::error_code ec;
    fs::create_directories(pasta(), ec);
    long long proxima = 1;
    for (const auto& e : fs::directory_iterator(pasta(), ec)) {
        if (const auto seq = sequenciaDe(e.path().filename().string())) proxima = std::max(proxima, *seq + 1);
    }
    char nome[64];
    std::snprintf(nome, sizeof nome, "%012lld-%d.txt", proxima, venda);
    return base::writeFileAtomically(pasta() / nome, std::to_string(venda) + "\n" + linha);
}

void Outbox::enviada(const Entrada& entrada) {
    std::error_code ec;
    if (!fs::remove(entrada.arquivo, ec) || ec) m_enviadas.insert(entrada.arquivo.filename().string());
}

} // namespace quillet::engine
