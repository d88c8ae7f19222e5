/*
 * Wraps Qt's message box and file dialogs for the settings tabs, which pass in a parent or a field
 * and get back a finished choice. pathClick writes the chosen folder straight into the field,
 * while chooseFile returns the path and leaves its use to the caller. chooseFile builds its dialog
 * through makeOpenFileDialog, which translates the filter with qtFileFilter. Each call is modal
 * and keeps no state between calls.
 */
#include "app/CommonDialogs.h"

#include "app/AppTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>

namespace quillet::app {
namespace {

// The folder picker accepts a folder typed by name that does not exist yet, and creates it.
class FolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    // The folder must be created before the base class runs, because QFileDialog refuses a
    // directory that does not exist and would stay open.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty() && !QDir(chosen.constFirst()).exists()) QDir().mkpath(chosen.constFirst());
        QFileDialog::accept();
    }
};

} // namespace

void mostraMensagem(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle), text, QMessageBox::Ok, parent);
    box.exec();
}

QString executableFolder() {
    return QCoreApplication::applicationDirPath();
}

void pathClick(QLineEdit* edit) {
    // A field holding only spaces counts as empty and starts in the executable's folder.
    const QString start = edit->text().trimmed().isEmpty() ? executableFolder() : edit->text();
    FolderDialog dialog(edit->window(), QStringLiteral("Selecione a pasta"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog on every desktop, so that a typed new folder reaches accept() above.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Selecionar"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    // Covers a folder that is still absent after the dialog closed. If it cannot be created, the
    // person is told and the field keeps its old text.
    if (!QDir(chosen).exists() && !QDir().mkpath(chosen)) {
        mostraMensagem(edit->window(), QString::fromUtf8("Não foi possível criar a pasta %1").arg(chosen));
        return;
    }
    edit->setText(chosen);
}

// Works on pairs of label and masks. "Imagens (*.bmp;*.png)|*.bmp; *.png" loses the masks in its
// label, has its mask list split and trimmed, and becomes "Imagens (*.bmp *.png)".
QString qtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Matches only a bracketed group at the very end, so "Notas (A) (*.xml)" keeps its "(A)".
    static const QRegularExpression trailingMasks(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // A last label without a mask is dropped, and an empty filter gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        label.remove(trailingMasks);
        QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& m : masks) {
            m = m.trimmed();
            if (m == QLatin1String("*.*")) m = QStringLiteral("*");
        }
        out << QStringLiteral("%1 (%2)").arg(label, masks.join(u' '));
    }
    return out.join(QStringLiteral(";;"));
}

QFileDialog* makeOpenFileDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                                const QString& defaultExtension) {
    auto* dialog = new QFileDialog(parent, title, folder, qtFileFilter(filter));
    dialog->setObjectName(QStringLiteral("OpenDialog1"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    QString suffix = defaultExtension;
    // Qt wants the bare suffix, so "*.XML" becomes "XML".
    suffix.remove(QStringLiteral("*.")).remove(u'.');
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                                  const QString& defaultExtension) {
    QFileDialog* dialog = makeOpenFileDialog(parent, title, folder, filter, defaultExtension);
    // The dialog must outlive exec, since its selection is read afterwards and it is deleted by
    // hand.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool ok = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    std::optional<QString> chosen;
    if (ok) chosen = QDir::toNativeSeparators(dialog->selectedFiles().constFirst());
    // Deleted here because its parent would otherwise keep one more dialog for each call until the
    // window is destroyed.
    delete dialog;
    return chosen;
}

} // namespace quillet::app
