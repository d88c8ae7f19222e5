#include "config/InstanceLock.h"

#include <fstream>
#include <sstream>

namespace quillet::config {

InstanceLock::InstanceLock(const std::filesystem::path& home) : m_path(home / "quillet.lock") {
    const std::string info = std::to_string(base::so::idDoProcesso()) + "\n" + base::so::nomeDoComputador() + "\n";
    m_trava = std::make_unique<base::so::Trava>(base::so::Trava::tomar(home, m_path, info));
    switch (m_trava->estado()) {
    case base::so::Trava::Estado::Tomada:
        m_held = true;
        break;
    case base::so::Trava::Estado::DeOutro:
        m_otherHolder = true;
        m_error = "o Quillet já está em execução para a pasta " + base::so::utf8(home) + " (" + holder() + ")";
        break;
    case base::so::Trava::Estado::Impossivel:
        m_error = "não foi possível criar " + base::so::utf8(m_path) + " (" + m_trava->erro() +
                  "): a pasta do programa precisa permitir gravação";
        break;
    }
}

InstanceLock::~InstanceLock() = default;

std::string InstanceLock::holder() const {
    std::ifstream in(m_path);
    std::string pid, host;
    if (!std::getline(in, pid) || pid.empty()) return "outro programa";
    std::getline(in, host);
    return "PID " + pid + " em " + (host.empty() ? std::string("?") : host);
}

std::string InstanceLock::error() const {
    return m_error;
}

} // namespace quillet::config
