#pragma once

#include <filesystem>

class QWidget;

namespace quillet::app {

class SettingsForm;

// The tabs of the page "Configurações". Each builds its tab from the form's controls and wires
// the buttons that belong to it.
struct TabContext {
    SettingsForm& form;
    std::filesystem::path home; // the program folder (certificate store)
};

[[nodiscard]] QWidget* buildEmitenteTab(TabContext& ctx);
[[nodiscard]] QWidget* buildGeralTab(TabContext& ctx);
[[nodiscard]] QWidget* buildArquivosTab(TabContext& ctx);
[[nodiscard]] QWidget* buildCertificadoTab(TabContext& ctx);
[[nodiscard]] QWidget* buildMfeTab(TabContext& ctx);
[[nodiscard]] QWidget* buildVinculacaoTab(TabContext& ctx);
[[nodiscard]] QWidget* buildDiversosTab(TabContext& ctx);

// A button of the NF-e workflows, its tooltip saying what it does: disabled until the main window
// is given the workflow it runs (MainWindow::setAcoesNota).
QWidget* acaoDaNota(QWidget* button, const QString& whatItDoes);

} // namespace quillet::app
