#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QLineEdit;
class QWidget;

namespace quillet::app {

// MostraMensagem: a plain message box with OK, titled with the application's title; returns
// when it is closed.
void mostraMensagem(QWidget* parent, const QString& text);

// PathClick: the folder picker for a folder field, starting in the field's folder (the
// executable's when the field is empty). The person may type a new folder; the chosen one is
// created when it does not exist and goes into the field. Cancelling leaves the field as it was.
void pathClick(QLineEdit* edit);

// A filter written as the window toolkit of the settings writes it, "text|mask|text|mask"
// ("Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*"), in Qt's form
// ("Arquivos XML (*.XML);;Todos os Arquivos (*)"). "*.*" means every file, so it becomes "*",
// which also matches names without an extension.
[[nodiscard]] QString qtFileFilter(const QString& filter);

// An open-file dialog set up with a title, start folder, filter (see qtFileFilter) and default
// extension ("*.XML"); the caller shows it. Name filters match without regard to case.
[[nodiscard]] QFileDialog* makeOpenFileDialog(QWidget* parent, const QString& title, const QString& folder,
                                              const QString& filter, const QString& defaultExtension);

// The same dialog shown modally; the chosen file, or std::nullopt when cancelled.
[[nodiscard]] std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& folder,
                                                const QString& filter, const QString& defaultExtension);

// The executable's folder, where the file dialogs of the settings start.
[[nodiscard]] QString executableFolder();

} // namespace quillet::app
