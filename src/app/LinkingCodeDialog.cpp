/*
 * Shows the code in an editable memo and hands back the edited text without line breaks. The
 * buttons only end the dialog with accept or reject; code() reads the memo whichever was pressed,
 * so the caller has to check the result first.
 */
#include "app/LinkingCodeDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet::app {

LinkingCodeDialog::LinkingCodeDialog(const QString& code, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCodigoVinculacao"));
    setWindowTitle(QString::fromUtf8("Código de Vinculação"));
    resize(760, 420);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("mmCodigo"));
    m_memo->setPlainText(code);
    // Wraps only on screen; no line breaks enter the text.
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::Monospace);
    m_memo->setFont(mono);

    auto* confirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    confirmar->setObjectName(QStringLiteral("btnConfirmar"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("btnCancelar"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(confirmar, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelar, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
}

QString LinkingCodeDialog::code() const {
    QString text = m_memo->toPlainText();
    // Spaces and tabs stay: "AB", a line break and "CD " become "ABCD ".
    text.remove(u'\r').remove(u'\n');
    return text;
}

} // namespace quillet::app
