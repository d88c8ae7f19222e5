#include "dfe/FilaContingencia.h"

#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"
#include "nfe/ChaveAcesso.h"

#include <algorithm>
#include <cstdio>

namespace quillet::dfe {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSufixo = "-nfe.xml";

std::string carimbo(base::DateTime t) {
    const auto p = t.decode();
    if (!p) return "00000000000000";
    char s[16];
    std::snprintf(s, sizeof s, "%04d%02d%02d%02d%02d%02d", p->year, p->month, p->day, p->hour, p->minute, p->second);
    return s;
}

bool digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<yyyymmddhhnnss>-<sale>-<key>-nfe.xml", or nothing.
std::optional<FilaContingencia::Item> item(const fs::path& arquivo) {
    const std::string nome = arquivo.filename().string();
    if (nome.size() <= kSufixo.size() || !nome.ends_with(kSufixo)) return std::nullopt;
    const std::string_view corpo = std::string_view(nome).substr(0, nome.size() - kSufixo.size());
    const auto p1 = corpo.find('-');
    const auto p2 = p1 == std::string_view::npos ? p1 : corpo.find('-', p1 + 1);
    if (p2 == std::string_view::npos) return std::nullopt;
    const std::string_view quando = corpo.substr(0, p1), venda = corpo.substr(p1 + 1, p2 - p1 - 1),
                           chave = corpo.substr(p2 + 1);
    if (quando.size() != 14 || !digitos(quando) || !digitos(venda) || venda.size() > 9) return std::nullopt;
    const auto k = nfe::ChaveAcesso::ler(chave);
    if (!k || chave.size() != 44) return std::nullopt;
    return FilaContingencia::Item{arquivo, std::string(quando), std::stoi(std::string(venda)), k->texto()};
}

} // namespace

FilaContingencia FilaContingencia::daNfce(const fs::path& home) {
    return FilaContingencia(config::resolvePath(home, "Notas/NFCe/Contingencia"));
}

Result<FilaContingencia::Item, std::string> FilaContingencia::guardar(int venda, const std::string& chave,
                                                                      base::DateTime emitidaEm,
                                                                      const std::string& xmlAssinado) {
    // The key names the file: only in its one valid form.
    if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) return fail("chave de acesso inválida: '" + chave + "'");
    std::error_code ec;
    fs::create_directories(m_pasta, ec);
    Item i{m_pasta / (carimbo(emitidaEm) + "-" + std::to_string(venda) + "-" + chave + std::string(kSufixo)),
           carimbo(emitidaEm), venda, chave};
    if (auto w = base::writeFileAtomically(i.arquivo, xmlAssinado); !w) return fail(w.error());
    return i;
}

std::vector<FilaContingencia::Item> FilaContingencia::itens() const {
    std::vector<Item> lista;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(m_pasta, ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (auto i = item(e.path())) lista.push_back(std::move(*i));
    }
    std::sort(lista.begin(), lista.end(),
              [](const Item& a, const Item& b) { return a.arquivo.filename() < b.arquivo.filename(); });
    return lista;
}

Result<std::string, std::string> FilaContingencia::xml(const Item& item) const {
    try {
        return base::readFileBytes(item.arquivo);
    } catch (const base::FileError& e) {
        return fail(std::string(e.what()));
    }
}

Result<void, std::string> FilaContingencia::concluir(const Item& item) {
    std::error_code ec;
    if (!fs::remove(item.arquivo, ec) && ec)
        return fail("não foi possível apagar " + item.arquivo.string() + ": " + ec.message());
    return {};
}

Result<void, std::string> FilaContingencia::rejeitar(const Item& item, const std::string& motivo) {
    const fs::path destino = m_pasta / "Rejeitadas";
    std::error_code ec;
    fs::create_directories(destino, ec);
    const fs::path arquivo = destino / item.arquivo.filename();
    // The reason first: a crash in between leaves the document in the queue, never lost.
    if (auto w = base::writeFileAtomically(fs::path(arquivo.string() + ".txt"), motivo + "\r\n"); !w)
        return fail(w.error());
    fs::rename(item.arquivo, arquivo, ec);
    if (ec) return fail("não foi possível mover " + item.arquivo.string() + ": " + ec.message());
    return {};
}

} // namespace quillet::dfe
