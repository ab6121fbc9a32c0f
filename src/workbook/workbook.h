// The workbook as data: sheets of cells, a shared style table, merges, column
// and row sizes and page setup. Readers fill it, the writer and the sheet view
// read it, the Excel session edits it. Columns and rows count from 0 (A1 is
// column 0, row 0). Sizes are in Excel's units: column widths in characters of
// the default font, row heights and font sizes in points, margins in inches.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace workbook {

// 0xRRGGBB; AutoColour lets the reader of the file choose (black text, no fill).
using Rgb = std::uint32_t;
constexpr Rgb AutoColour = 0xFFFFFFFFu;

enum class ValueType { Empty, Text, Number, Boolean, Error };

// A formula keeps its text and the value last calculated for it.
struct Cell {
  ValueType type = ValueType::Empty;  // for a formula, the type of its cached value
  QString text;                       // Text, or an error code such as "#DIV/0!"
  double number = 0;                  // Number; 1 or 0 for Boolean
  QString formula;                    // without the leading '='; empty when not a formula
  int style = 0;                      // index into Workbook's style table

  bool isFormula() const { return !formula.isEmpty(); }
  bool isEmpty() const { return type == ValueType::Empty && formula.isEmpty(); }
  // The value as plain text, numbers unformatted ("1234.5", "TRUE").
  QString valueText() const;
};

enum class HAlign { General, Left, Centre, Right, Fill, Justify, CentreAcross, Distributed };
enum class VAlign { Top, Centre, Bottom, Justify, Distributed };
enum class Underline { None, Single, Double, SingleAccounting, DoubleAccounting };
// Same order as the line-style numbers of both file formats.
enum class LineStyle {
  None,
  Thin,
  Medium,
  Dashed,
  Dotted,
  Thick,
  Double,
  Hair,
  MediumDashed,
  DashDot,
  MediumDashDot,
  DashDotDot,
  MediumDashDotDot,
  SlantDashDot
};

struct Font {
  QString name = QStringLiteral("宋体");
  double size = 11;
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  bool strikeOut = false;
  Rgb colour = AutoColour;
  bool operator==(const Font&) const = default;
};

struct Border {
  LineStyle line = LineStyle::None;
  Rgb colour = AutoColour;
  bool operator==(const Border&) const = default;
};

struct Style {
  Font font;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  Border left, right, top, bottom;
  QString numberFormat = QStringLiteral("General");
  Rgb fill = AutoColour;  // solid background; AutoColour for none
  bool operator==(const Style&) const = default;
};

struct Range {
  int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
  bool contains(int column, int row) const {
    return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
  }
  bool intersects(const Range& o) const {
    return firstColumn <= o.lastColumn && o.firstColumn <= lastColumn && firstRow <= o.lastRow &&
           o.firstRow <= lastRow;
  }
  bool operator==(const Range&) const = default;
};

// "A1" -> (0, 0); "$AB$12" -> (27, 11). Empty when the text is not a cell reference.
struct CellRef {
  int column = 0, row = 0;
  bool operator==(const CellRef&) const = default;
};
std::optional<CellRef> ParseCellRef(const QString& text);
QString ColumnLetters(int column);      // 0 -> "A", 26 -> "AA"
QString CellName(int column, int row);  // (0, 0) -> "A1"

enum class Orientation { Portrait, Landscape };

struct PageSetup {
  Orientation orientation = Orientation::Portrait;
  int paperSize = 9;  // the file formats' paper numbers: 9 is A4, 1 Letter
  int scale = 100;    // percent, used unless fitToPage
  bool fitToPage = false;
  int fitToWidth = 1, fitToHeight = 1;  // pages; 0 means as many as needed
  double leftMargin = 0.7, rightMargin = 0.7, topMargin = 0.75, bottomMargin = 0.75;
  double headerMargin = 0.3, footerMargin = 0.3;
  QString header, footer;  // with the &P, &N, &L/&C/&R codes as stored in the file
  int printTitleFirstRow = -1, printTitleLastRow = -1;        // -1: none
  int printTitleFirstColumn = -1, printTitleLastColumn = -1;  // -1: none
  bool centreHorizontally = false, centreVertically = false;
  bool printGridLines = false;
  bool operator==(const PageSetup&) const = default;
};

