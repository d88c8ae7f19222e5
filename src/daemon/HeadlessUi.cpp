#include "daemon/HeadlessUi.h"

#include "base/LocalTime.h"

#include <chrono>
#include <ostream>

namespace quillet::daemon {

void HeadlessUi::line(const std::string& text) {
    const std::string stamp = base::formatLocalTime(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
    std::string oneLine;
    for (char c : text)
        oneLine += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    std::lock_guard lock(m_mutex);
    m_log << stamp << " quilletd: " << oneLine << std::endl;
}

void HeadlessUi::messageBox(const std::string& text) {
    line("mensagem: " + text);
}

void HeadlessUi::errorBox(const std::string& text) {
    line("erro: " + text);
}

// The last parameter is ignored: the answer is Sim or Nao, as m_yes was set at construction.
engine::Resposta HeadlessUi::question(const std::string& text, const std::string& title, bool) {
    line("pergunta \"" + title + "\": " + text + " -> " + (m_yes ? "Sim" : "Não"));
    return m_yes ? engine::Resposta::Sim : engine::Resposta::Nao;
}

std::optional<std::string> HeadlessUi::textInput(const std::string& title, const std::string&) {
    line("sem tela para \"" + title + "\": entrada cancelada");
    return std::nullopt;
}

std::optional<std::filesystem::path> HeadlessUi::chooseFile(const engine::FileChoice& choice) {
    line("sem tela para \"" + choice.title + "\": escolha cancelada");
    return std::nullopt;
}

void HeadlessUi::showStatus(const std::string& text) {
    if (m_verbose) line("status: " + text);
}

void HeadlessUi::showWait(const std::string& message) {
    if (m_verbose) line("aguardando: " + message);
}

void HeadlessUi::logPane(const std::vector<std::string>& lines) {
    if (!m_verbose || lines.empty()) return;
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i)
        joined += (i ? "\\n" : "") + lines[i];
    line("painel: " + joined);
}

void HeadlessUi::pollingChanged(bool active) {
    if (m_verbose) line(active ? "consulta ativada" : "consulta desativada");
}

} // namespace quillet::daemon
