#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn in code so that the look stays one and needs no image files:
// a paper receipt on a teal disc.
namespace quillet::app {

// The application's icon (window, tray while idle).
[[nodiscard]] QIcon applicationIcon();
// Frame `frame` of the tray animation shown while polling is active: the receipt with an arc
// turning around it, kTrayFrames frames per turn.
inline constexpr int kTrayFrames = 8;
[[nodiscard]] QIcon trayFrame(int frame);
// The picture of the question window.
[[nodiscard]] QPixmap questionPicture(int size);
// The activity indicator's picture.
[[nodiscard]] QIcon activityIcon();

} // namespace quillet::app
