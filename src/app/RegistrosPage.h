#pragma once

#include "app/GuiPort.h"
#include "app/Slideshow.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace quillet::app {

// The page "Registros": the polling switch and the reprint buttons over the current sale (sale,
// items with their sums, customer, payments) and the log pane; the logo slideshow at the top
// right. It shows what the engine publishes and never reads the engine's tables.
class RegistrosPage final : public QWidget {
    Q_OBJECT
public:
    explicit RegistrosPage(QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* alimentar() const { return m_alimentar; }
    [[nodiscard]] QPushButton* imprimirCupom() const { return m_imprimirCupom; }
    [[nodiscard]] Slideshow& slideshow() { return m_slideshow; }

    // The switch's caption names what the next click does.
    void setPollingActive(bool active);
    void showSale(const SaleSnapshot& snapshot);
    void setLog(const QStringList& lines);

private:
    QWidget* buildClienteTab();

    QPushButton* m_alimentar;
    QPushButton* m_imprimirCupom;
    QLabel* m_picture;
    Slideshow m_slideshow;
    QTableWidget* m_saleGrid;
    QTableWidget* m_itemGrid;
    QTableWidget* m_itemFooter;
    QTableWidget* m_paymentGrid;
    QList<QLineEdit*> m_cliente;
    QPlainTextEdit* m_log;
};

} // namespace quillet::app
