// The tab "Arquivos": the logo, the schemas and the folders of NF-e and NFC-e files.
#include "app/CommonDialogs.h"
#include "app/SettingsForm.h"
#include "app/SettingsTabs.h"

#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quillet::app {

using config::Key;

namespace {

// Lays out one row per key, in the order given, each with a button bound to that key's own field.
// The page has no parent until addTab takes it.
QWidget* folderPage(SettingsForm& f, std::initializer_list<Key> keys) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (Key k : keys)
        f.addRow(form, k, folderButton(f.edit(k)));
    return page;
}

} // namespace

// Only arranges the fields, which the shared SettingsForm supplies. The returned page has no
// parent, so the caller must place it in a widget that owns it.
QWidget* buildArquivosTab(TabContext& ctx) {
    SettingsForm& f = ctx.form;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* top = new QFormLayout;
    QLineEdit* logo = f.edit(Key::LogoMarca);
    auto* logoButton = smallButton(QStringLiteral("btnLogoMarca"), QStringLiteral("Escolher o arquivo do logo"));
    // The field is the connection's context object, so the captured pointer is not used after the
    // field is destroyed.
    QObject::connect(logoButton, &QPushButton::clicked, logo, [logo] {
        const auto file = chooseFile(logo->window(), QStringLiteral("Selecione o Logo"), executableFolder(),
                                     QStringLiteral("Arquivos BMP (*.bmp)|*.bmp|Todos os Arquivos (*.*)|*.*"),
                                     QStringLiteral("*.bmp"));
        // A cancelled dialog gives no value, and the field keeps its text.
        if (file) logo->setText(*file);
    });
    f.addRow(top, Key::LogoMarca, logoButton);
    f.addRow(top, Key::PathSchemasNFe, folderButton(f.edit(Key::PathSchemasNFe)));
    layout->addLayout(top);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControlArquivos"));
    tabs->addTab(
        folderPage(f, {Key::PathSalvarNFe, Key::PathCanNFe, Key::PathCCeNFe, Key::PathInuNFe, Key::PathEvento}),
        QStringLiteral("NFe"));
    tabs->addTab(folderPage(f, {Key::PathSalvarNFCe, Key::PathCanNFCe, Key::PathInuNFCe, Key::PathEventoNFCe}),
                 QStringLiteral("NFCe"));
    // The stretch factor gives the spare height to the folder tabs instead of the rows above.
    layout->addWidget(tabs, 1);
    return page;
}

} // namespace quillet::app
