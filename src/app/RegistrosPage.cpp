#include "app/RegistrosPage.h"

#include "app/SaleGrids.h"
#include "engine/Engine.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillet::app {

RegistrosPage::RegistrosPage(QWidget* parent) : QWidget(parent), m_picture(new QLabel), m_slideshow(m_picture) {
    setObjectName(QStringLiteral("tsRegistros"));

    m_alimentar = new QPushButton(QString::fromUtf8(engine::Engine::captionFor(false)));
    m_alimentar->setObjectName(QStringLiteral("Alimentar"));
    m_alimentar->setToolTip(QString::fromUtf8("Ativar Serviço"));
    m_alimentar->setMinimumWidth(110);

    m_imprimirCupom = new QPushButton(QStringLiteral("Imprimir Cupom"));
    m_imprimirCupom->setObjectName(QStringLiteral("BitBtn5"));
    m_imprimirCupom->setToolTip(QString::fromUtf8("Imprimir Cupom já Gerado e Salvo na pasta"));

    auto* imprimirDanfe = new QPushButton(QStringLiteral("Imprimir Danfe"));
    imprimirDanfe->setObjectName(QStringLiteral("btnImprimirDanfe"));
    imprimirDanfe->setEnabled(false);
    imprimirDanfe->setToolTip(QString::fromUtf8("Imprimir Cupom já Gerado e Salvo na pasta"));

    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setFixedSize(160, 48);
    m_picture->setAlignment(Qt::AlignCenter);

    auto* top = new QHBoxLayout;
    top->addWidget(m_alimentar);
    top->addWidget(m_imprimirCupom);
    top->addWidget(imprimirDanfe);
    top->addStretch(1);
    top->addWidget(m_picture);

    m_saleGrid = new QTableWidget;
    m_saleGrid->setObjectName(QStringLiteral("DBGridVenda"));
    setupSaleGrid(m_saleGrid);
    m_saleGrid->setFixedHeight(64);
    m_itemGrid = new QTableWidget;
    m_itemGrid->setObjectName(QStringLiteral("DBGridItens"));
    m_itemFooter = new QTableWidget;
    m_itemFooter->setObjectName(QStringLiteral("DBGridItensRodape"));
    setupItemGrid(m_itemGrid, m_itemFooter);

    auto* documento = new QWidget;
    documento->setObjectName(QStringLiteral("tsDocumentoFiscal"));
    auto* docLayout = new QVBoxLayout(documento);
    docLayout->setContentsMargins(2, 2, 2, 2);
    docLayout->setSpacing(0);
    docLayout->addWidget(m_saleGrid);
    docLayout->addSpacing(4);
    docLayout->addWidget(m_itemGrid, 1);
    docLayout->addWidget(m_itemFooter);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControl2"));
    tabs->addTab(documento, QStringLiteral("Documento Fiscal"));
    tabs->addTab(buildClienteTab(), QStringLiteral("Dados do Cliente"));

    m_paymentGrid = new QTableWidget;
    m_paymentGrid->setObjectName(QStringLiteral("DBGridPgto"));
    setupPaymentGrid(m_paymentGrid);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("RichEdit1"));
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setPlaceholderText(QString::fromUtf8("Última mensagem de venda recebida"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_paymentGrid, 1);
    bottom->addWidget(m_log, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(tabs, 3);
    layout->addLayout(bottom, 1);
}

QWidget* RegistrosPage::buildClienteTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDadosCliente"));
    auto* grid = new QGridLayout(page);
    const QStringList& captions = clienteCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* edit = new QLineEdit;
        edit->setReadOnly(true);
        edit->setObjectName(QStringLiteral("edtCliente%1").arg(i + 1));
        edit->setAccessibleName(captions[i]);
        auto* label = new QLabel(captions[i]);
        label->setBuddy(edit);
        // Two columns of labelled fields.
        const int row = i / 2, col = (i % 2) * 2;
        // Each caption uses two grid columns, label then field. For i = 5 the row is 2, the label
        // goes to column 2 and the field to column 3.
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1);
        // The order of appending matters: `showSale` finds the field for caption i at
        // `m_cliente[i]`.
        m_cliente << edit;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Stretches the first row below the fields, which keeps them at the top. Twelve captions fill
    // rows 0 to 5, and (12 + 1) / 2 gives row 6; the added 1 rounds up for an odd count.
    grid->setRowStretch(static_cast<int>((captions.size() + 1) / 2), 1);
    return page;
}

void RegistrosPage::setPollingActive(bool active) {
    m_alimentar->setText(QString::fromUtf8(engine::Engine::captionFor(active)));
}

void RegistrosPage::showSale(const SaleSnapshot& snapshot) {
    // A null snapshot leaves the sale on screen as it is. A snapshot with empty tables, in
    // contrast, clears the grids and the customer fields.
    if (!snapshot) return;
    fillSaleGrid(m_saleGrid, *snapshot);
    fillItemGrid(m_itemGrid, m_itemFooter, *snapshot);
    fillPaymentGrid(m_paymentGrid, *snapshot);
    const QStringList& captions = clienteCaptions();
    for (int i = 0; i < captions.size(); ++i)
        m_cliente[i]->setText(clienteField(*snapshot, captions[i]));
}

void RegistrosPage::setLog(const QStringList& lines) {
    const QString text = lines.join(u'\n');
    // Setting the text again would drop the reader's selection and scroll position, so unchanged
    // lines leave the pane alone.
    if (m_log->toPlainText() != text) m_log->setPlainText(text);
}

} // namespace quillet::app
