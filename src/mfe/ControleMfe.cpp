#include "mfe/ControleMfe.h"

#include "base/Clock.h"
#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "config/IniFile.h"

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

int getNumeroSessao(const std::filesystem::path& cfeIni) {
    const auto lock = config::lockIniUpdates();
    auto ini = carregar(cfeIni);
    const int atual = base::parseInteger(base::trim(ini.read(kSecao, "SESSAO", "0"))).value_or(0);
    const int proximo = atual == 0 ? 1 : atual + 1;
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
