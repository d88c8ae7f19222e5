/*
 * Turns the sale tables into the text of three grids, a footer with sums and the customer fields.
 * Column lists drive both steps: the setup functions take titles and widths from them, and the
 * fill functions look up each cell's value by field name through `sale::visitFields`. Setup must
 * run before fill, since filling sets only rows and relies on the columns being there. Each fill
 * replaces the whole content, so a grid keeps nothing of the previous sale.
 */
#include "app/SaleGrids.h"

#include "app/Formatting.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <string_view>
#include <type_traits>
#include <vector>

namespace quillet::app {
namespace {

// Selects the number format and the alignment: cells of any kind but `Plain` are right-aligned.
// For floating-point values `Money` and `Rate` give the same two decimals.
enum class Kind { Plain, Money, Rate };

// One grid column. `field` must equal the name that `visitFields` reports for the row type,
// including case; a name that matches nothing gives empty cells, not an error.
struct Column {
    const char* title;
    std::string_view field;
    Kind kind = Kind::Plain;
    int width = 80;
};

// The order here is the order on screen. Titles and field names may differ: "Cupom" shows the
// field `NNFE`.
const std::vector<Column> kSaleColumns = {
    {"Nº.Venda", "Venda", Kind::Plain, 70},
    {"Cupom", "NNFE", Kind::Plain, 70},
    {"Cpf/Cnpj", "CpfCnpj", Kind::Plain, 120},
    {"Nome do Cliente", "Cliente", Kind::Plain, 200},
    {"Descontos", "Descontos", Kind::Money, 80},
    {"Desc%", "PercDescontos", Kind::Rate, 60},
    {"Valor Total", "ValorTotal", Kind::Money, 90},
    {"Mesa", "Mesa", Kind::Plain, 50},
    {"Caixa", "Caixa", Kind::Plain, 50},
    {"Reimpressao", "Reimpressao", Kind::Plain, 80},
    {"Regime", "Regime", Kind::Plain, 60},
    {"Situação", "Situacao", Kind::Plain, 70},
    {"Comissao", "Comissao", Kind::Money, 80},
    {"Obs", "Obs", Kind::Plain, 200},
    {"CHAVE", "CHAVE", Kind::Plain, 300},
};

// Shared by the item grid and its footer, so a column added or moved here changes both. The
// "Total" and "Descontos" fields must remain, because `fillItemGrid` looks them up to place the
// sums.
const std::vector<Column> kItemColumns = {
    {"Codigo", "Codigo", Kind::Plain, 70},   {"Descricao", "Descricao", Kind::Plain, 220},
    {"Unidade", "Unidade", Kind::Plain, 60}, {"Quantidade", "Quantidade", Kind::Plain, 80},
    {"Valor", "Valor", Kind::Money, 80},     {"Descontos", "Descontos", Kind::Money, 80},
    {"Total", "Total", Kind::Money, 90},     {"Ncm", "Ncm", Kind::Plain, 80},
    {"Cfop", "Cfop", Kind::Plain, 50},       {"Cst", "Cst", Kind::Plain, 40},
    {"icms", "icms", Kind::Rate, 50},        {"pis", "pis", Kind::Rate, 50},
    {"cofins", "cofins", Kind::Rate, 50},    {"origem", "origem", Kind::Plain, 50},
    {"CSOSN", "CSOSN", Kind::Plain, 50},
};

const std::vector<Column> kPaymentColumns = {
    {"Codigo", "Codigo", Kind::Plain, 60},
    {"Tipo", "Tipo", Kind::Plain, 110},
    {"Descrição da Forma de Pagamento", "Descricao", Kind::Plain, 220},
    {"Valor", "Valor", Kind::Money, 90},
};

// Picks the format from the value's type at compile time, so each field type compiles only the
// branch that suits it. `kind` matters only for floating-point values: 1.5 gets one decimal as
// `Plain` and two as `Money`. Strings pass unchanged, and Fixed4 values show up to four decimals
// whatever the kind.
template <class Value> QString valueText(const Value& value, Kind kind) {
    if constexpr (std::is_same_v<Value, std::string>) {
        return QString::fromStdString(value);
    } else if constexpr (std::is_same_v<Value, base::Fixed4>) {
        return formatNumber(value.toDouble(), 0, 4);
    } else if constexpr (std::is_floating_point_v<Value>) {
        return kind == Kind::Plain ? formatNumber(value, 0, 4) : formatNumber(value, 2, 2);
    } else {
        return QString::number(value);
    }
}

// The text of one field of a row, found by its name.
template <class Row> QString fieldText(const Row& row, const Column& column) {
    QString text;
    // The fields have different types, so the visitor is a generic lambda. It runs for every
    // field, without stopping at the match, and `text` stays empty when no name matches.
    sale::visitFields(row, [&](std::string_view name, const auto& value) {
        if (name == column.field) text = valueText(value, column.kind);
    });
    return text;
}

void setupGrid(QTableWidget* grid, const std::vector<Column>& columns) {
    // The column count comes first, because labels and widths apply only to columns that exist.
    grid->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const Column& c : columns)
        titles << QString::fromUtf8(c.title);
    grid->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        grid->setColumnWidth(i, columns[static_cast<std::size_t>(i)].width);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // `setupItemGrid` reads this row height back to size the footer, so it must be set before the
    // footer's height is computed.
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    grid->setAlternatingRowColors(true);
}

// The rows are pointers into the caller's tables, used only during the call; the cells keep their
// own text. Every row pointer must be non-null.
template <class Row>
void fillRows(QTableWidget* grid, const std::vector<Column>& columns, const std::vector<const Row*>& rows) {
    // Shrinking the count deletes the surplus rows with their cells, so an empty list empties the
    // grid.
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const Column& column = columns[static_cast<std::size_t>(c)];
            auto* item = new QTableWidgetItem(fieldText(*rows[static_cast<std::size_t>(r)], column));
            if (column.kind != Kind::Plain) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid takes ownership of the item and deletes the one that was in the cell.
            grid->setItem(r, c, item);
        }
    }
}

