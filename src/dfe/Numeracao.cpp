#include "dfe/Numeracao.h"

#include "base/TextHelpers.h"
#include "config/IniFile.h"
#include "config/Settings.h"
#include "engine/Workflows.h"

namespace quillet::dfe {

namespace {

Result<int, std::string> lido(const config::KeyDef& def, const std::string& texto) {
    const std::string_view t = base::trim(texto);
    if (t.empty()) return 0;
    const auto n = base::parseInteger(t);
    if (!n || *n < 0) {
        return fail("CFe.ini: '" + std::string(t) + "' não é um número válido em " + std::string(def.section) + "/" +
                    std::string(def.name));
    }
    return *n;
}

} // namespace

Result<int, std::string> Numeracao::ultimo() const {
    const config::KeyDef& def = config::keyDef(m_chave);
    const auto ini = config::IniFile::load(m_ctx.settings().iniPath());
    if (!ini) return fail(ini.error());
    const auto texto = ini->read(def.section, def.name);
    return lido(def, texto ? *texto : m_ctx.settings().text(m_chave));
}

Result<void, std::string> Numeracao::gravar(int n) {
    const config::KeyDef& def = config::keyDef(m_chave);
    auto ini = config::IniFile::load(m_ctx.settings().iniPath());
    if (!ini) return fail(ini.error());
    ini->write(def.section, def.name, std::to_string(n));
    if (auto r = ini->save(m_ctx.settings().iniPath()); !r) return r;
    m_ctx.ajusteGravado(m_chave, std::to_string(n));
    return {};
}

Result<void, std::string> Numeracao::reservar(int n) {
    const auto lock = config::lockIniUpdates();
    const auto atual = ultimo();
    if (!atual) return fail(atual.error());
    if (*atual >= n) return {};
    return gravar(n);
}

Result<bool, std::string> Numeracao::devolver(int n) {
    const auto lock = config::lockIniUpdates();
    const auto atual = ultimo();
    if (!atual) return fail(atual.error());
    if (*atual != n) return *atual < n; // never reserved: nothing to give back, and no gap
    if (auto r = gravar(n - 1); !r) return fail(r.error());
    return true;
}

} // namespace quillet::dfe