struct ColumnInfo {
  std::optional<double> width;  // characters; the sheet's default when empty
  bool hidden = false;
  int style = 0;  // style of cells written into the column later
};

struct RowInfo {
  std::optional<double> height;  // points; the sheet's default when empty
  bool hidden = false;
  std::optional<int> style;  // a formatted row's style wins over the column's
};

class Sheet {
 public:
  explicit Sheet(QString name = {}) : name_(std::move(name)) {}

  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  // Nullptr when the cell was never written.
  const Cell* cell(int column, int row) const;
  // Creates the cell when missing, with the row's or the column's style.
  Cell& cellAt(int column, int row);
  void setText(int column, int row, const QString& text);
  void setNumber(int column, int row, double number);
  void setBoolean(int column, int row, bool value);
  void setError(int column, int row, const QString& code);
  // cached: the formula's last value (its type, text, number); the style is kept.
  void setFormula(int column, int row, const QString& formula, const Cell& cached);
  // Value gone, style kept.
  void clearValue(int column, int row);
  int cellStyle(int column, int row) const;  // the style a cell shows, written or not
  void setCellStyle(int column, int row, int style);

  // One past the last row and column that hold a cell (values or style).
  int rowCount() const { return int(rows_.size()); }
  int columnCount() const;

  // A new merge replaces the merges it overlaps, as Excel does.
  void merge(const Range& range);
  void unmerge(const Range& range);  // removes every merge that overlaps it
  const std::vector<Range>& merges() const { return merges_; }
  const Range* mergeAt(int column, int row) const;

  double columnWidth(int column) const;
  void setColumnWidth(int column, double characters);
  double rowHeight(int row) const;
  void setRowHeight(int row, double points);
  const std::map<int, ColumnInfo>& columns() const { return columns_; }
  std::map<int, ColumnInfo>& columns() { return columns_; }
  const std::map<int, RowInfo>& rows() const { return rowInfo_; }
  std::map<int, RowInfo>& rows() { return rowInfo_; }
  double defaultColumnWidth = 8.43;
  double defaultRowHeight = 13.5;

  PageSetup page;
  bool showGridLines = true;
  bool hidden = false;  // hidden or very hidden in the file: no tab is shown for it

  // Cells held in memory, the empty ones before a written cell of a row included.
  std::size_t storedCells() const { return stored_; }
  // For readers and writers: the stored cells of one row (may be shorter than columnCount()).
  const std::vector<Cell>& rowCells(int row) const { return rows_[std::size_t(row)]; }

 private:
  QString name_;
  std::vector<std::vector<Cell>> rows_;
  std::size_t stored_ = 0;
  std::vector<Range> merges_;
  std::map<int, ColumnInfo> columns_;
  std::map<int, RowInfo> rowInfo_;
};

// Style 0 is the workbook's default style, the look of cells never formatted.
class Workbook {
 public:
  Workbook();

  int sheetCount() const { return int(sheets_.size()); }
  Sheet& sheet(int index) { return sheets_[std::size_t(index)]; }
  const Sheet& sheet(int index) const { return sheets_[std::size_t(index)]; }
  int sheetIndex(const QString& name) const;  // -1 when missing; names compare without case
  // Added last; references to sheets stay valid.
  Sheet& addSheet(const QString& name);
  int activeSheet = 0;

  int styleCount() const { return int(styles_.size()); }
  const Style& style(int index) const;  // the default style for an index out of range
  // The index of an equal style, added when new.
  int addStyle(const Style& style);
  Style& defaultStyle() { return styles_[0]; }
  const Style& defaultStyle() const { return styles_[0]; }

 private:
  std::deque<Sheet> sheets_;
  std::vector<Style> styles_;
};

}  // namespace workbook
