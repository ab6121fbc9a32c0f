/*
 * Reads a form saved as JSON into a GridModel, checking every count, size and index against the
 * counts the file declares before using it. Any failed check goes through Fail, which empties the
 * grid and reports why, so the caller never gets a half-loaded table. The order matters: the
 * counts come first, then widths and heights, then merges and last the cells, each checked against
 * the counts.
 */
#include "grid/table_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "grid/grid_model.h"

namespace grid {

namespace {

// Generous bounds for a form; anything larger is not a saved form.
constexpr int kMaxRows = 1000;
constexpr int kMaxColumns = 100;

// Leaves no rows, columns, headers, stripes or print title: the state every failure leaves behind.
void MakeEmpty(GridModel& grid) {
  grid.clear();
  grid.setFixedRows(0);
  grid.setFixedColumns(0);
  grid.setRowCount(0);
  grid.setColumnCount(0);
  grid.setRowStripes(0, White, White);
  grid.setPrintTitle({}, {}, 0, 0);
}

bool Fail(GridModel& grid, QString* error, const QString& why) {
  MakeEmpty(grid);
  if (error) *error = why;
  return false;
}

// Accepts a whole number in [0, limit): 2.5, -1 and the limit itself are refused.
bool IsIndex(const QJsonValue& v, int limit) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  return d == double(int(d)) && d >= 0 && d < limit;
}

// Accepts any number from 0 to 4000 pixels, inclusive.
bool IsSize(const QJsonValue& v) {
  return v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= 4000;
}

}  // namespace

bool LoadTableFile(const QString& path, GridModel& grid, QString* error) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
    return Fail(grid, error, QStringLiteral("cannot read ") + path);
  QJsonParseError parse{};
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
  if (parse.error != QJsonParseError::NoError || !document.isObject())
    return Fail(grid, error, path + QStringLiteral(": not a saved table: ") + parse.errorString());
  const QJsonObject table = document.object();

  const QJsonValue rowsValue = table.value(QStringLiteral("rows"));
  const QJsonValue columnsValue = table.value(QStringLiteral("columns"));
  // The limit is raised by one so that exactly kMaxRows rows or kMaxColumns columns pass; 0 passes
  // too.
  if (!IsIndex(rowsValue, kMaxRows + 1) || !IsIndex(columnsValue, kMaxColumns + 1))
    return Fail(grid, error, path + QStringLiteral(": rows or columns out of range"));
  const int rows = rowsValue.toInt();
  const int columns = columnsValue.toInt();

  // The old content is cleared before the new counts are set, so none of it survives into the
  // loaded table.
  MakeEmpty(grid);
  grid.setColumnCount(columns);
  grid.setRowCount(rows);
  grid.setGridLines(table.value(QStringLiteral("gridLines")).toInt(3));
  const QString font = table.value(QStringLiteral("font")).toString(QStringLiteral("宋体"));
  grid.setFont(font, table.value(QStringLiteral("fontSize")).toInt(12));

  // Fewer widths than columns are allowed; the remaining columns keep what setColumnCount gave
  // them.
  const QJsonArray widths = table.value(QStringLiteral("columnWidths")).toArray();
  if (widths.size() > columns) return Fail(grid, error, path + QStringLiteral(": too many widths"));
  for (int c = 0; c < widths.size(); ++c) {
    if (!IsSize(widths[c])) return Fail(grid, error, path + QStringLiteral(": bad column width"));
    grid.setColumnWidth(c, widths[c].toInt());
  }
  const QJsonArray heights = table.value(QStringLiteral("rowHeights")).toArray();
  if (heights.size() > rows) return Fail(grid, error, path + QStringLiteral(": too many heights"));
  for (int r = 0; r < heights.size(); ++r) {
    if (!IsSize(heights[r])) return Fail(grid, error, path + QStringLiteral(": bad row height"));
    grid.setRowHeight(r, heights[r].toInt());
  }

  for (const QJsonValue& value : table.value(QStringLiteral("merges")).toArray()) {
    const QJsonArray m = value.toArray();
    // Each merge must lie inside the table, with its last row and column not before its first.
    if (m.size() != 4 || !IsIndex(m[0], rows) || !IsIndex(m[1], columns) || !IsIndex(m[2], rows) ||
        !IsIndex(m[3], columns) || m[2].toInt() < m[0].toInt() || m[3].toInt() < m[1].toInt())
      return Fail(grid, error, path + QStringLiteral(": bad merge"));
    grid.mergeBlock(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt());
  }

  for (const QJsonValue& value : table.value(QStringLiteral("cells")).toArray()) {
    const QJsonObject cell = value.toObject();
    const QJsonValue row = cell.value(QStringLiteral("row"));
    const QJsonValue column = cell.value(QStringLiteral("column"));
    if (!IsIndex(row, rows) || !IsIndex(column, columns))
      return Fail(grid, error, path + QStringLiteral(": cell outside the table"));
    const int r = row.toInt(), c = column.toInt();
    // A missing text sets an empty one, and a cell listed twice ends with the later entry's text.
    grid.setCellText(r, c, cell.value(QStringLiteral("text")).toString());
    const int align = cell.value(QStringLiteral("align")).toInt(AlignNone);
    if (align != AlignNone) grid.alignBlock(r, c, r, c, align);
    // A cell gets its own font only when it gives a size or a style; without a size it takes the
    // table's current size.
    const int size = cell.value(QStringLiteral("fontSize")).toInt(0);
    const int style = cell.value(QStringLiteral("style")).toInt(0);
    if (size > 0 || style != 0)
      grid.setCellFont(r, c, font, size > 0 ? size : grid.fontSize(), style);
  }
  // On success, error is left empty.
  if (error) error->clear();
  return true;
}

}  // namespace grid
