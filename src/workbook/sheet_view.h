// A widget that shows a workbook one sheet at a time, as a spreadsheet shows
// it (merges, fonts, alignment, borders, widths and heights), and offers the
// cell operations the report windows use. Cells are addressed (column, row)
// from 0, so (0, 0) is A1; reads outside the sheet give "", and writes to a
// column or row that cannot exist do nothing.
#pragma once

#include <QString>
#include <QWidget>

#include "workbook/formula_eval.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_edit.h"

class QPrinter;
class QTabBar;
class QTimer;

namespace workbook {

class SheetCanvas;

class SheetView : public QWidget {
  Q_OBJECT

 public:
  explicit SheetView(QWidget* parent = nullptr);
  ~SheetView() override;

  // False with lastError() when the file cannot be read; the shown workbook
  // then stays as it was.
  bool load(const QString& path);
  void setWorkbook(Workbook book);
  const Workbook& workbook() const { return book_; }
  const QString& lastError() const { return error_; }

  int currentSheet() const { return book_.activeSheet; }
  void setCurrentSheet(int index);

  // The text the cell shows, laid out by its number format.
  QString readCell(int column, int row, int sheet) const;
  QString readCell(int column, int row) const { return readCell(column, row, currentSheet()); }
  void writeNumber(int column, int row, double number);
  void writeValue(int column, int row, const QString& text);
  void writeValue(int column, int row, double number) { writeNumber(column, row, number); }

  // Formulas that read written cells are evaluated again, as a spreadsheet
  // control does: once the writes stop (a fill writes many cells and shows the
  // result once), and at the latest before a save, a print or a read of a
  // formula cell. Calling it evaluates what is pending now.
  void recalculate();

  // Written as an .xlsx workbook; one loaded from an .xlsx file is saved as
  // that file edited in place, so what the view does not show survives.
  // False with lastError() when it fails.
  bool save(const QString& path);
  // The current sheet on the printer with the sheet's own page setup: paper,
  // orientation, margins, scale, rows repeated on every page, header and footer.
  bool print(QPrinter& printer);
  // Pages that print() makes for the current sheet with the printer's resolution.
  int pageCount(QPrinter& printer);

  int rowCount() const;

 signals:
  void currentSheetChanged(int index);

 private:
  bool writable(int column, int row) const;
  void written(int column, int row);
  void refresh();

  Workbook book_;
  std::optional<XlsxOrigin> origin_;
  ChangedCells changed_;
  QTimer* recalcTimer_;
  QString error_;
  SheetCanvas* canvas_;
  QTabBar* tabs_;
};

}  // namespace workbook
