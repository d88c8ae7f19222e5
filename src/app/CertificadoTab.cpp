// The tab "Certificado": the signing certificate, the security libraries and the CSC.
#include "app/CertificatePicker.h"
#include "app/CommonDialogs.h"
#include "app/SettingsForm.h"
#include "app/SettingsTabs.h"
#include "sefaz/Configuracao.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace quillet::app {

using config::Key;

QWidget* buildCertificadoTab(TabContext& ctx) {
    SettingsForm& f = ctx.form;
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);

    auto* left = new QFormLayout;
    QLineEdit* caminho = f.edit(Key::Caminho);
    auto* caminhoButton =
        smallButton(QStringLiteral("btnCaminho"), QStringLiteral("Escolher o arquivo do certificado"));
    QObject::connect(caminhoButton, &QPushButton::clicked, caminho, [caminho] {
        const auto file = chooseFile(caminho->window(), QStringLiteral("Selecione o Certificado"), executableFolder(),
                                     QStringLiteral("Arquivos PFX (*.pfx)|*.pfx|Todos os Arquivos (*.*)|*.*"),
                                     QStringLiteral("*.pfx"));
        if (file) caminho->setText(*file);
    });
    f.addRow(left, Key::Caminho, caminhoButton);

    QLineEdit* serie = f.edit(Key::NumSerie);
    QLineEdit* senha = f.edit(Key::Senha);
    auto* serieButton =
        smallButton(QStringLiteral("btnNumSerie"), QString::fromUtf8("Escolher um certificado da pasta Certificados"));
    const std::filesystem::path home = ctx.home;
    QObject::connect(serieButton, &QPushButton::clicked, serie, [serie, senha, home] {
        const auto folder = config::certificateFolder(home);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec); // so the person finds where to put them
        const auto listing = config::listCertificates(folder, senha->text().toStdString());
        CertificatePicker picker(listing, QString::fromStdString(folder.string()), serie->window());
        if (picker.exec() == QDialog::Accepted) serie->setText(picker.selectedSerial());
    });
    f.addRow(left, Key::NumSerie, serieButton);
    f.addRow(left, Key::Senha);
    // A change in one of the four library lists is applied to the component and the four lists
    // then show the libraries it works with, which it adjusts to the choice: this program's are
    // always OpenSSL, libcurl and libxml2, so any choice shows them. What CFe.ini holds is shown as
    // it is until the person changes a list. SSLType sets the lowest TLS version (never below 1.2).
    for (Key k : {Key::SSLLib, Key::CryptLib, Key::HttpLib, Key::XmlSignLib, Key::SSLType})
        f.addRow(left, k);
    const std::pair<Key, int sefaz::BibliotecasSeguranca::*> bibliotecas[] = {
        {Key::SSLLib, &sefaz::BibliotecasSeguranca::ssl},
        {Key::CryptLib, &sefaz::BibliotecasSeguranca::crypt},
        {Key::HttpLib, &sefaz::BibliotecasSeguranca::http},
        {Key::XmlSignLib, &sefaz::BibliotecasSeguranca::xmlSign},
    };
    std::vector<std::pair<QComboBox*, int sefaz::BibliotecasSeguranca::*>> listas;
    for (const auto& [k, campo] : bibliotecas) {
        auto* lista = qobject_cast<QComboBox*>(f.control(k));
        if (!lista) continue;
        lista->setToolTip(QString::fromUtf8("O Quillet usa sempre OpenSSL (certificado e TLS), libcurl (HTTPS) e "
                                            "libxml2 (assinatura XML): a escolha se ajusta a elas"));
        listas.emplace_back(lista, campo);
    }
    for (const auto& [lista, campo] : listas) {
        QObject::connect(lista, &QComboBox::activated, lista, [listas] {
            const sefaz::BibliotecasSeguranca emUso = sefaz::bibliotecasSeguranca();
            for (const auto& [outra, valor] : listas)
                outra->setCurrentIndex(emUso.*valor);
        });
    }

    auto* status = new QPushButton(QString::fromUtf8(" Status de Serviço"));
    status->setObjectName(QStringLiteral("btnStatusServico"));
    left->addRow(acaoDaNota(
        status, QString::fromUtf8(
                    "Consulta o status do serviço da SEFAZ pelo componente NFC-e, com \"Habilitar Cupom Fiscal NFCe\" "
                    "marcado, ou pelo componente NF-e")));

    auto* csc = new QGroupBox(QStringLiteral("CSC - Token"));
    csc->setObjectName(QStringLiteral("gbCSC"));
    auto* cscForm = new QFormLayout(csc);
    f.addRow(cscForm, Key::edtCodToken);
    f.addRow(cscForm, Key::edtNumToken);
    auto* right = new QVBoxLayout;
    right->addWidget(csc);
    right->addStretch(1);

    columns->addLayout(left, 3);
    columns->addSpacing(12);
    columns->addLayout(right, 2);
    return page;
}

} // namespace quillet::app
