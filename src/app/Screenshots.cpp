/*
 * Waits for the first sale to be shown, saves pictures of the main window's pages and of an open
 * question, then closes the program. The signal handler and the timeout share one flag, so later
 * sales start no second run and the timeout stays silent once a sale has arrived.
 */
#include "app/Screenshots.h"

#include "app/GuiPort.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <iostream>
#include <memory>

namespace quillet::app {
namespace {

bool save(QWidget* widget, const QString& file) {
    const bool ok = widget->grab().save(file);
    std::cerr << (ok ? "quillet: gravado " : "quillet: falha ao gravar ") << file.toStdString() << '\n';
    return ok;
}

void capture(MainWindow& window, const QString& folder) {
    QDir().mkpath(folder);
    bool ok = save(&window, QDir(folder).filePath(QStringLiteral("quillet-registros.png")));
    // `save` stands before `&& ok` here and below, so an earlier failure does not skip the
    // remaining pictures.
    if (QWidget* question = QApplication::activeModalWidget())
        ok = save(question, QDir(folder).filePath(QStringLiteral("quillet-pergunta.png"))) && ok;
    // The clicks and tab changes go through widgets found by object name, so renaming one of them
    // breaks this run.
    window.findChild<QPushButton*>(QStringLiteral("btnConfiguracao"))->click();
    // Handles the pending layout and paint events, so the picture shows the new page.
    QApplication::processEvents();
    ok = save(&window, QDir(folder).filePath(QStringLiteral("quillet-configuracoes.png"))) && ok;
    window.findChild<QTabWidget*>(QStringLiteral("PageControl3"))->setCurrentIndex(1);
    QApplication::processEvents();
    ok = save(&window, QDir(folder).filePath(QStringLiteral("quillet-configuracoes-geral.png"))) && ok;
    window.sairDoSistema();
    if (!ok) QCoreApplication::exit(1);
}

} // namespace

void takeScreenshotsWhenSaleShown(MainWindow& window, GuiPort& port, const QString& folder) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(&port, &GuiPort::saleShown, &window, [&window, folder, done](const SaleSnapshot& snapshot) {
        if (*done || !snapshot || !snapshot->rxVenda) return;
        *done = true;
        // Let the grids and the question window paint first.
        QTimer::singleShot(800, &window, [&window, folder] { capture(window, folder); });
    });
    // The flag is set when the sale arrives, not when the files are written: a sale at 29.9 s is
    // still captured at about 30.7 s.
    QTimer::singleShot(30000, &window, [done] {
        if (*done) return;
        std::cerr << "quillet: nenhuma venda apareceu nas grades em 30 s\n";
        QCoreApplication::exit(1);
    });
}

} // namespace quillet::app
