// Qt from the Windows prefix on the offscreen platform: a widget shown and painted, the Liberation
// fonts found in <Qt>/lib/fonts, a PDF printed through PrintSupport, and the Schannel TLS back end
// loaded. Run it with -platform offscreen; it exits 0 when all of that worked.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
        if (!ok) ++failures;
    };

    check(QGuiApplication::platformName() == QLatin1String("offscreen"), "offscreen platform");
    const QStringList families = QFontDatabase::families();
    check(families.contains(QStringLiteral("Liberation Sans")), "Liberation Sans in <Qt>/lib/fonts");
    check(families.contains(QStringLiteral("Liberation Mono")), "Liberation Mono in <Qt>/lib/fonts");

    QLabel label(QStringLiteral("Cupom fiscal nº 123 — ação"));
    label.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    label.show();
    check(QTest::qWaitForWindowExposed(&label), "a widget is shown");
    check(!label.grab().isNull(), "the widget paints");

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("check.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter painter(&printer);
        painter.setFont(QFont(QStringLiteral("Liberation Mono"), 10));
        painter.drawText(100, 100, QStringLiteral("DANFE"));
    }
    QFile file(pdf);
    check(file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-", "PrintSupport writes a PDF");

    check(QSslSocket::supportsSsl(), "a TLS back end loads");
    check(QSslSocket::activeBackend() == QLatin1String("schannel"), "the TLS back end is Schannel");

    int exitCode = -1;
    QTimer::singleShot(0, &app, [&] { app.exit(failures == 0 ? 0 : 1); });
    exitCode = app.exec();
    std::printf("%s\n", exitCode == 0 ? "Qt works" : "Qt failed");
    return exitCode;
}
