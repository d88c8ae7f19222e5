#pragma once

#include <QObject>
#include <QTimer>

#include <QIcon>
#include <QList>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quillet::app {

// The icon in the notification area: its hint, its menu ("Abrir Aplicativo", "Enviar XMLs",
// "Fechar"), a double click to open the window, and the animation that runs while polling is
// active (a frame every 200 ms).
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 200;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    void show();
    void hide();
    void setAnimating(bool on);
    [[nodiscard]] bool animating() const { return m_timer.isActive(); }
    [[nodiscard]] int frame() const { return m_frame; }
    [[nodiscard]] QMenu* menu() const { return m_menu.get(); }
    [[nodiscard]] QSystemTrayIcon* icon() const { return m_icon; }

signals:
    void openRequested();
    void sendXmlsRequested();
    void quitRequested();

private:
    void nextFrame();

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon;
    QList<QIcon> m_frames;
    QTimer m_timer;
    int m_frame = 0;
};

} // namespace quillet::app
