#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace quillet::app {

// The editor of the linking code (the CF-e's signAC): a large window titled "Código de
// Vinculação" with the code in a memo, "Confirmar" and "Cancelar".
class LinkingCodeDialog final : public QDialog {
    Q_OBJECT
public:
    LinkingCodeDialog(const QString& code, QWidget* parent = nullptr);

    // The memo's text as one line: the code is a single Base64 value kept on one line of
    // CFe.ini, so the line breaks of a pasted, wrapped code are dropped.
    [[nodiscard]] QString code() const;

private:
    QPlainTextEdit* m_memo;
};

} // namespace quillet::app
