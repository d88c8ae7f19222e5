#pragma once

#include "config/CertificateStore.h"

#include <QDialog>

class QTableWidget;

namespace quillet::app {

// The certificate picker: a grid of the store's certificates that carry a CNPJ ("Num.Série",
// "Razão Social", "CNPJ", "Validade", "Certificadora"; 220, 250, 120, 80 and 150 pixels wide),
// in the store's order, with "OK" and "Cancelar". With none, the grid keeps one empty row.
class CertificatePicker final : public QDialog {
    Q_OBJECT
public:
    CertificatePicker(const config::CertificateListing& listing, const QString& folder, QWidget* parent = nullptr);

    // The serial number of the selected row; empty for the empty row.
    [[nodiscard]] QString selectedSerial() const;
    [[nodiscard]] QTableWidget* grid() const { return m_grid; }

private:
    QTableWidget* m_grid;
};

} // namespace quillet::app
