/*
 * Fills a three-column grid (code, name, level) with one edition's chart of accounts and searches
 * it by name. SetUpPickerGrid sets up the header row, which must exist before a load writes rows
 * from 1 on. Row 0 is never searched.
 */
#include "common/account_picker.h"

#include "grid/grid_model.h"
#include "jet/connection.h"

namespace common {

namespace {

// The grid is cut back to the header before the query, so a failed open leaves only the header.
// Progress is reported once with 0 before the first row, then after each row.
void loadAccounts(jet::Connection& connection, grid::GridModel& grid, const QString& sql,
                  const QString& codeField, const QString& nameField, const QString& levelField,
                  const AccountPicker::Progress& progress) {
  grid.setRowCount(1);
  jet::RecordSet records(connection);
  if (!records.open(sql)) return;
  const int count = records.recordCount();
  records.first();
  grid.setRowCount(count + 1);
  if (progress) progress(0, count);
  for (int row = 1; row <= count; ++row) {
    grid.setCellText(row, 0, records.text(codeField));
    grid.setCellText(row, 1, records.text(nameField));
    // The level is read as an integer and then written back as text.
    grid.setCellText(row, 2, QString::number(records.integer(levelField)));
    records.next();
    if (progress) progress(row, count);
  }
}

}  // namespace

void AccountPicker::SetUpPickerGrid(grid::GridModel& grid) {
  grid.setColumnCount(3);
  grid.setRowCount(1);
  grid.setFixedRows(1);
  const struct {
    const char* text;
    int width;
  } headers[] = {{"科目编码", 90}, {"科目名称", 200}, {"级次", 40}};
  for (int c = 0; c < 3; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(headers[c].text));
    grid.setColumnWidth(c, headers[c].width);
  }
}

void AccountPicker::LoadDurnakAccounts(jet::Connection& connection, grid::GridModel& grid,
                                       const Progress& progress) {
  loadAccounts(connection, grid,
               QStringLiteral("select F_bm,F_mc,F_js,F_Kmlx from T_Pub_ZwKm order by F_bm"),
               QStringLiteral("F_bm"), QStringLiteral("F_mc"), QStringLiteral("F_js"), progress);
}

void AccountPicker::LoadPalvexAccounts(jet::Connection& connection, grid::GridModel& grid,
                                       const Progress& progress) {
  loadAccounts(connection, grid,
               QStringLiteral("select F_KMH,F_KMM,F_KMJS,F_KMLXDM from t_gakm order by F_KMH"),
               QStringLiteral("F_KMH"), QStringLiteral("F_KMM"), QStringLiteral("F_KMJS"),
               progress);
}

// A startRow below 1 is raised to 1, so the header never matches. For example, FindAccount(grid,
// text, 0) starts at row 1.
int AccountPicker::FindAccount(const grid::GridModel& grid, const QString& text, int startRow) {
  for (int row = std::max(startRow, 1); row < grid.rowCount(); ++row) {
    if (grid.cellText(row, 1).contains(text, Qt::CaseSensitive)) return row;
  }
  return -1;
}

}  // namespace common
