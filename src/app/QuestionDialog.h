#pragma once

#include "engine/UiPort.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillet::app {

// The program's question window: a fixed 479 × 211 dialog without title-bar buttons, a picture
// and the greeting "Sr. Usuário!" at the top, the question in a read-only memo, and "Sim", "Não"
// and (only when asked for) "Cancelar" at the bottom. Closing it any other way (Esc, the window
// manager) answers "Cancela".
class QuestionDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 479;
    static constexpr int kHeight = 211;
    // The title until the caller sets one: the ERP product's name.
    static constexpr const char* kDefaultTitle = "Orvalia";
    // The dialog's result code of "Não"; "Sim" is Accepted, everything else Rejected.
    static constexpr int kNao = 2;

    QuestionDialog(const QString& question, const QString& title, bool withCancel, QWidget* parent = nullptr);

    [[nodiscard]] static engine::Resposta respostaOf(int result);

private:
    QPushButton* m_sim;
    QPushButton* m_nao;
    QPushButton* m_cancelar;
};

// Pergunta: asks modally and answers "Sim", "Nao" (without the tilde) or "Cancela".
[[nodiscard]] QString pergunta(QWidget* parent, const QString& question, const QString& title, bool withCancel);

// The program's texts end lines with CR alone (the message boxes of the original platform
// accept it); the window shows them as line breaks.
[[nodiscard]] QString displayText(const std::string& text);

} // namespace quillet::app
