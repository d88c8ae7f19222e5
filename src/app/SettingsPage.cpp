#include "app/SettingsPage.h"

#include "app/CommonDialogs.h"
#include "app/SettingsTabs.h"
#include "config/SecretBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

#include <filesystem>

namespace quillet::app {

namespace {

// The object name goes on the page, not on the scroll area around it. `setWidget` makes the area
// own the page, and `addTab` later gives the area its own parent.
QScrollArea* scrolled(QWidget* page, const QString& name) {
    page->setObjectName(name);
    auto* area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

} // namespace

SettingsPage::SettingsPage(config::Settings settings, const config::SecretBox* box,
                           std::function<void(const config::Settings&)> onSaved, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_box(box), m_onSaved(std::move(onSaved)) {
    setObjectName(QStringLiteral("tsConfiguracoes"));
    // Lives only until the constructor returns, so a handler wired in a tab must not keep a
    // reference to it.
    TabContext ctx{m_form, m_settings.home()};

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControl3"));
    tabs->addTab(scrolled(buildEmitenteTab(ctx), QStringLiteral("tsEmitente")), QStringLiteral("Emitente"));
    tabs->addTab(scrolled(buildGeralTab(ctx), QStringLiteral("tsGeral")), QStringLiteral("Geral"));
    tabs->addTab(scrolled(buildArquivosTab(ctx), QStringLiteral("tsArquivos")), QStringLiteral("Arquivos"));
    tabs->addTab(scrolled(buildCertificadoTab(ctx), QStringLiteral("tsCertificado")), QStringLiteral("Certificado"));
    tabs->addTab(scrolled(buildMfeTab(ctx), QStringLiteral("tsMfe")), QStringLiteral("MF-e - Modulo Fiscal"));
    tabs->addTab(scrolled(buildVinculacaoTab(ctx), QStringLiteral("tsVinculacao")), QString::fromUtf8("Vinculação"));
    tabs->addTab(scrolled(buildDiversosTab(ctx), QStringLiteral("tsDiversos")), QStringLiteral("Diversos"));

    m_salvar = new QPushButton(QString::fromUtf8("Salvar Configurações"));
    m_salvar->setObjectName(QStringLiteral("btnSalvar"));
    m_retornar = new QPushButton(QStringLiteral("Retornar"));
    m_retornar->setObjectName(QStringLiteral("btnRetornar"));
    m_savedNote = new QLabel;
    m_savedNote->setObjectName(QStringLiteral("lblGravado"));
    connect(m_salvar, &QPushButton::clicked, this, [this] { save(); });
    connect(m_retornar, &QPushButton::clicked, this, &SettingsPage::returnRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_savedNote, 1);
    buttons->addWidget(m_salvar);
    buttons->addWidget(m_retornar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // Has to follow the tab builders, which set up the controls that receive the values.
    m_form.load(m_settings);
}

void SettingsPage::valorGravado(config::Key key, const std::string& value) {
    QLineEdit* edit = m_form.edit(key);
    const bool intocado = edit && edit->text().toStdString() == m_settings.text(key);
    m_settings.set(key, value);
    if (intocado) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdString(value));
    }
}

bool SettingsPage::save() {
    // Cleared first, so a failed attempt does not leave the time of an earlier save on show.
    m_savedNote->clear();
    if (!m_box) {
        mostraMensagem(this, QString::fromUtf8("As configurações não foram gravadas: a chave que protege as senhas e "
                                               "tokens desta máquina não pôde ser aberta (%1).")
                                 .arg(QString::fromStdString(config::SecretBox::defaultKeyFile().string())));
        return false;
    }
    // The file as it is now, with the person's changes over it: values the program wrote while
    // the page was open (the NF-e and NFC-e sequences) are not put back to what the page shows.
    std::error_code ec;
    // With the error code, `exists` does not throw; a missing file or a failed check starts from
    // the settings in memory.
    config::Settings next = std::filesystem::exists(m_settings.iniPath(), ec)
                                ? config::Settings::load(m_settings.home(), m_box)
                                : m_settings;
    // If the page loaded a sequence as 10 and the file now says 12, an untouched control still
    // equals the baseline 10, so 12 stays.
    m_form.storeChanges(m_settings, next);
    if (const auto saved = next.save(*m_box); !saved) {
        mostraMensagem(this, QString::fromUtf8("As configurações não foram gravadas em CFe.ini:\n%1")
                                 .arg(QString::fromStdString(saved.error())));
        return false;
    }
    m_settings = config::Settings::load(m_settings.home(), m_box);
    m_form.load(m_settings);
    m_savedNote->setText(
        QString::fromUtf8("Configurações gravadas às %1").arg(QTime::currentTime().toString(u"HH:mm:ss")));
    if (m_onSaved) m_onSaved(m_settings);
    return true;
}

} // namespace quillet::app
