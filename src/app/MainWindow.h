#pragma once

#include "app/GuiPort.h"
#include "config/Settings.h"

#include <QWidget>

#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;
class QToolButton;

namespace quillet::config {
class SecretBox;
}
namespace quillet::engine {
class Engine;
class WorkflowContext;
} // namespace quillet::engine

namespace quillet::app {

class MailWindow;
class RegistrosPage;
class SettingsPage;
class TrayIcon;

// Whether the desktop has a notification area to keep the program in.
enum class TrayMode { Auto, Available, Unavailable };

// The main window (950 × 467): the left panel ("Configuração", "Minimizar Sistema", "Enviar
// Arquivos", "Sair do Sistema", the activity indicator) beside the page "Registros" or, while
// the settings are edited, the page "Configurações". With a notification area, closing or
// minimizing hides it in the tray and only "Sair do Sistema" or the tray's "Fechar" end the
// program; without one it stays reachable: "Minimizar Sistema" minimizes it, and closing it
// asks whether to end the program.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 950;
    static constexpr int kHeight = 467;

    // The engine and the port outlive the window. The window applies saved settings to the
    // engine through its queue.
    MainWindow(engine::Engine& engine, GuiPort& port, const config::Settings& settings, const config::SecretBox* box,
               TrayMode trayMode = TrayMode::Auto, QWidget* parent = nullptr);
    ~MainWindow() override;

    // AbreJanela: show the window, bring it to the front.
    void abreJanela();
    // "Sair do Sistema" / "Fechar": stop the tray animation, close the window and ask the
    // application to end.
    void sairDoSistema();

    [[nodiscard]] bool hasTray() const { return m_tray != nullptr; }
    [[nodiscard]] TrayIcon* tray() const { return m_tray.get(); }
    [[nodiscard]] RegistrosPage& registros() const { return *m_registros; }
    [[nodiscard]] SettingsPage& configuracoes() const { return *m_configuracoes; }
    [[nodiscard]] bool editingSettings() const;
    // The mailing window while it is open.
    [[nodiscard]] MailWindow* mailWindow() const;

    // What "Imprimir Cupom" runs on the engine's thread: the document workflows' manual reprint.
    void setManualReprint(std::function<void(engine::WorkflowContext&)> reprint) { m_reprint = std::move(reprint); }

    // What the NF-e buttons run on the engine's thread: "Cancelar Nfe" and "Imprimir Evento"
    // (tab "Diversos"), "Imprimir Danfe" (page "Registros"), " Status de Serviço" (tab
    // "Certificado"). A button whose action is empty stays disabled.
    struct AcoesNota {
        std::function<void(engine::WorkflowContext&)> cancelarNfe;
        std::function<void(engine::WorkflowContext&)> imprimirEvento;
        std::function<void(engine::WorkflowContext&)> imprimirDanfe;
        std::function<void(engine::WorkflowContext&)> statusServico;
    };
    void setAcoesNota(const AcoesNota& acoes);

signals:
    // The program should end (the application's event loop quits on it).
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildLeftPanel();
    void minimizar();
    void abrirConfiguracao();
    void retornar();
    // "Enviar Arquivos" (fromButton: the polling timer stops while the window is open) and the
    // tray's "Enviar XMLs" (polling goes on).
    void abrirEnvioArquivos(bool fromButton);
    void onHousekeeping(bool active);

    engine::Engine& m_engine;
    GuiPort& m_port;
    std::unique_ptr<TrayIcon> m_tray;
    QTabWidget* m_pages;
    RegistrosPage* m_registros;
    SettingsPage* m_configuracoes;
    QPushButton* m_configuracao;
    QPushButton* m_minimizar;
    QPushButton* m_enviarArquivos;
    QPointer<MailWindow> m_mail;
    std::filesystem::path m_home;
    const config::SecretBox* m_box;
    QToolButton* m_ativo;
    bool m_quitting = false;
    std::function<void(engine::WorkflowContext&)> m_reprint;
    // The settings page is open; shared with the engine thread.
    std::shared_ptr<std::atomic<bool>> m_editing = std::make_shared<std::atomic<bool>>(false);
};

} // namespace quillet::app
