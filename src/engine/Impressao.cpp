// The engine's printing entries: the extrato of an authorized CF-e, and the manual reprint of
// the "Imprimir Cupom" button.
#include "cfe/CFe.h"
#include "config/IniFile.h"
#include "config/ProgramFolder.h"
#include "engine/Documentos.h"
#include "engine/Engine.h"
#include "engine/ExtratoPrinter.h"
#include "engine/UiPort.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace quillet::engine {

// A missing printer is thrown inside the try on purpose: it takes the same path as a failed print,
// so the caller sees neither and only an event line remains.
void Engine::imprimirCFeExtrato(const cfe::TCFe& cfe) {
    const StatusShown status(m_ui, "Imprimindo Cupom...");
    try {
        if (!m_printer) throw std::runtime_error("impressão do extrato não disponível nesta versão do Quillet");
        m_printer->imprimirCFeExtrato(cfe, extratoSetupFrom(m_settings));
    } catch (const std::exception& e) {
        // A printing failure must not undo a coupon the MF-e has authorized.
        m_ui.event(std::string("falha ao imprimir o extrato: ") + e.what());
    }
}

// Loading sits outside any try, so a bad key or unreadable file reaches the caller, while errors
// of the printing itself end in imprimirCFeExtrato. The sleep blocks the engine thread, so no
// other action runs during it.
void Engine::imprimirCFe(const std::string& chave) {
    std::this_thread::sleep_for(m_printDelay);
    m_ui.showMainWindow();
    cfe::TCFe cfe;
    cfe.loadFromFile(caminhoAutorizado(m_settings.home(), chave));
    const StatusShown status(m_ui, "Imprimindo Cupom...");
    imprimirCFeExtrato(cfe);
}

void Engine::imprimirCupomManual() {
    suspendPollingTimer();
    struct Resume {
        Engine& engine;
        ~Resume() { engine.resumePollingTimer(); }
    } resume{*this};
    try {
        const auto numero = m_ui.textInput("Impressão de Cupom", "Número da Venda");
        if (numero && !numero->empty()) {
            const auto record = config::resolvePath(m_settings.home(), "Vendas\\" + *numero + ".ini");
            std::error_code ec;
            // A number that is not a plain sale number cannot name a record.
            const bool plain = std::all_of(numero->begin(), numero->end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!plain || !std::filesystem::exists(record, ec)) {
                m_ui.messageBox("Não há venda registrada com este Número\rInforme o número corretamente ou deixa em "
                                "brando para abrir opção de escolha do xml");
                return;
            }
            const auto ini = config::IniFile::load(record);
            if (!ini) throw std::runtime_error(ini.error());
            imprimirCFe(ini->read("Venda", "Chave", ""));
            m_ui.hideStatus();
            return;
        }
        FileChoice choice;
        choice.title = "Selecione a NFE";
        choice.initialFolder = config::resolvePath(m_settings.home(), "XML\\cfe\\Autorizados");
        choice.filter = "Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*";
        choice.defaultExtension = "*.XML";
        const auto file = m_ui.chooseFile(choice);
        if (!file) return;
        cfe::TCFe cfe;
        cfe.loadFromFile(*file);
        const std::string chave = cfe.infCFe.ID;
        if (m_ui.question("Deseja Reimprimir o Cupom Fiscal de Nº: " + std::to_string(cfe.ide.nCFe) + ".?",
                          "Reimpressão", false) == Resposta::Sim) {
            // Printed from the authorized folder, as every reprint is.
            imprimirCFe(chave);
            m_ui.hideStatus();
        }
    } catch (const std::exception& e) {
        m_ui.errorBox(e.what());
    }
}

} // namespace quillet::engine
