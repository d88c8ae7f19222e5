#pragma once

#include "config/Settings.h"

#include <QObject>
#include <QPointer>

#include <array>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quillet::app {

// The controls of the settings pages, one per key of CFe.ini that the screen owns, made from the
// key table: a check box for a boolean, a list for a selection index, a field for a text, an
// integer or a folder (with its folder button). Each control's object name is the key's name.
// Secret keys show their values masked. The tabs place the controls; the form moves values
// between them and the settings.
class SettingsForm final : public QObject {
    Q_OBJECT
public:
    explicit SettingsForm(QObject* parent = nullptr);
    ~SettingsForm() override;

    // The control of a key (made on first use), and its caption as a label.
    [[nodiscard]] QWidget* control(config::Key key);
    [[nodiscard]] QLabel* label(config::Key key);
    // The line edit of a text, integer or folder key.
    [[nodiscard]] QLineEdit* edit(config::Key key);
    // Adds "caption: control" to a form layout; with a button, the button sits beside it.
    void addRow(QFormLayout* form, config::Key key, QPushButton* button = nullptr);

    // Puts every value into its control; the secrets a foreign key file sealed show as empty
    // with a note.
    void load(const config::Settings& settings);
    // Sets in `target` every key whose control holds another value than `shown` (the settings the
    // controls were loaded from) has; keys the person left alone keep `target`'s values.
    void storeChanges(const config::Settings& shown, config::Settings& target) const;

    // Keys the screen owns that no tab has placed: empty once the page is built.
    [[nodiscard]] std::vector<config::Key> unplaced() const;

private:
    [[nodiscard]] QWidget* make(const config::KeyDef& def);
    [[nodiscard]] QString valueOf(const config::KeyDef& def) const;

    std::array<QWidget*, config::kKeyCount> m_controls{};
    std::vector<QPointer<QWidget>> m_owned;
};

// A folder button for the folder field `edit`: PathClick on it.
[[nodiscard]] QPushButton* folderButton(QLineEdit* edit);
// A small "..." button.
[[nodiscard]] QPushButton* smallButton(const QString& objectName, const QString& toolTip);

} // namespace quillet::app
