// The automation operations the exports use, carried out on a Workbook in
// place of a spreadsheet program: open or add a workbook, choose a sheet and a
// range, write values and formats, save, and show the saved file.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "workbook/formula_eval.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_edit.h"

namespace ui {
class UiServices;
}

namespace workbook {

// Alignment and border constants of the automation interface.
namespace excel {
constexpr int Left = -4131, Centre = -4108, Right = -4152, Top = -4160, Bottom = -4107;
constexpr int Continuous = 1, NoLine = -4142;
constexpr int Hairline = 1, Thin = 2, Medium = -4138, Thick = 4;
}  // namespace excel

class ExcelSession {
 public:
  // ui shows the saved workbook on visible(); without it visible() only saves.
  explicit ExcelSession(ui::UiServices* ui = nullptr) : ui_(ui) {}

  // False with lastError() when the file cannot be read.
  bool open(const QString& path);
  // A new workbook of one empty sheet "Sheet1", not yet saved anywhere.
  void add();
  bool hasWorkbook() const { return book_.has_value(); }
  Workbook* workbook() { return book_ ? &*book_ : nullptr; }

  // Sheet number from 1; false when there is no such sheet.
  bool setCurrentSheet(int number);
  // Two A1 references, the same one twice for a single cell; false when either is not one.
  bool range(const QString& first, const QString& last);

  // Writes the text into every cell of the range (the first cell of a merged
  // area only), reading number-like text as a number.
  void value(const QString& text);
  void numberFormat(const QString& format);
  void horizontalAlignment(int constant);
  void verticalAlignment(int constant);
  void rowHeight(double points);
  void merge();
  // Every edge of every cell in the range; colour is a Windows colour value.
  void border(int lineStyle = excel::Continuous, int weight = excel::Thin, int colour = 0);

  // Rows written into the file when it is saved instead of into the workbook,
  // so that an export of many rows holds no second copy of them: row i (from
  // 0) lands in the current range's first row + i, from its first column on;
  // each cell is read as value() reads it and styled as its column is, with
  // `look` applied as the style operations would apply it. Where the sheet
  // already has rows there, they are written into the workbook instead.
  struct RowStream {
    int rows = 0;
    int columns = 0;
    std::optional<double> height;  // points
    // Digits alone (an account code, a line number) stay text, as the grid
    // shows them, rather than becoming a number shown in another form.
    bool digitsAsText = false;
    std::function<QString(int row, int column)> text;
    std::function<void(Style&)> look;
    // After each row, for progress; the last row again now and then while the
    // file is packed, so that a caller can keep the windows painting.
    std::function<void(int row)> written;
  };
  void streamRows(RowStream stream);

  // Showing the workbook saves it where it was opened (or last saved) and asks
  // the desktop to open that file. False with lastError() when the save fails.
  bool visible(bool show);
  bool saveAs(const QString& path);
  void close();
  void quit() { close(); }

  const QString& path() const { return path_; }
  const QString& lastError() const { return error_; }

  // How "value" reads a text: the number and, for texts written with thousands
  // separators or a percent sign, the format that shows them the same way.
  struct Reading {
    double number = 0;
    QString format;  // empty: keep the cell's own format
  };
  static std::optional<Reading> readNumber(const QString& text);

 private:
  template <typename Change>
  void restyle(Change change);
  Sheet* sheet();
  // The cell of a streamed row, its style made (once per column and format) in the workbook.
  Cell streamedCell(int column, int row, const QString& text);
  // The cells of the stream's row i, placed from firstColumn on the sheet's row.
  void streamedRow(const RowStream& stream, int firstColumn, int row, int i,
                   std::vector<std::pair<int, Cell>>& cells);

  ui::UiServices* ui_;
  std::optional<Workbook> book_;
  std::optional<XlsxOrigin> origin_;  // an opened .xlsx file is saved by editing it in place
  ChangedCells changed_;              // evaluated again before the workbook is saved
  QString path_;
  QString error_;
  int sheet_ = 0;
  Range range_;
  struct PendingRows {
    RowStream stream;
    int sheet = 0;
    Range at;
    std::map<std::pair<int, QString>, int> styles;  // (cell's style, number format) -> style
    std::vector<std::pair<int, int>> plain;  // column -> (cell's style, its style without a format)
  };
  std::optional<PendingRows> pending_;
};

}  // namespace workbook
