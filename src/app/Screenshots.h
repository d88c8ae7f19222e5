#pragma once

#include <QString>

namespace quillet::app {

class GuiPort;
class MainWindow;

// For the documentation: as soon as a sale reaches the grids, writes "quillet-registros.png" (the
// page "Registros"), "quillet-configuracoes.png" and "quillet-configuracoes-geral.png" (the page
// "Configurações" on its first tab and on "Geral") and, when a question is open,
// "quillet-pergunta.png" into `folder`; then ends the program. Ends it with status 1 when no sale
// shows within 30 seconds.
void takeScreenshotsWhenSaleShown(MainWindow& window, GuiPort& port, const QString& folder);

} // namespace quillet::app
