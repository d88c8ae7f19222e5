#pragma once

#include "sale/SaleTables.h"

#include <QString>

class QTableWidget;
class QLineEdit;

namespace quillet::app {

// What the grids of the "Registros" page show of a sale. Each column names the table field it
// shows by the field's own name, so the grids follow the sale tables.

// The sale row: "Nº.Venda", "Cupom", "Cpf/Cnpj", "Nome do Cliente", Descontos, "Desc%",
// "Valor Total", Mesa, Caixa, Reimpressao, Regime, "Situação", Comissao, Obs, CHAVE.
void setupSaleGrid(QTableWidget* grid);
void fillSaleGrid(QTableWidget* grid, const sale::SaleTables& tables);

// The items: Codigo, Descricao, Unidade, Quantidade, Valor, Descontos, Total, Ncm, Cfop, Cst,
// icms, pis, cofins, origem, CSOSN; and the footer row under it with the sum of Total
// (",0.00#") and of Descontos (",0.00").
void setupItemGrid(QTableWidget* grid, QTableWidget* footer);
void fillItemGrid(QTableWidget* grid, QTableWidget* footer, const sale::SaleTables& tables);

// The payments: Codigo, Tipo, "Descrição da Forma de Pagamento", Valor.
void setupPaymentGrid(QTableWidget* grid);
void fillPaymentGrid(QTableWidget* grid, const sale::SaleTables& tables);

// The customer's field shown in the "Dados do Cliente" box captioned `caption`; empty without a
// customer.
[[nodiscard]] QString clienteField(const sale::SaleTables& tables, const QString& caption);
// The captions of that box, in order.
[[nodiscard]] const QStringList& clienteCaptions();

} // namespace quillet::app
