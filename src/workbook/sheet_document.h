// The cell-control operations on a workbook, without a widget: what the
// report fills read and write through, and what a SheetView shows. Cells are
// addressed (column, row) from 0, so (0, 0) is A1; reads outside the sheet
// give "", and writes to a column or row that cannot exist do nothing.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "workbook/formula_eval.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_edit.h"

namespace workbook {

// The largest sheet a spreadsheet holds.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

class SheetDocument : public QObject {
  Q_OBJECT

 public:
  explicit SheetDocument(QObject* parent = nullptr);
  ~SheetDocument() override;

  // False with lastError() when the file cannot be read; the workbook then
  // stays as it was.
  bool load(const QString& path);
  void setWorkbook(Workbook book);
  const Workbook& workbook() const { return book_; }
  const QString& lastError() const { return error_; }
  void setLastError(const QString& error) { error_ = error; }

  int currentSheet() const { return book_.activeSheet; }
  void setCurrentSheet(int index);

  // The text the cell shows, laid out by its number format.
  QString readCell(int column, int row, int sheet) const;
  QString readCell(int column, int row) const { return readCell(column, row, currentSheet()); }
  void writeNumber(int column, int row, double number);
  void writeValue(int column, int row, const QString& text);
  void writeValue(int column, int row, double number) { writeNumber(column, row, number); }

  // Formulas that read written cells are evaluated again, as a spreadsheet
  // control does: at the latest before a save, a print or a read of a
  // formula cell (a view also asks once the writes pause). Calling it
  // evaluates what is pending now.
  void recalculate();
  // The formulas the writes made stale that could not be evaluated (they
  // show #N/A), in sheet, row and column order; pending writes are
  // recalculated first.
  const std::vector<FormulaPlace>& unevaluatedFormulas();

  // Written as an .xlsx workbook; one loaded from an .xlsx file is saved as
  // that file edited in place, so what is not shown survives. False with
  // lastError() when it fails.
  bool save(const QString& path);

  int rowCount() const;

 signals:
  // Another workbook took this one's place.
  void replaced();
  void currentSheetChanged(int index);
  // A cell was written: its formulas' totals are pending.
  void written();
  void recalculated();

 private:
  bool writable(int column, int row) const;
  void wrote(int column, int row);

  Workbook book_;
  std::optional<XlsxOrigin> origin_;
  ChangedCells changed_;
  std::vector<FormulaPlace> unevaluated_;
  QString error_;
};

}  // namespace workbook
