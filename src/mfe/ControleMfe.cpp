#include "mfe/ControleMfe.h"

#include "base/Clock.h"
#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "config/IniFile.h"

#include <chrono>
#include <stdexcept>

namespace quillet::mfe {
namespace {

constexpr const char* kSecao = "CONTROLEMFE";

config::IniFile carregar(const std::filesystem::path& cfeIni) {
    auto ini = config::IniFile::load(cfeIni);
    if (!ini) throw std::runtime_error(ini.error());
    return std::move(*ini);
}

void gravar(const config::IniFile& ini, const std::filesystem::path& cfeIni) {
    if (auto r = ini.save(cfeIni); !r) throw std::runtime_error(r.error());
}

} // namespace

int getNumeroSessao(const std::filesystem::path& cfeIni, const base::Clock& relogio, const std::set<int>& emUso) {
    const auto lock = config::lockIniUpdates();
    auto ini = carregar(cfeIni);
    const std::string texto(base::trim(ini.read(kSecao, "SESSAO", "")));
    int atual = 0;
    if (!texto.empty()) {
        const auto lido = base::parseInteger(texto);
        if (lido && *lido >= 0 && *lido <= kMaiorSessao) {
            atual = *lido;
        } else {
            const auto segundos =
                std::chrono::duration_cast<std::chrono::seconds>(relogio.wallNow().time_since_epoch()).count();
            atual = static_cast<int>(segundos % kMaiorSessao);
        }
    }
    int proximo = atual % kMaiorSessao + 1;
    for (std::size_t n = 0; emUso.count(proximo) && n < emUso.size(); ++n)
        proximo = proximo % kMaiorSessao + 1;
    ini.write(kSecao, "SESSAO", std::to_string(proximo));
    gravar(ini, cfeIni);
    return proximo;
}

void setControleMfe(const std::filesystem::path& cfeIni, int sessao, int identificador,
                    const std::string& tipoMovimento, const base::Clock& relogio) {
    const auto lock = config::lockIniUpdates();
    auto ini = carregar(cfeIni);
    ini.write(kSecao, "SESSAO", std::to_string(sessao));
    ini.write(kSecao, "IDENTIFICADOR", std::to_string(identificador));
    ini.write(kSecao, "DATA", base::formatLocalTime(relogio.wallNow(), "%d/%m/%Y %H:%M:%S"));
    ini.write(kSecao, "TIPOMOVIMENTO", tipoMovimento);
    gravar(ini, cfeIni);
}

} // namespace quillet::mfe
