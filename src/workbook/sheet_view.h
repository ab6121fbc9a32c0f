// A widget that shows a SheetDocument one sheet at a time, as a spreadsheet
// shows it (merges, fonts, alignment, borders, widths and heights), and
// prints it.
#pragma once

#include <QString>
#include <QWidget>

#include "workbook/sheet_document.h"
#include "workbook/workbook.h"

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

  // The cells shown: what the fills write through.
  SheetDocument& document() { return *document_; }
  const SheetDocument& document() const { return *document_; }

  // The document's operations, for the windows that hold the view.
  bool load(const QString& path) { return document_->load(path); }
  void setWorkbook(Workbook book) { document_->setWorkbook(std::move(book)); }
  const Workbook& workbook() const { return document_->workbook(); }
  const QString& lastError() const { return document_->lastError(); }
  int currentSheet() const { return document_->currentSheet(); }
  void setCurrentSheet(int index) { document_->setCurrentSheet(index); }
  QString readCell(int column, int row, int sheet) const {
    return document_->readCell(column, row, sheet);
  }
  QString readCell(int column, int row) const { return document_->readCell(column, row); }
  void writeNumber(int column, int row, double number) {
    document_->writeNumber(column, row, number);
  }
  void writeValue(int column, int row, const QString& text) {
    document_->writeValue(column, row, text);
  }
  void writeValue(int column, int row, double number) { writeNumber(column, row, number); }
  void recalculate() { document_->recalculate(); }
  bool save(const QString& path) { return document_->save(path); }
  int rowCount() const { return document_->rowCount(); }

  // The current sheet on the printer with the sheet's own page setup: paper,
  // orientation, margins, scale, rows repeated on every page, header and footer.
  bool print(QPrinter& printer);
  // Pages that print() makes for the current sheet with the printer's resolution.
  int pageCount(QPrinter& printer);

 signals:
  void currentSheetChanged(int index);

 private:
  void refresh();

  SheetDocument* document_;
  // A fill lets the window repaint after every row; the totals are
  // evaluated once the writes pause rather than after each of them.
  QTimer* recalcTimer_;
  SheetCanvas* canvas_;
  QTabBar* tabs_;
};

}  // namespace workbook
