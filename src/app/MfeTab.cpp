// The tab "MF-e - Modulo Fiscal": the MF-e and payment validator keys and the ERP web service.
#include "app/SettingsForm.h"
#include "app/SettingsTabs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillet::app {

using config::Key;

// The controls belong to the form in `ctx`, which makes one per key and later loads and reads it.
// Building this tab twice from one form would therefore move the same controls to the second page.
QWidget* buildMfeTab(TabContext& ctx) {
    SettingsForm& f = ctx.form;
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);

    // This layout has no parent widget yet, so the controls added to it stay parentless until
    // addLayout puts it under `page`. Without that step SettingsForm::unplaced would treat them as
    // not placed.
    auto* left = new QFormLayout;
    for (Key k : {Key::ChaveValidador, Key::CHAVEREQUISICAO, Key::CODESTABELECIMENTO, Key::SERIEPOS,
                  Key::CodigoAtivacao, Key::edtToken, Key::MULTPAG, Key::CONTROLEANTIFRAUDE})
        f.addRow(left, k);

    auto* webService = new QGroupBox(QString::fromUtf8("Configuração WebService"));
    webService->setObjectName(QStringLiteral("gbWebServiceErp"));
    auto* ws = new QFormLayout(webService);
    for (Key k :
         {Key::edtdefWSDL, Key::edtdefURL, Key::CnpjContribuite, Key::InscEstCont, Key::VerificarCertificadoERP})
        f.addRow(ws, k);
    // The software house's web address, printed on the extrato's footer.
    auto* extrato = new QGroupBox(QString::fromUtf8("Extrato"));
    extrato->setObjectName(QStringLiteral("gbExtrato"));
    auto* ex = new QFormLayout(extrato);
    f.addRow(ex, Key::SiteSoftwareHouse);
    auto* right = new QVBoxLayout;
    right->addWidget(webService);
    right->addWidget(extrato);
    // The stretch takes the spare height, so both group boxes stay at the top.
    right->addStretch(1);

    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    return page;
}

} // namespace quillet::app
