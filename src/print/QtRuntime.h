#pragma once

namespace quillet::print {

// Fonts and painting need a QGuiApplication. Programs without one (quillet-tool, tests) call
// this from their main thread before printing: it creates one for the rest of the process,
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise, so no display is needed.
// Does nothing when an application object already exists.
void garantirAplicacaoQt();

} // namespace quillet::print
