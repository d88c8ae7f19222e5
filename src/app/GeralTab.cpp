// The tab "Geral": how documents are made, sent, kept and printed.
#include "app/SettingsForm.h"
#include "app/SettingsTabs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillet::app {

using config::Key;

namespace {

// Creates a titled box without a parent; the layout it is added to later gives it one. The object
// name lets the box be found by name.
QGroupBox* group(const QString& title, const QString& name) {
    auto* box = new QGroupBox(title);
    box->setObjectName(name);
    return box;
}

// The emission type the NFC-e is made with: not kept in CFe.ini, "Normal" at every start.
QGroupBox* formaEmissaoRadios() {
    auto* box = group(QString::fromUtf8("Forma de Emissão"), QStringLiteral("rgFormaEmissao"));
    auto* grid = new QGridLayout(box);
    // The button group makes the choices exclusive and uses each item's index as its id. Its
    // parent is the box, so it is destroyed with it.
    auto* buttons = new QButtonGroup(box);
    const auto& items = config::keyDef(Key::FormaEmissao).items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The length is passed along with the pointer, so the item's text need not end in a zero
        // byte.
        auto* radio = new QRadioButton(QString::fromUtf8(items[i].data(), static_cast<qsizetype>(items[i].size())));
        buttons->addButton(radio, static_cast<int>(i));
        // Three buttons to a row: item 4 goes to row 1, column 1.
        grid->addWidget(radio, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    // Needs at least one item in the key's list, as button(0) would otherwise be null.
    buttons->button(0)->setChecked(true);
    return box;
}

} // namespace

QWidget* buildGeralTab(TabContext& ctx) {
    SettingsForm& f = ctx.form;
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);

    auto* documento = group(QStringLiteral("Documento Fiscal"), QStringLiteral("gbDocumento"));
    auto* docForm = new QFormLayout(documento);
    for (Key k : {Key::FormaEmissao, Key::VersaoDF, Key::cbGeracaoTagsRejeicao, Key::Ambiente, Key::RegTributario})
        f.addRow(docForm, k);
    docForm->addRow(formaEmissaoRadios());

    auto* impressao = group(QString::fromUtf8("Impressão"), QStringLiteral("gbImpressao"));
    auto* printForm = new QFormLayout(impressao);
    for (Key k : {Key::ModeloImp, Key::Impressao, Key::CaminhoImpressora, Key::edtLarguraBobina})
        f.addRow(printForm, k);
    f.edit(Key::edtLarguraBobina)->setValidator(new QIntValidator(1, 9999, f.edit(Key::edtLarguraBobina)));

    auto* left = new QVBoxLayout;
    left->addWidget(documento);
    left->addWidget(impressao);
    left->addStretch(1);

    auto* webService = group(QStringLiteral("WebService"), QStringLiteral("gbWebService"));
    auto* wsForm = new QFormLayout(webService);
    for (Key k : {Key::Aguardar, Key::Tentativas, Key::Intervalo, Key::TimeOut, Key::AjustarAut, Key::SalvarSOAP,
                  Key::cbSincronoNfe})
        f.addRow(wsForm, k);

    auto* arquivos = group(QStringLiteral("Arquivos"), QStringLiteral("gbArquivos"));
    auto* fileForm = new QFormLayout(arquivos);
    for (Key k : {Key::RetirarAcentos, Key::Salvar, Key::PastaMensal, Key::SalvarPathEvento, Key::SepararPorCNPJ})
        f.addRow(fileForm, k);

    auto* middle = new QVBoxLayout;
    middle->addWidget(webService);
    middle->addWidget(arquivos);
    middle->addStretch(1);

    auto* modos = group(QStringLiteral("Modo de Trabalho"), QStringLiteral("gbModos"));
    auto* modeForm = new QFormLayout(modos);
    for (Key k : {Key::CheckBox1, Key::cbProdLinha2, Key::cbNFe, Key::cbNFCe})
        f.addRow(modeForm, k);

    auto* sequencias = group(QStringLiteral("Sequencias"), QStringLiteral("gbSequencias"));
    auto* seqForm = new QFormLayout(sequencias);
    for (Key k : {Key::edtSeqNfe, Key::edtSeqNfce, Key::SerieNFe, Key::SerieNFCe})
        f.addRow(seqForm, k);

    auto* modosESequencias = new QHBoxLayout;
    modosESequencias->addWidget(modos, 3);
    modosESequencias->addWidget(sequencias, 2);
    middle->insertLayout(2, modosESequencias);

    columns->addLayout(left, 1);
    columns->addLayout(middle, 1);
    return page;
}

} // namespace quillet::app
