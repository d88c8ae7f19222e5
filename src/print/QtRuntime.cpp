#include "print/QtRuntime.h"

#include <QGuiApplication>

namespace quillet::print {

void garantirAplicacaoQt() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
