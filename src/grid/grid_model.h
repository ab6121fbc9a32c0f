// The result grid as data: cells, fixed header rows, merges, alignment, colours,
// widths, stripes and print title. Views draw it; exporters read it. Rows and
// columns count from 0 and the header rows count.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace grid {

// Windows colour value: red in the low byte, then green, then blue.
using Colour = std::uint32_t;
constexpr Colour Rgb(int r, int g, int b) {
  return Colour(r & 0xff) | (Colour(g & 0xff) << 8) | (Colour(b & 0xff) << 16);
}
constexpr Colour White = Rgb(255, 255, 255);
constexpr Colour Black = Rgb(0, 0, 0);
constexpr Colour StripeGreen = Rgb(236, 255, 236);
constexpr Colour HeaderTeal = Rgb(0, 128, 128);

enum AlignCode { AlignNone = 0, AlignLeft = 1, AlignCentre = 2, AlignRight = 3 };
enum StyleBits { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

struct Block {
  int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
  bool contains(int row, int column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
};

class GridModel {
 public:
  GridModel();

  int rowCount() const;
  int columnCount() const;
  // Setting keeps the first rows and adds empty ones or drops the rest; fixed
  // rows and their texts are never dropped.
  void setRowCount(int rows);
  void setColumnCount(int columns);
  int fixedRows() const;
  int fixedColumns() const;
  void setFixedRows(int rows);
  void setFixedColumns(int columns);

  void setCellText(int row, int column, const QString& text);
  QString cellText(int row, int column) const;  // "" outside the grid or when empty

  // One empty row before `row`, or after the last row when row < 0 or row >= rowCount().
  void insertRow(const QString& text = {}, int row = -1);
  void deleteRow(int row);
  // All cells empty (counts kept); callers then set counts and headers again.
  void clear();

  int cursorRow() const;
  int cursorColumn() const;
  void setCursor(int row, int column);

  // A last row or column past the grid stands for its edge.
  void alignBlock(int firstRow, int firstColumn, int lastRow, int lastColumn, int code);
  void mergeBlock(int firstRow, int firstColumn, int lastRow, int lastColumn);
  void colourBlock(int firstRow, int firstColumn, int lastRow, int lastColumn, Colour colour);
  void setColumnWidth(int column, int width);
  int columnWidth(int column) const;
  void setRowHeight(int row, int height);
  int rowHeight(int row) const;
  void setRowStripes(int mode, Colour first, Colour second);
  void setPrintTitle(const QString& title, const QString& fontName, int fontSize, int flag = 0);

  // Called after every change so a view can repaint.
  void setChangedCallback(std::function<void()> callback);

  // The rest of the grid's state (merges, alignment, colours, fonts, defaults,
  // stripes, print title, grid lines, column types) is declared by the grid
  // module as the views and exporters need it.

 private:
  struct Data;
  std::shared_ptr<Data> d_;
};

}  // namespace grid
