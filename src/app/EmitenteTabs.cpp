// The tabs of the issuer and its software house: "Emitente", "Vinculação" and "Diversos".
#include "app/LinkingCodeDialog.h"
#include "app/SettingsForm.h"
#include "app/SettingsTabs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillet::app {

using config::Key;

QWidget* acaoDaNota(QWidget* button, const QString& whatItDoes) {
    button->setEnabled(false);
    button->setToolTip(whatItDoes);
    return button;
}

// Spreads the issuer's fields over two columns; the order of the keys in each list is the order of
// the rows, so moving a key moves its field.
QWidget* buildEmitenteTab(TabContext& ctx) {
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    for (Key k :
         {Key::edtEmitCNPJ, Key::edtEmitIE, Key::RazaoSocial, Key::Fantasia, Key::Fone, Key::CEP, Key::Logradouro})
        ctx.form.addRow(left, k);
    for (Key k : {Key::Numero, Key::Complemento, Key::Bairro, Key::CodCidade, Key::Cidade, Key::Estado})
        ctx.form.addRow(right, k);
    // A Brazilian state is given by its two-letter code. QLineEdit also cuts longer text that is
    // set from code, not just what is typed.
    ctx.form.edit(Key::Estado)->setMaxLength(2);
    columns->addLayout(left, 3);
    columns->addSpacing(16);
    columns->addLayout(right, 2);
    return page;
}

// Pairs the software house's CNPJ with the linking code, which can be edited in a dialog of its
// own.
QWidget* buildVinculacaoTab(TabContext& ctx) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    ctx.form.addRow(form, Key::CnpjSoft);
    QLineEdit* code = ctx.form.edit(Key::CodigoVinculacao);
    auto* editor =
        smallButton(QStringLiteral("btnCodigoVinculacao"), QString::fromUtf8("Editar o código de vinculação"));
    // The dialog starts from the field's present text and works on its own copy, so the field
    // changes only when the dialog is accepted.
    QObject::connect(editor, &QPushButton::clicked, code, [code] {
        LinkingCodeDialog dialog(code->text(), code->window());
        if (dialog.exec() == QDialog::Accepted) code->setText(dialog.code());
    });
    ctx.form.addRow(form, Key::CodigoVinculacao, editor);
    return page;
}

