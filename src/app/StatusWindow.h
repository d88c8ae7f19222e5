#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace quillet::app {

// The status window that tells what the program is doing during a long step: borderless, white,
// 515 × 105, centred on the screen; "Aguarde!" on a black panel above the status text
// (`lblStatus`, white, bold, 16-point Arial on grey, centred).
class StatusWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 515;
    static constexpr int kHeight = 105;

    explicit StatusWindow(QWidget* parent = nullptr);

    // Puts the text in the label, shows the window centred and brings it to the front.
    void showStatus(const QString& text);
    [[nodiscard]] QString statusText() const;

private:
    QLabel* m_status;
};

// The wait window of an exchange with the Integrador: borderless, 488 × 171, centred, a large
// "Aguarde...", the message of what is awaited (`lbMensagem`) and a progress bar (`progresso`)
// that steps once per look at the answer folder and starts over when full.
class WaitWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 488;
    static constexpr int kHeight = 171;

    explicit WaitWindow(QWidget* parent = nullptr);

    // Shows the window with the message and the bar at its first step.
    void start(const QString& message);
    // One step; a full bar goes back to 0 first.
    void step();
    [[nodiscard]] int progress() const;

private:
    QLabel* m_message;
    QProgressBar* m_progress;
};

// Moves a top-level window to the centre of the screen it is on (or the primary one).
void centreOnScreen(QWidget* window);

} // namespace quillet::app
