#pragma once

#include "app/SettingsForm.h"
#include "config/Settings.h"
#include "mail/Periodo.h"

#include <QDialog>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace quillet::config {
class SecretBox;
}

namespace quillet::app {

// The mailing window ("Envio de Emais"): the tab "Envio de Email" collects a period's fiscal XML
// files into a zip ("Capturar Arquivos") and mails it, one message per recipient, with a progress
// bar and a status text per stage; the tab "Configurações" keeps the section `Email` of CFe.ini.
// Building the archive and sending run on a worker thread, so the window stays responsive; closing
// the window while sending stops the sending first.
class MailWindow final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kEtapas = 11;

    // `home` is the program folder; `box` opens and seals the mail password (without it saving
    // refuses and says why). The period starts as the calendar month before `hoje`.
    MailWindow(std::filesystem::path home, const config::SecretBox* box, mail::Data hoje = mail::hojeLocal(),
               QWidget* parent = nullptr);
    ~MailWindow() override;

    // "Capturar Arquivos": checks the dates and builds the archive in the background; false when
    // the dates stopped it.
    bool capturarArquivos();
    // "Enviar": checks recipients, subject, account and attachments, then sends in the background;
    // false when a check stopped it (a message box said why).
    bool enviar();
    // "Salvar Configurações": writes the section Email and copies "Email do Contador" into
    // "{ Para }".
    bool salvarConfiguracoes();

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QStringList anexos() const;

signals:
    // A capture or a sending ended (its results are on screen).
    void workFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildEnvioTab();
    QWidget* buildConfiguracoesTab();
    void loadSettings();
    [[nodiscard]] config::Settings settingsFromScreen() const;
    [[nodiscard]] QString servidorValue() const;
    void setBusy(bool on);
    void stopAndCloseWhenDone();
    // Runs `work` on the worker thread; `done` then runs on this window's thread.
    void runInBackground(std::function<void()> work, std::function<void()> done);
    void anexar(const QString& path);
    void onCaptured(const std::string& error, const std::optional<std::filesystem::path>& zip, std::size_t documentos,
                    const mail::Periodo& periodo);

    std::filesystem::path m_home;
    const config::SecretBox* m_box;
    config::Settings m_shown;
    SettingsForm m_form;

    QTabWidget* m_tabs;
    QLineEdit* m_dataInicial;
    QLineEdit* m_dataFinal;
    QPushButton* m_capturar;
    QLineEdit* m_para;
    QLineEdit* m_assunto;
    QListWidget* m_anexos;
    QPushButton* m_anexar;
    QPushButton* m_excluir;
    QPlainTextEdit* m_texto;
    QProgressBar* m_progresso;
    QLabel* m_status;
    QPushButton* m_enviar;
    QPushButton* m_sair;
    QComboBox* m_servidor;
    QPushButton* m_salvar;

    // The period each archive of the list was captured for, by its path: its subject names it.
    std::map<QString, mail::Periodo> m_periodos;

    std::thread m_worker;
    bool m_busy = false;
    std::atomic<bool> m_cancel{false};
    bool m_closeWhenDone = false;
};

} // namespace quillet::app
