// The result grid as data: cells, fixed header rows, merges, alignment, colours,
// widths, stripes and print title. Views draw it; exporters read it. Rows and
// columns count from 0 and the header rows count.
#pragma once

#include <QString>
#include <QStringView>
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

// Told what each change of a grid touched, so that a view keeps what it
// derives from the cells (fitted widths, row edges) in step at the cost of
// the change rather than of the whole grid.
class GridObserver {
 public:
  virtual ~GridObserver() = default;
  // Before and after the text, font or merge of these cells changes. A cell
  // that was empty need not be told before, nor one left empty after.
  virtual void cellsChanging(const Block& cells) = 0;
  virtual void cellsChanged(const Block& cells) = 0;
  // Texts or fonts may have changed anywhere (cleared, shrunk, columns added
  // or dropped, another grid font): what was derived from them starts again.
  virtual void cellsReset() = 0;
  // Rows from this one on moved, came, went or changed height.
  virtual void rowsMoved(int row) = 0;
  // After every change, the above included.
  virtual void changed() = 0;
};

// Copies share one grid, as handles to one control do: a view and the logic
// that fills it work on the same cells.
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

  // A text stored once for many cells (a listing's dates, codes, names and
  // voucher numbers): a RowWriter writes it without copying or comparing its
  // characters while the grid's stored texts stay where they are (until the
  // grid is cleared, cut back, or a text in it replaced other than by a
  // RowWriter); after that it is written as any other text.
  struct SharedText {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
    bool letters = false;
    std::uint64_t stamp = 0;  // 0: not stored (too long to share)
    QString text;
  };
  SharedText shareText(const QString& text);

  // Writes the cells of existing rows as a listing fills them, telling the
  // view what changed once per batch of rows rather than once per cell: a
  // whole-year listing is millions of cells. What was written is told by
  // flush(), which the writer also does every few hundred rows and when it
  // goes.
  class RowWriter {
   public:
    explicit RowWriter(GridModel& grid);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void setText(int row, int column, const QString& text);
    // Characters made where they were needed (an amount written into a
    // buffer): stored without a QString of their own.
    void setText(int row, int column, QStringView text);
    void setText(int row, int column, const SharedText& text);
    void flush();

   private:
    void write(int row, int column, QStringView text, const QString* whole);
    // Widens the batch to the row, telling a full one.
    void written(int row);

    // Small enough that the view fits what was written while it is in cache.
    static constexpr int BatchRows = 512;
    GridModel& grid_;
    int firstRow_ = -1;  // -1: nothing written since the last flush
    int lastRow_ = -1;
  };

  // Whether a text holds a letter of any script: such a text (a summary, a
  // name) never widens its column, and its cell says so (CellKey::letters).
  static bool HasLetter(QStringView text);

  // Cells with equal keys hold the same text in the same look, without their
  // characters compared (equal texts may still have different keys). Valid
  // until the grid next changes.
  struct CellKey {
    std::uint64_t text = 0;
    std::uint32_t look = 0;
    bool letters = false;  // the text holds a letter
    bool operator==(const CellKey&) const = default;
  };
  CellKey cellKey(int row, int column) const;
  // The keys of a column's cells from firstRow to lastRow (inside the grid),
  // in one call: a view fits hundreds of thousands of them.
  void cellKeys(int column, int firstRow, int lastRow, std::vector<CellKey>* keys) const;
  // Changes whenever stored texts move or go (cell keys then mean other
  // texts), and differs between grids.
  std::uint64_t textStamp() const;
  // Changes whenever look numbers may have come to mean other fonts (the
  // grid cleared or given another font), and differs between grids.
  std::uint64_t lookStamp() const;
  // The same text without a copy; valid until the grid next changes.
  QStringView cellTextView(int row, int column) const;

  // One new row before `row`, or after the last row when row < 0 or row >= rowCount().
  // The text, split at tabs, fills its cells from column 0; "" gives an empty row.
  void insertRow(const QString& text = {}, int row = -1);
  // A fixed row is never deleted.
  void deleteRow(int row);
  // All cells empty, merges and cell looks gone (counts, sizes, stripes and
  // print title kept); callers then set counts and headers again.
  void clear();

  // -1 when no cell is current.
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
  // One observer per grid, as one callback; nullptr removes it.
  void setObserver(GridObserver* observer);

  // --- Grid-wide look ---------------------------------------------------------
  int defaultRowHeight() const;  // pixels; rows without a height of their own
  int defaultColumnWidth() const;
  void setDefaultRowHeight(int height);
  void setDefaultColumnWidth(int width);
  // 0 none, 1 horizontal lines, 2 vertical lines, 3 both.
  int gridLines() const;
  void setGridLines(int mode);
  Colour lineColour() const;
  void setLineColour(Colour colour);
  int lineWidth() const;
  void setLineWidth(int width);
  Colour fixedBackground() const;  // background of the header area
  void setFixedBackground(Colour colour);
  // The font of cells that were given none of their own. Sizes are pixels.
  QString fontName() const;
  int fontSize() const;
  void setFont(const QString& name, int size);

  bool isFixedCell(int row, int column) const;

  // --- Columns and rows -------------------------------------------------------
  // A column's data-type code; CurrencyType marks a currency column.
  static constexpr int CurrencyType = 7;
  int columnType(int column) const;
  void setColumnType(int column, int code);

  // --- Cells ------------------------------------------------------------------
  // colourBlock colours the text: header rows keep the fixed background and
  // body rows their stripes, and the text colour survives every export.
  QString cellFontName(int row, int column) const;
  int cellFontSize(int row, int column) const;
  int cellFontStyle(int row, int column) const;  // StyleBits
  Colour cellTextColour(int row, int column) const;
  // A background set on the cell, else the fixed background for header cells,
  // else the row's stripe colour, else white.
  Colour cellBackground(int row, int column) const;
  int cellAlignment(int row, int column) const;  // AlignCode, 0 when never set
  void setCellFont(int row, int column, const QString& name, int size, int styleBits);
  // Cells with the same number look alike (font, colours, alignment). A
  // number keeps its look until the observer is told cellsReset.
  std::uint32_t cellLookNumber(int row, int column) const;
  void setCellBackground(int row, int column, Colour colour);

  // --- Merges -----------------------------------------------------------------
  // The merged block the cell lies in, or the cell alone when it is not merged.
  Block mergedBlock(int row, int column) const;
  bool isMerged(int row, int column) const;
  // Pixel sums over the block's columns and rows.
  int mergedWidth(int row, int column) const;
  int mergedHeight(int row, int column) const;
  const std::vector<Block>& merges() const;

  // --- Stripes and print title ------------------------------------------------
  // Mode 0 shows no stripes; any other mode alternates the body rows, the
  // first body row taking the first colour.
  int stripeMode() const;
  Colour stripeFirst() const;
  Colour stripeSecond() const;
  QString printTitle() const;
  QString printTitleFontName() const;
  int printTitleFontSize() const;
  // Flag 0 prints the title left-aligned; any other value centres it.
  int printTitleFlag() const;

 private:
  struct Data;
  std::shared_ptr<Data> d_;
};

}  // namespace grid
