/*
 * Shows a certificate listing in a modal grid and hands back the serial number of the row the
 * person chose. The constructor does all the filling; afterwards the grid itself holds the state,
 * and selectedSerial reads it from the current row. The caller runs the dialog and asks for the
 * serial number only after it was accepted. Problems found while listing appear as text below the
 * grid, so they do not stop a choice among the rest.
 */
#include "app/CertificatePicker.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quillet::app {

CertificatePicker::CertificatePicker(const config::CertificateListing& listing, const QString& folder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelecionarCertificado"));
    setWindowTitle(QStringLiteral("Selecione o Certificado"));
    resize(860, 320);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    const QStringList titles = {QString::fromUtf8("Num.Série"), QString::fromUtf8("Razão Social"),
                                QStringLiteral("CNPJ"), QStringLiteral("Validade"), QStringLiteral("Certificadora")};
    // Parallel to `titles` and to `cells` below: a new column needs an entry in all three and a
    // higher limit in the cell loop.
    const int widths[] = {220, 250, 120, 80, 150};
    m_grid->setColumnCount(static_cast<int>(titles.size()));
    m_grid->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < titles.size(); ++i)
        m_grid->setColumnWidth(i, widths[i]);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);

    int row = 0;
    for (const auto& c : listing.certificates) {
        if (c.cnpj.empty()) continue; // only certificates that can sign for a company
        // The row counter is separate from the position in the listing because of the skipped
        // entries: of three certificates with the second lacking a CNPJ, the first and third land
        // in rows 0 and 1.
        m_grid->setRowCount(row + 1);
        const std::string cells[] = {c.serialNumber, c.razaoSocial, c.cnpj, c.validade, c.certificadora};
        for (int col = 0; col < 5; ++col)
            m_grid->setItem(row, col, new QTableWidgetItem(QString::fromStdString(cells[col])));
        ++row;
    }
    // This row gets no cell items, which is why selectedSerial has to check for a null item.
    if (row == 0) m_grid->setRowCount(1);
    // Preselecting the first row lets OK work at once, without a click in the grid.
    m_grid->selectRow(0);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    QString note = QString::fromUtf8("Certificados A1 (.pfx) da pasta %1, abertos com a senha da aba Certificado.")
                       .arg(QDir::toNativeSeparators(folder));
    // Appended after the folder was filled in, so a percent sign in a problem's text is not taken
    // for a placeholder.
    for (const auto& problem : listing.problems)
        note += u'\n' + QString::fromStdString(problem);
    auto* info = new QLabel(note, this);
    info->setObjectName(QStringLiteral("lblPasta"));
    info->setWordWrap(true);
    info->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(info);
    layout->addWidget(buttons);
}

QString CertificatePicker::selectedSerial() const {
    const int row = m_grid->currentRow();
    // currentRow is -1 when no cell is current, and item returns null for a cell that was never
    // filled; both end in an empty string.
    const QTableWidgetItem* cell = row >= 0 ? m_grid->item(row, 0) : nullptr;
    return cell ? cell->text() : QString();
}

} // namespace quillet::app