// Gives the position of a field in a column list, or -1 if absent. In `kItemColumns`, "Descontos"
// is 5 and "Total" is 6.
int columnOf(const std::vector<Column>& columns, std::string_view field) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].field == field) return static_cast<int>(i);
    }
    return -1;
}

} // namespace

void setupSaleGrid(QTableWidget* grid) {
    setupGrid(grid, kSaleColumns);
}

void fillSaleGrid(QTableWidget* grid, const sale::SaleTables& tables) {
    std::vector<const sale::Venda*> rows;
    // The sale is optional; without one the row list stays empty and the grid is cleared.
    if (tables.rxVenda) rows.push_back(&*tables.rxVenda);
    fillRows(grid, kSaleColumns, rows);
}

void setupItemGrid(QTableWidget* grid, QTableWidget* footer) {
    setupGrid(grid, kItemColumns);
    setupGrid(footer, kItemColumns);
    footer->horizontalHeader()->hide();
    footer->setRowCount(1);
    // Exactly one row plus the frame at top and bottom: 22 pixels and, with a frame of 1, 24 in
    // all.
    footer->setFixedHeight(footer->verticalHeader()->defaultSectionSize() + 2 * footer->frameWidth());
    footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    footer->setAlternatingRowColors(false);
    footer->setFocusPolicy(Qt::NoFocus);
    footer->setSelectionMode(QAbstractItemView::NoSelection);
    // The footer's columns follow the grid's widths and its horizontal scrolling.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionResized, footer,
                     [footer](int index, int, int size) { footer->setColumnWidth(index, size); });
    // The footer has no visible scroll bar, but its hidden one still moves the view, so passing on
    // the value keeps the sums under their columns.
    QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, footer->horizontalScrollBar(),
                     &QScrollBar::setValue);
    // Filling from empty tables puts zero sums in the footer before the first sale arrives.
    fillItemGrid(grid, footer, sale::SaleTables{});
}

void fillItemGrid(QTableWidget* grid, QTableWidget* footer, const sale::SaleTables& tables) {
    std::vector<const sale::Item*> rows;
    double total = 0, descontos = 0;
    for (const auto& item : tables.rxItens) {
        rows.push_back(&item);
        // The sums use the stored values, not the rounded cell texts, so rounding in the cells
        // does not add up in the footer.
        total += item.total;
        descontos += item.descontos;
    }
    fillRows(grid, kItemColumns, rows);
    footer->clearContents();
    auto sum = [footer](int column, const QString& text) {
        auto* cell = new QTableWidgetItem(text);
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
        footer->setItem(0, column, cell);
    };
    // Total keeps two to three decimals, while the discount sum has exactly two.
    sum(columnOf(kItemColumns, "Total"), formatNumber(total, 2, 3));
    sum(columnOf(kItemColumns, "Descontos"), formatNumber(descontos, 2, 2));
}

void setupPaymentGrid(QTableWidget* grid) {
    setupGrid(grid, kPaymentColumns);
}

void fillPaymentGrid(QTableWidget* grid, const sale::SaleTables& tables) {
    std::vector<const sale::Pagamento*> rows;
    for (const auto& p : tables.rxPgto)
        rows.push_back(&p);
    fillRows(grid, kPaymentColumns, rows);
}

// The captions act as keys as well as labels: `clienteField` finds a field by its caption's
// position here.
const QStringList& clienteCaptions() {
    static const QStringList captions = {
        QString::fromUtf8("Razão Social"), QStringLiteral("Cpf/Cnpj"),
        QStringLiteral("Insc.Estadual"),   QStringLiteral("Endereco"),
        QString::fromUtf8("Número"),       QStringLiteral("Complemento"),
        QStringLiteral("Cidade"),          QStringLiteral("Estado"),
        QStringLiteral("Bairro"),          QStringLiteral("Cep"),
        QStringLiteral("Cod.municipio"),   QStringLiteral("Cod.Pais"),
    };
    return captions;
}

QString clienteField(const sale::SaleTables& tables, const QString& caption) {
    // Runs parallel to `clienteCaptions`, so both lists must change together. "Número" is at index
    // 4 there, and index 4 here is "numero".
    static const char* const kFields[] = {"razao",  "cnpj",   "estadual", "endereco", "numero",        "complemento",
                                          "cidade", "estado", "bairro",   "cep",      "cod_municipio", "cod_pais"};
    if (!tables.rxCliente) return {};
    const auto i = clienteCaptions().indexOf(caption);
    // An unknown caption gives an empty text; this check also keeps -1 from indexing the array.
    if (i < 0) return {};
    return fieldText(*tables.rxCliente, Column{"", kFields[i]});
}

} // namespace quillet::app
