/*
 * Reads the payee units from table T_dwk over a connection into a grid, and writes the grid out as
 * a workbook. Both listing paths build one select statement ordered by unit number and hand it to
 * list. list runs the statement and passes the records to FillPayeeGrid, which copies four fields
 * per record below the header. A search maps the chosen item to its column and splices the typed
 * text into a LIKE pattern. The export formats every cell as text and streams the data rows into
 * the file while it is saved.
 */
#include "palvex/payee_accounts.h"

#include <algorithm>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/sql_values.h"
#include "workbook/excel_session.h"

namespace palvex {
namespace {

// The field order here fixes the grid's column order (number, name, bank, account number), because
// FillPayeeGrid reads the fields by position.
const QString kSelect = QStringLiteral("select F_dwh,F_dwm,F_dwkhh,F_dwzhh from T_dwk");
constexpr int kColumns = 4;

}  // namespace

void PayeeAccounts::SetUpPayeeGrid(grid::GridModel& grid) {
  grid.setRowCount(1);
  grid.setColumnCount(kColumns);
  grid.setFixedRows(1);
  const struct {
    const char* header;
    int width;
  } columns[kColumns] = {{"单位编号", 80}, {"单位名称", 250}, {"开户行", 200}, {"银行账号", 250}};
  for (int c = 0; c < kColumns; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(columns[c].header));
    grid.setColumnWidth(c, columns[c].width);
  }
  grid.setPrintTitle(QStringLiteral("往来单位银行账户情况表"), QStringLiteral("宋体"), 12, 1);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
}

QString PayeeAccounts::PayeeSearchField(const QString& item) {
  if (item == QStringLiteral("单位名称")) return QStringLiteral("F_dwm");
  if (item == QStringLiteral("开户银行")) return QStringLiteral("F_dwkhh");
  if (item == QStringLiteral("银行账号")) return QStringLiteral("F_dwzhh");
  // Any other item gives an empty field, which makes SearchPayeeAccounts stop with only the
  // header.
  return {};
}

void PayeeAccounts::ShowAllPayeeAccounts(grid::GridModel& grid) {
  list(kSelect + QStringLiteral(" order by F_dwh"), grid);
}

void PayeeAccounts::SearchPayeeAccounts(const QString& item, const QString& text,
                                        grid::GridModel& grid) {
  // The header is rebuilt first, so an unknown item still ends with just the header row.
  SetUpPayeeGrid(grid);
  const QString field = PayeeSearchField(item);
  if (field.isEmpty()) return;
  // For item "开户银行" and text 12, the statement ends in "where F_dwkhh like '%12%' order by F_dwh".
  list(kSelect + " where " + field + " like " + ContainsPattern(text) + " order by F_dwh", grid);
}

void PayeeAccounts::list(const QString& sql, grid::GridModel& grid) {
  jet::RecordSet records(connection_);
  records.open(sql);  // a failed statement counts no record
  records.first();
  FillPayeeGrid(records, grid);
  records.close();
}

void PayeeAccounts::FillPayeeGrid(jet::RecordSet& records, grid::GridModel& grid) {
  // Rows are appended one at a time after cutting back to the header, so a count of 0 leaves just
  // the header.
  grid.setRowCount(1);
  const int count = records.recordCount();
  for (int i = 0; i < count; ++i) {
    grid.insertRow();
    const int row = grid.rowCount() - 1;
    for (int c = 0; c < kColumns; ++c) grid.setCellText(row, c, records.text(c));
    records.next();
  }
  // Column 0, the unit number, keeps its alignment; only columns 1 to 3 of the data rows are
  // left-aligned.
  if (grid.rowCount() > 1)
    grid.alignBlock(1, 1, grid.rowCount() - 1, kColumns - 1, grid::AlignLeft);
}

bool PayeeAccounts::WritePayeeWorkbook(const grid::GridModel& grid, const QString& path,
                                       QString* error, const std::function<void()>& rowWritten) {
  workbook::ExcelSession excel;
  excel.add();
  excel.setCurrentSheet(1);
  const auto writeText = [&excel](const QString& cell, const QString& value) {
    excel.range(cell, cell);
    excel.numberFormat(QStringLiteral("@"));
    excel.value(value);
  };
  const char* headers[kColumns] = {"编号", "单位名称", "开户银行", "银行账号"};
  for (int k = 0; k < kColumns; ++k)
    writeText(QChar('a' + k) + QStringLiteral("1"), QString::fromUtf8(headers[k]));
  // The rows go straight into the file as it is saved, as text like the headers.
  excel.range(QStringLiteral("A2"), QStringLiteral("A2"));
  workbook::ExcelSession::RowStream rows;
  // Grid row 0 is the header, so the stream takes rowCount - 1 rows and stream row r reads grid
  // row r + 1. The max turns an empty grid into 0 rows, not -1.
  rows.rows = std::max(grid.rowCount() - 1, 0);
  rows.columns = kColumns;
  rows.text = [&grid](int row, int k) { return grid.cellText(row + 1, k); };
  rows.look = [](workbook::Style& style) { style.numberFormat = QStringLiteral("@"); };
  // Once per row: the last one is told again while the file is packed.
  rows.written = [&rowWritten, last = -1](int row) mutable {
    if (row != last && rowWritten) rowWritten();
    last = row;
  };
  excel.streamRows(std::move(rows));
  const bool saved = excel.saveAs(path);
  // The error is read before close and quit, while the session still holds it.
  if (!saved && error) *error = excel.lastError();
  excel.close();
  excel.quit();
  return saved;
}

}  // namespace palvex
