#pragma once

// Texts of the window that more than one file (and the tests) use, defined once.
namespace quillet::app {

// The application's title: the caption of its message boxes and its desktop entry.
inline constexpr const char* kApplicationTitle = "Quillet 1.0";
// The tray icon's hint.
inline constexpr const char* kTrayHint =
    "Integrador Cupom Fiscal, Click o Botão direito do Mouse para Abrir o Sistema.";
// Asked when the window is closed on a desktop without a notification area, where hiding the
// window would leave nothing to bring it back with.
inline constexpr const char* kPerguntaEncerrar =
    "Não há área de notificação nesta área de trabalho para manter o Quillet em segundo plano.\n"
    "Deseja encerrar o Quillet? As vendas deixarão de ser consultadas.";

} // namespace quillet::app