QWidget* buildDiversosTab(TabContext& ctx) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* buttons = new QHBoxLayout;
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar Nfe"));
    cancelar->setObjectName(QStringLiteral("btnCancelarNfe"));
    buttons->addWidget(acaoDaNota(
        cancelar,
        QString::fromUtf8(
            "Cancela na SEFAZ uma NF-e autorizada, escolhida pelo seu arquivo XML na pasta das NF-e, imprime o "
            "DANFE com a marca de cancelada e envia o resultado ao ERP")));
    auto* evento = new QPushButton(QStringLiteral("Imprimir Evento"));
    evento->setObjectName(QStringLiteral("btnImprimirEvento"));
    buttons->addWidget(acaoDaNota(evento, QString::fromUtf8("Imprime o evento de cancelamento de uma NF-e")));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* options = new QFormLayout;
    ctx.form.addRow(options, Key::cbSerCano);
    ctx.form.addRow(options, Key::VersaoQRCode);
    layout->addLayout(options);

    auto* reforma = new QGroupBox(QString::fromUtf8("Reforma Tributária: IBS e CBS"));
    reforma->setObjectName(QStringLiteral("gbReformaTributaria"));
    auto* impostos = new QFormLayout(reforma);
    for (Key k : {Key::CSTIBSCBS, Key::cClassTrib, Key::InicioIBSCBSSimples})
        ctx.form.addRow(impostos, k);
    // The rates by the year of issue, one row a year: what the accountant keeps as each year's
    // law sets them.
    auto* anos = new QGridLayout;
    anos->setObjectName(QStringLiteral("gridAliquotasPorAno"));
    anos->addWidget(new QLabel(QStringLiteral("Ano")), 0, 0);
    anos->addWidget(new QLabel(QStringLiteral("CBS (%)")), 0, 1);
    anos->addWidget(new QLabel(QStringLiteral("IBS UF (%)")), 0, 2);
    anos->addWidget(new QLabel(QStringLiteral("IBS Mun. (%)")), 0, 3);
    for (int ano = config::kPrimeiroAnoReforma; ano <= config::kUltimoAnoReforma; ++ano) {
        const int linha = ano - config::kPrimeiroAnoReforma + 1;
        anos->addWidget(new QLabel(QString::number(ano)), linha, 0);
        const config::ChavesReforma chaves = *config::chavesDaReforma(ano);
        int coluna = 1;
        for (Key k : {chaves.cbs, chaves.ibsUF, chaves.ibsMun}) {
            QWidget* campo = ctx.form.control(k);
            campo->setMaximumWidth(72);
            anos->addWidget(campo, linha, coluna++);
        }
    }
    impostos->addRow(anos);
    for (Key k : {Key::CSTPISCOFINS, Key::InicioSemPISCOFINS})
        ctx.form.addRow(impostos, k);
    auto* tributos = new QHBoxLayout;
    tributos->addWidget(reforma, 1);

    // The destination's internal rate that an interstate sale to a consumer who pays no ICMS owes
    // it (DIFAL), one per state, nine to a row.
    auto* internas = new QGroupBox(QString::fromUtf8("ICMS interno por UF de destino (%, DIFAL)"));
    internas->setObjectName(QStringLiteral("gbICMSInterno"));
    auto* grade = new QGridLayout(internas);
    constexpr Key kInternas[] = {Key::ICMSInternoAC, Key::ICMSInternoAL, Key::ICMSInternoAP, Key::ICMSInternoAM,
                                 Key::ICMSInternoBA, Key::ICMSInternoCE, Key::ICMSInternoDF, Key::ICMSInternoES,
                                 Key::ICMSInternoGO, Key::ICMSInternoMA, Key::ICMSInternoMT, Key::ICMSInternoMS,
                                 Key::ICMSInternoMG, Key::ICMSInternoPA, Key::ICMSInternoPB, Key::ICMSInternoPR,
                                 Key::ICMSInternoPE, Key::ICMSInternoPI, Key::ICMSInternoRJ, Key::ICMSInternoRN,
                                 Key::ICMSInternoRS, Key::ICMSInternoRO, Key::ICMSInternoRR, Key::ICMSInternoSC,
                                 Key::ICMSInternoSP, Key::ICMSInternoSE, Key::ICMSInternoTO};
    int n = 0;
    for (Key k : kInternas) {
        const config::KeyDef& def = config::keyDef(k);
        const int linha = n / 9;
        const int coluna = (n % 9) * 2;
        grade->addWidget(new QLabel(QString::fromUtf8(def.caption.data(), static_cast<qsizetype>(def.caption.size()))),
                         linha, coluna);
        QWidget* campo = ctx.form.control(k);
        campo->setMaximumWidth(56);
        grade->addWidget(campo, linha, coluna + 1);
        ++n;
    }
    auto* consumidor = new QFormLayout;
    ctx.form.addRow(consumidor, Key::LimiteConsumidorNFCe);
    ctx.form.addRow(consumidor, Key::PrazoCancelamentoNFCe);
    auto* direita = new QVBoxLayout;
    direita->addWidget(internas);
    direita->addLayout(consumidor);
    tributos->addLayout(direita, 1);
    layout->addLayout(tributos);

    auto* obs = new QGroupBox(QString::fromUtf8("Observações da Nota"));
    obs->setObjectName(QStringLiteral("gbObservacoes"));
    auto* lines = new QVBoxLayout(obs);
    for (Key k : {Key::edtob1, Key::edtob2, Key::edtob3, Key::edtob4, Key::edtob5, Key::edtob6})
        lines->addWidget(ctx.form.control(k));
    layout->addWidget(obs);
    layout->addStretch(1);
    return page;
}

} // namespace quillet::app
