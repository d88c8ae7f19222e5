#include "print/QtRuntime.h"

#include "base/Sistema.h"

#include <QGuiApplication>

namespace quillet::print {

void garantirAplicacaoQt() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // The offscreen platform does not read Windows' fonts, only a folder of its own: the one the
    // installer puts beside the program, unless one is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        std::error_code ec;
        const auto fontes = base::so::executavel().parent_path() / "fonts";
        // Qt reads the variable back in the ANSI code page (fromLocal8Bit), not in UTF-8: a folder
        // such as C:\Users\João\AppData\Local\Programs\Quillet otherwise names no folder at all, and
        // every text is drawn with no font.
        if (std::filesystem::is_directory(fontes, ec))
            qputenv("QT_QPA_FONTDIR", QString::fromStdWString(fontes.wstring()).toLocal8Bit());
    }
#endif
    static int argc = 1;
    static char name[] = "quillet";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends; still reachable through this static, so no leak is reported.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace quillet::print

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: fontconfig keeps its configuration for the life of the process and Qt never
// hands it back, which LeakSanitizer would report at every exit of a program that drew text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
