/*
 * Asks a yes/no question in a modal window and turns the way the window ended into an answer. Each
 * button ends the dialog with its own result code, `respostaOf` maps that code to an answer, and
 * `pergunta` runs the dialog and returns the answer as a string. `displayText` converts CR line
 * ends separately; `pergunta` shows its question as given, so a caller with such text converts it
 * first.
 */
#include "app/QuestionDialog.h"

#include "app/Icons.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quillet::app {

QuestionDialog::QuestionDialog(const QString& question, const QString& title, bool withCancel, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmTelaPergunta"));
    setWindowTitle(title.isEmpty() ? QString::fromUtf8(kDefaultTitle) : title);
    setFixedSize(kWidth, kHeight);
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(questionPicture(48));
    picture->setGeometry(12, 10, 48, 48);

    auto* greeting = new QLabel(QString::fromUtf8("Sr. Usuário!"), this);
    greeting->setObjectName(QStringLiteral("LbUsuario"));
    QFont bold = greeting->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    greeting->setFont(bold);
    greeting->setGeometry(72, 10, 395, 24);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setPlainText(question);
    memo->setGeometry(72, 38, 395, 118);

    m_sim = new QPushButton(QStringLiteral("Sim"), this);
    m_sim->setObjectName(QStringLiteral("btnSim"));
    m_nao = new QPushButton(QString::fromUtf8("Não"), this);
    m_nao->setObjectName(QStringLiteral("btnNao"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Two buttons sit centred under the memo; three move left to make room for "Cancelar".
    constexpr int y = 168, w = 140, h = 32;
    // With three buttons they span x 13–153, 168–308 and 323–463, 15 pixels apart; with two,
    // 94–234 and 249–389. The positions are absolute and rely on the fixed window size.
    m_sim->setGeometry(withCancel ? 13 : 94, y, w, h);
    m_nao->setGeometry(withCancel ? 168 : 249, y, w, h);
    m_cancelar->setGeometry(323, y, w, h);
    m_cancelar->setVisible(withCancel);
    m_cancelar->setEnabled(withCancel);
    m_sim->setDefault(true);

    connect(m_sim, &QPushButton::clicked, this, &QDialog::accept);
    // `kNao` is 2 because QDialog already uses 0 for Rejected and 1 for Accepted.
    connect(m_nao, &QPushButton::clicked, this, [this] { done(kNao); });
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Any code other than Accepted and `kNao` counts as a cancel, so Esc yields `Cancela` even when
// the dialog was made without the "Cancelar" button.
engine::Resposta QuestionDialog::respostaOf(int result) {
    if (result == QDialog::Accepted) return engine::Resposta::Sim;
    if (result == kNao) return engine::Resposta::Nao;
    return engine::Resposta::Cancela;
}

QString pergunta(QWidget* parent, const QString& question, const QString& title, bool withCancel) {
    QuestionDialog dialog(question, title, withCancel, parent);
    switch (QuestionDialog::respostaOf(dialog.exec())) {
    case engine::Resposta::Sim:
        return QStringLiteral("Sim");
    case engine::Resposta::Nao:
        return QStringLiteral("Nao");
    case engine::Resposta::Cancela:
        break;
    }
    return QStringLiteral("Cancela");
}

QString displayText(const std::string& text) {
    QString out = QString::fromStdString(text);
    // CR LF pairs must go first: replacing lone CRs first would turn "a\r\nb" into two line breaks
    // instead of one.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

} // namespace quillet::app
