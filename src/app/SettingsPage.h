#pragma once

#include "app/SettingsForm.h"
#include "config/Settings.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillet::config {
class SecretBox;
}

namespace quillet::app {

// The page "Configurações": the tabs "Emitente", "Geral", "Arquivos", "Certificado", "MF-e -
// Modulo Fiscal", "Vinculação" and "Diversos" over every setting the screen owns, with
// "Salvar Configurações" and "Retornar".
class SettingsPage final : public QWidget {
    Q_OBJECT
public:
    // `box` seals the secrets on saving (nullptr when this machine's key could not be opened:
    // saving then refuses and says why). `onSaved` receives the settings as read back from the
    // file after each successful save.
    SettingsPage(config::Settings settings, const config::SecretBox* box,
                 std::function<void(const config::Settings&)> onSaved, QWidget* parent = nullptr);

    // "Salvar Configurações": writes the controls into CFe.ini, reads the file again and shows
    // what it holds. A key the person did not change keeps the value the file has now. On failure
    // nothing is lost: the controls keep what was typed and a message says why.
    bool save();

    [[nodiscard]] const config::Settings& settings() const { return m_settings; }
    // A workflow wrote `key` (the next NFC-e or NF-e number): the page shows it, unless the person
    // is typing another value there, which "Salvar Configurações" then writes as typed.
    void valorGravado(config::Key key, const std::string& value);
    [[nodiscard]] SettingsForm& form() { return m_form; }
    [[nodiscard]] QPushButton* retornar() const { return m_retornar; }

signals:
    void returnRequested();

private:
    config::Settings m_settings;
    const config::SecretBox* m_box;
    std::function<void(const config::Settings&)> m_onSaved;
    SettingsForm m_form;
    QPushButton* m_salvar;
    QPushButton* m_retornar;
    QLabel* m_savedNote;
};

} // namespace quillet::app
