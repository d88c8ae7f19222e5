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

// A button laid out for a workflow that a later version brings: disabled, its tooltip saying
// what it will do.
QWidget* comingLater(QWidget* button, const QString& whatItWillDo);

} // namespace quillet::app
