// Storage of the result grid. A whole-year listing holds millions of cells, so
// a cell is 8 bytes: where its text lies in a shared character arena and an
// index into a small pool of shared looks. Texts are copied in rather than
// kept as QStrings: a QString per cell costs a heap block and its header,
// several times the characters of a date or an amount. Merges are few and
// indexed by cell on first lookup after a change.
#include "grid/grid_model.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace grid {

namespace {

// What a cell was given beyond its text; the default look gives nothing.
struct Look {
  QString fontName;  // empty: the grid's font
  int fontSize = 0;  // 0: the grid's size
  int styleBits = 0;
  bool hasTextColour = false;
  Colour textColour = Black;
  bool hasBackground = false;
  Colour background = White;
  int align = AlignNone;
  bool operator==(const Look&) const = default;
};

// A text of size() characters at `at` in the arena, whether it holds a
// letter, and the cell's look, in 8 bytes: a whole-year listing holds
// millions of cells. With LongBit set in the size, `at` indexes the texts
// too long for a chunk.
struct Cell {
  static constexpr std::uint32_t SizeBits = 12;
  static constexpr std::uint32_t SizeMask = (1u << SizeBits) - 1;
  static constexpr std::uint32_t LongBit = 1u << (SizeBits - 1);
  static constexpr std::uint32_t LetterBit = 1u << SizeBits;
  static constexpr std::uint32_t LookShift = SizeBits + 1;
  static constexpr std::uint32_t MaxLooks = 1u << (32 - LookShift);

  // No default values: a block of rows is allocated uninitialised and only
  // the rows in use are written, so a small grid touches a page or two of
  // its block, not all of it. Cell{} is all zeros.
  std::uint32_t at;
  std::uint32_t bits;  // the size, the letter bit, then the look

  static Cell make(std::uint32_t at, std::uint32_t size, bool letters, std::uint32_t look) {
    return Cell{at, size | (letters ? LetterBit : 0) | (look << LookShift)};
  }
  std::uint32_t size() const { return bits & SizeMask; }
  bool letters() const { return bits & LetterBit; }
  std::uint32_t look() const { return bits >> LookShift; }
  void setLook(std::uint32_t look) { bits = (bits & (SizeMask | LetterBit)) | (look << LookShift); }
  // Empty, keeping the look.
  void forget() {
    at = 0;
    bits &= ~(SizeMask | LetterBit);
  }
};

// A stored text without a look, as the arena remembers texts to share.
struct Slice {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  std::uint32_t tag = 0;  // more bits of the text's hash
  bool letters = false;
};

// A value no grid has had before: what was derived from a grid's texts or
// looks holds while their stamp is unchanged.
std::uint64_t NewStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Characters of every cell in fixed chunks, so growth never copies what is
// there and never needs twice the memory. Overwritten texts stay as garbage
// until it outweighs the live texts; the grid then repacks.
class TextArena {
 public:
  static constexpr int ChunkBits = 15;
  static constexpr std::uint32_t ChunkSize = 1u << ChunkBits;  // characters
  static constexpr std::uint32_t LongSize = Cell::LongBit;
  static_assert(ChunkSize >= LongSize);

  // `column` names the cell's column: a text like the last one stored for
  // it shares that one's characters without being hashed.
  // `whole`, when given, is the text as a QString: a long text keeps it
  // without copying its characters.
  Cell store(QStringView text, std::uint32_t look, std::size_t column,
             const QString* whole = nullptr) {
    const auto size = std::uint32_t(text.size());
    if (size == 0) return Cell::make(0, 0, false, look);
    live_ += size;
    if (size >= LongSize) {
      const auto at = std::uint32_t(long_.size());
      long_.push_back(whole ? *whole : text.toString());
      return Cell::make(at, Cell::LongBit, GridModel::HasLetter(text), look);
    }
    // A short text stored before shares its characters: stored texts are
    // never written over until a reset or repack, which forget them all.
    // Listings repeat a text down a column (a day's date, a voucher's
    // number), and the column's last text is still in cache.
    Slice* last = nullptr;
    if (size <= SharedSize && column < LastColumns) {
      if (last_.size() <= column) last_.resize(column + 1);
      last = &last_[column];
      // The end characters tell most texts apart without a call.
      if (last->size == size) {
        const char16_t* lastChars = chars(last->at);
        const auto* textChars = reinterpret_cast<const char16_t*>(text.utf16());
        if (lastChars[0] == textChars[0] && lastChars[size - 1] == textChars[size - 1] &&
            std::memcmp(lastChars, textChars, size * sizeof(char16_t)) == 0)
          return Cell::make(last->at, size, last->letters, look);
      }
    }
    Slice* seen = nullptr;
    std::uint32_t tag = 0;
    if (size <= SharedSize && !chunks_.empty()) {
      if (seen_.empty() && current_ > 0) seen_.assign(SeenSlots, Slice{});
      if (!seen_.empty()) {
        // Four units a step: texts here are short, and a weak hash only
        // costs a text its sharing, never its characters.
        const auto* u = reinterpret_cast<const unsigned char*>(text.utf16());
        const std::size_t bytes = size * sizeof(char16_t);
        std::uint64_t hash = 0xcbf29ce484222325ull ^ size;
        std::size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
          std::uint64_t word;
          std::memcpy(&word, u + i, 8);
          hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
          hash ^= hash >> 29;
        }
        if (i < bytes) {
          std::uint64_t word = 0;
          std::memcpy(&word, u + i, bytes - i);
          hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        }
        hash ^= hash >> 32;
        hash *= 0x9e3779b97f4a7c15ull;
        seen = &seen_[hash >> (64 - SeenBits)];
        tag = std::uint32_t(hash);  // the slot holds a different text unless it matches
        if (seen->size == size && seen->tag == tag &&
            std::memcmp(chars(seen->at), text.utf16(), size * sizeof(char16_t)) == 0) {
          if (last) *last = *seen;
          return Cell::make(seen->at, size, seen->letters, look);
        }
      }
    }
    if (chunks_.empty() || used_ + size > ChunkSize) {
      if (chunks_.empty() || current_ + 1 == chunks_.size()) {
        // Uninitialised: every page touched costs, and texts overwrite it anyway.
        chunks_.push_back(std::make_unique_for_overwrite<char16_t[]>(ChunkSize));
        current_ = chunks_.size() - 1;
      } else {
        ++current_;
      }
      used_ = 0;
    }
    std::memcpy(chunks_[current_].get() + used_, text.utf16(), size * sizeof(char16_t));
    const std::uint32_t at = (std::uint32_t(current_) << ChunkBits) | used_;
    used_ += size;
    const bool letters = GridModel::HasLetter(text);
    if (seen) *seen = Slice{at, size, tag, letters};
    if (last) *last = Slice{at, size, tag, letters};
    return Cell::make(at, size, letters, look);
  }

  // A short text stored for any number of cells to share; nothing is counted
  // live until a cell takes it.
  Cell share(const QString& text) {
    Cell cell = store(text, 0, LastColumns, &text);
    live_ -= text.size();
    return cell;
  }
  // A cell taking a short text already stored.
  Cell take(std::uint32_t at, std::uint32_t size, bool letters, std::uint32_t look) {
    live_ += size;
    return Cell::make(at, size, letters, look);
  }
  // Changes whenever the stored characters move or go.
  std::uint64_t stamp() const { return stamp_; }

  QString text(const Cell& cell) const {
    const std::uint32_t size = cell.size();
    if (size == 0) return QString();
    if (size & Cell::LongBit) return long_[cell.at];
    return QString(reinterpret_cast<const QChar*>(chars(cell.at)), qsizetype(size));
  }

  QStringView view(const Cell& cell) const {
    const std::uint32_t size = cell.size();
    if (size == 0) return {};
    if (size & Cell::LongBit) return long_[cell.at];
    return QStringView(chars(cell.at), qsizetype(size));
  }

  void release(Cell& cell) {
    std::uint32_t size = cell.size();
    if (size == 0) return;
    if (size & Cell::LongBit) {
      size = std::uint32_t(long_[cell.at].size());
      long_[cell.at] = QString();
    }
    live_ -= size;
    garbage_ += size;
    cell.forget();
  }

  bool wantsRepack() const { return garbage_ > (1u << 20) && garbage_ > live_; }

  // Every text gone; the chunks stay for the refill that follows a clear.
  void reset() {
    current_ = 0;
    used_ = 0;
    long_.clear();
    live_ = 0;
    garbage_ = 0;
    seen_.clear();
    last_.clear();
    stamp_ = NewStamp();
  }

 private:
  // Listings repeat short texts down their columns (dates, codes, names,
  // voucher numbers): the last text stored in each of these slots, by hash.
  // Kept only once a grid outgrows its first chunk, so small grids pay nothing.
  static constexpr std::uint32_t SharedSize = 64;
  static constexpr int SeenBits = 14;
  static constexpr std::size_t SeenSlots = std::size_t(1) << SeenBits;
  std::vector<Slice> seen_;
  // The last short text stored in each of the first columns.
  static constexpr std::size_t LastColumns = 64;
  std::vector<Slice> last_;

  const char16_t* chars(std::uint32_t at) const {
    return chunks_[at >> ChunkBits].get() + (at & (ChunkSize - 1));
  }

  std::vector<std::unique_ptr<char16_t[]>> chunks_;
  std::size_t current_ = 0;  // the chunk being filled
  std::uint32_t used_ = 0;
  std::vector<QString> long_;
  std::uint64_t live_ = 0;
  std::uint64_t garbage_ = 0;
  std::uint64_t stamp_ = NewStamp();
};

struct Column {
  int width = -1;  // -1: the default width
  int type = 0;
};

quint64 mergeKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

}  // namespace

struct GridModel::Data {
  // Rows in blocks of BlockRows, so a growing listing never copies its cells
  // to a larger array (on big grids that copying and the fresh pages it
  // touches cost more than filling the cells).
  static constexpr int BlockBits = 12;
  static constexpr int BlockRows = 1 << BlockBits;
  std::vector<std::unique_ptr<Cell[]>> blocks;
  std::vector<int> heights;  // one per row; -1: the default height
  TextArena texts;
  std::vector<Column> columns;
  int fixedRows = 1;
  int fixedColumns = 0;
  int cursorRow = -1;
  int cursorColumn = -1;

  std::vector<Look> looks{Look{}};
  std::uint64_t lookStamp = NewStamp();
  std::vector<Block> merges;
  mutable QHash<quint64, int> mergeIndex;
  mutable bool mergeIndexValid = false;

  int defaultRowHeight = 18;
  int defaultColumnWidth = 64;
  int gridLines = 3;
  Colour lineColour = Rgb(192, 192, 192);
  int lineWidth = 1;
  Colour fixedBackground = Rgb(212, 208, 200);
  QString fontName = QStringLiteral("宋体");
  int fontSize = 12;

  int stripeMode = 0;
  Colour stripeFirst = White;
  Colour stripeSecond = White;

  QString printTitle;
  QString printTitleFont;
  int printTitleSize = 0;
  int printTitleFlag = 0;

  std::function<void()> changed;
  GridObserver* observer = nullptr;

  int rowCount() const { return int(heights.size()); }
  int columnCount() const { return int(columns.size()); }
  bool inGrid(int r, int c) const {
    return r >= 0 && c >= 0 && r < rowCount() && c < columnCount();
  }

  Cell* rowCells(int r) const {
    return blocks[std::size_t(r >> BlockBits)].get() +
           std::size_t(r & (BlockRows - 1)) * columns.size();
  }
  Cell& cell(int r, int c) { return rowCells(r)[c]; }
  const Cell& cell(int r, int c) const { return rowCells(r)[c]; }

  // Rows past the new count lose their texts; new rows come empty.
  void resizeRows(int count) {
    const int old = rowCount();
    const std::size_t width = columns.size();
    if (old - count > BlockRows && std::size_t(count) * 8 <= std::size_t(old)) {
      // Nearly every row goes (a listing cut back to its header before the
      // next build): the few texts kept are stored anew and the rest dropped
      // at once rather than one cell at a time.
      std::vector<QString> kept(std::size_t(count) * width);
      for (int r = 0; r < count; ++r)
        for (std::size_t c = 0; c < width; ++c)
          kept[std::size_t(r) * width + c] = texts.text(rowCells(r)[c]);
      texts.reset();
      for (int r = 0; r < count; ++r)
        for (std::size_t c = 0; c < width; ++c) {
          Cell& cell = rowCells(r)[c];
          const QString& text = kept[std::size_t(r) * width + c];
          cell = texts.store(text, cell.look(), c, &text);
        }
    } else {
      for (int r = count; r < old; ++r)
        for (std::size_t c = 0; c < width; ++c) texts.release(rowCells(r)[c]);
    }
    // Blocks stay when rows go, as a vector keeps its capacity: windows clear
    // and refill the same grid on every rebuild.
    for (std::size_t need = (std::size_t(count) + BlockRows - 1) >> BlockBits;
         blocks.size() < need;)
      blocks.push_back(std::make_unique_for_overwrite<Cell[]>(BlockRows * width));
    heights.resize(std::size_t(count), -1);
    for (int r = old; r < count; ++r) std::fill_n(rowCells(r), width, Cell{});
  }

  const Look& lookAt(int r, int c) const { return looks[cell(r, c).look()]; }

  void setText(Cell& target, int column, QStringView text, const QString* whole = nullptr) {
    texts.release(target);
    target = texts.store(text, target.look(), std::size_t(column), whole);
  }

  void repackIfWasteful() {
    if (!texts.wantsRepack()) return;
    TextArena fresh;
    for (int r = 0; r < rowCount(); ++r) {
      Cell* row = rowCells(r);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const QString text = texts.text(row[c]);
        row[c] = fresh.store(text, row[c].look(), c, &text);
      }
    }
    texts = std::move(fresh);
  }

  std::uint32_t intern(const Look& look) {
    for (std::size_t i = 0; i < looks.size(); ++i)
      if (looks[i] == look) return std::uint32_t(i);
    // Cells have room for this many looks; more than a few dozen is unheard of.
    if (looks.size() >= Cell::MaxLooks) return 0;
    looks.push_back(look);
    return std::uint32_t(looks.size() - 1);
  }

  // Orders the corners and clips the block to the grid; nullopt when nothing is left.
  std::optional<Block> clip(int r1, int c1, int r2, int c2) const {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    Block b{std::max(r1, 0), std::max(c1, 0), std::min(r2, rowCount() - 1),
            std::min(c2, columnCount() - 1)};
    if (b.firstRow > b.lastRow || b.firstColumn > b.lastColumn) return std::nullopt;
    return b;
  }

  template <typename Change>
  void changeLooks(const Block& b, Change change) {
    // Old look -> new look. A block holds a handful of looks and listings
    // align every row on its own: a short list, on the stack while it fits.
    std::pair<std::uint32_t, std::uint32_t> few[8];
    std::size_t fewCount = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> more;
    for (int r = b.firstRow; r <= b.lastRow; ++r) {
      for (int c = b.firstColumn; c <= b.lastColumn; ++c) {
        Cell& target = cell(r, c);
        const std::uint32_t index = target.look();
        const auto same = [index](const auto& pair) { return pair.first == index; };
        const auto* hit = std::find_if(few, few + fewCount, same);
        if (hit == few + fewCount) {
          auto far = std::find_if(more.begin(), more.end(), same);
          if (far != more.end()) {
            hit = &*far;
          } else {
            Look look = looks[index];
            change(look);
            const std::pair<std::uint32_t, std::uint32_t> pair{index, intern(look)};
            if (fewCount < std::size(few)) {
              few[fewCount] = pair;
              hit = &few[fewCount++];
            } else {
              more.push_back(pair);
              hit = &more.back();
            }
          }
        }
        target.setLook(hit->second);
      }
    }
  }

  // Drops merges that left the grid or shrank to one cell, clipping the rest.
  // Returns the cells left alone by a merge that shrank to one.
  std::vector<Block> clipMerges() {
    std::vector<Block> kept;
    std::vector<Block> freed;
    for (Block b : merges) {
      b.lastRow = std::min(b.lastRow, rowCount() - 1);
      b.lastColumn = std::min(b.lastColumn, columnCount() - 1);
      if (b.firstRow > b.lastRow || b.firstColumn > b.lastColumn) continue;
      if (b.firstRow == b.lastRow && b.firstColumn == b.lastColumn) {
        freed.push_back(b);
        continue;
      }
      kept.push_back(b);
    }
    merges = std::move(kept);
    mergeIndexValid = false;
    return freed;
  }

  int mergeAt(int r, int c) const {
    if (merges.empty()) return -1;
    if (!mergeIndexValid) {
      mergeIndex.clear();
      for (int i = 0; i < int(merges.size()); ++i) {
        const Block& b = merges[i];
        for (int rr = b.firstRow; rr <= b.lastRow; ++rr)
          for (int cc = b.firstColumn; cc <= b.lastColumn; ++cc)
            mergeIndex.insert(mergeKey(rr, cc), i);
      }
      mergeIndexValid = true;
    }
    return mergeIndex.value(mergeKey(r, c), -1);
  }

  void fitCursor() {
    if (cursorRow >= rowCount() || cursorColumn >= columnCount()) {
      cursorRow = -1;
      cursorColumn = -1;
    }
  }

  // What the observer is told; `notify` ends every change.
  void cellsChanging(const Block& cells) const {
    if (observer) observer->cellsChanging(cells);
  }
  void cellsChanged(const Block& cells) const {
    if (observer) observer->cellsChanged(cells);
  }
  void cellsReset() const {
    if (observer) observer->cellsReset();
  }
  void rowsMoved(int row) const {
    if (observer) observer->rowsMoved(row);
  }
  void notify() const {
    if (observer) observer->changed();
    if (changed) changed();
  }
};

GridModel::GridModel() : d_(std::make_shared<Data>()) {
  d_->columns.resize(1);
  d_->resizeRows(1);
}

int GridModel::rowCount() const { return d_->rowCount(); }
int GridModel::columnCount() const { return d_->columnCount(); }

void GridModel::setRowCount(int rows) {
  rows = std::max({rows, d_->fixedRows, 0});
  const int old = rowCount();
  if (rows == old) return;
  d_->resizeRows(rows);
  d_->repackIfWasteful();
  d_->clipMerges();
  d_->fitCursor();
  // Rows that go take their texts: a shrunk grid is measured again, which
  // for the usual shrink to the header alone costs nothing.
  if (rows < old) d_->cellsReset();
  d_->rowsMoved(std::min(rows, old));
  d_->notify();
}

void GridModel::setColumnCount(int columns) {
  columns = std::max(columns, 0);
  if (columns == columnCount()) return;
  const std::size_t oldWidth = d_->columns.size();
  const std::size_t newWidth = std::size_t(columns);
  std::vector<std::unique_ptr<Cell[]>> blocks(d_->blocks.size());
  for (auto& block : blocks)
    block = std::make_unique_for_overwrite<Cell[]>(Data::BlockRows * newWidth);
  for (int r = 0; r < rowCount(); ++r) {
    Cell* old = d_->rowCells(r);
    Cell* fresh = blocks[std::size_t(r >> Data::BlockBits)].get() +
                  std::size_t(r & (Data::BlockRows - 1)) * newWidth;
    for (std::size_t c = 0; c < std::max(oldWidth, newWidth); ++c) {
      if (c >= newWidth)
        d_->texts.release(old[c]);
      else
        fresh[c] = c < oldWidth ? old[c] : Cell{};
    }
  }
  d_->blocks = std::move(blocks);
  d_->columns.resize(columns);
  d_->repackIfWasteful();
  d_->fixedColumns = std::min(d_->fixedColumns, columns);
  d_->clipMerges();
  d_->fitCursor();
  d_->cellsReset();
  d_->notify();
}

int GridModel::fixedRows() const { return d_->fixedRows; }
int GridModel::fixedColumns() const { return d_->fixedColumns; }

void GridModel::setFixedRows(int rows) {
  d_->fixedRows = std::max(rows, 0);
  if (rowCount() < d_->fixedRows) {
    setRowCount(d_->fixedRows);
    return;
  }
  d_->notify();
}

void GridModel::setFixedColumns(int columns) {
  columns = std::max(columns, 0);
  if (columnCount() < columns) setColumnCount(columns);
  d_->fixedColumns = columns;
  d_->notify();
}

void GridModel::setCellText(int row, int column, const QString& text) {
  if (!d_->inGrid(row, column)) return;
  Cell& cell = d_->cell(row, column);
  const Block at{row, column, row, column};
  if (cell.size() != 0) d_->cellsChanging(at);
  d_->setText(cell, column, text, &text);
  d_->repackIfWasteful();
  if (!text.isEmpty()) d_->cellsChanged(at);
  d_->notify();
}

QString GridModel::cellText(int row, int column) const {
  if (!d_->inGrid(row, column)) return QString();
  return d_->texts.text(d_->cell(row, column));
}

QStringView GridModel::cellTextView(int row, int column) const {
  if (!d_->inGrid(row, column)) return {};
  return d_->texts.view(d_->cell(row, column));
}

bool GridModel::HasLetter(QStringView text) {
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 128 ? (u | 0x20) >= 'a' && (u | 0x20) <= 'z' : ch.isLetter()) return true;
  }
  return false;
}

GridModel::SharedText GridModel::shareText(const QString& text) {
  if (text.size() >= qsizetype(TextArena::LongSize)) return SharedText{0, 0, false, 0, text};
  const Cell cell = d_->texts.share(text);
  return SharedText{cell.at, cell.size(), cell.letters(), d_->texts.stamp(), text};
}

GridModel::RowWriter::RowWriter(GridModel& grid) : grid_(grid) {}

GridModel::RowWriter::~RowWriter() { flush(); }

void GridModel::RowWriter::setText(int row, int column, const QString& text) {
  write(row, column, text, &text);
}

void GridModel::RowWriter::setText(int row, int column, QStringView text) {
  write(row, column, text, nullptr);
}

void GridModel::RowWriter::write(int row, int column, QStringView text, const QString* whole) {
  Data& d = *grid_.d_;
  if (!d.inGrid(row, column)) return;
  Cell& cell = d.cell(row, column);
  if (cell.size() != 0) d.cellsChanging(Block{row, column, row, column});
  d.setText(cell, column, text, whole);
  written(row);
}

void GridModel::RowWriter::setText(int row, int column, const SharedText& text) {
  Data& d = *grid_.d_;
  // Where the characters were stored may since hold another's.
  if (text.stamp != d.texts.stamp()) {
    setText(row, column, text.text);
    return;
  }
  if (!d.inGrid(row, column)) return;
  Cell& cell = d.cell(row, column);
  if (cell.size() != 0) {
    d.cellsChanging(Block{row, column, row, column});
    d.texts.release(cell);
  }
  cell = d.texts.take(text.at, text.size, text.letters, cell.look());
  written(row);
}

void GridModel::RowWriter::written(int row) {
  if (firstRow_ < 0 || row < firstRow_) firstRow_ = row;
  lastRow_ = std::max(lastRow_, row);
  if (lastRow_ - firstRow_ >= BatchRows) flush();
}

void GridModel::RowWriter::flush() {
  if (firstRow_ < 0) return;
  Data& d = *grid_.d_;
  const int last = std::min(lastRow_, d.rowCount() - 1);
  if (firstRow_ <= last && d.columnCount() > 0)
    d.cellsChanged(Block{firstRow_, 0, last, d.columnCount() - 1});
  firstRow_ = -1;
  lastRow_ = -1;
  d.notify();
}

namespace {

GridModel::CellKey KeyOf(const Cell& cell) {
  return GridModel::CellKey{(std::uint64_t(cell.at) << 32) | cell.size(), cell.look(),
                            cell.letters()};
}

}  // namespace

GridModel::CellKey GridModel::cellKey(int row, int column) const {
  return d_->inGrid(row, column) ? KeyOf(d_->cell(row, column)) : CellKey{};
}

void GridModel::cellKeys(int column, int firstRow, int lastRow,
                         std::vector<CellKey>* keys) const {
  keys->clear();
  if (column < 0 || column >= columnCount()) return;
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, rowCount() - 1);
  for (int r = firstRow; r <= lastRow; ++r) keys->push_back(KeyOf(d_->cell(r, column)));
}

std::uint64_t GridModel::lookStamp() const { return d_->lookStamp; }
std::uint64_t GridModel::textStamp() const { return d_->texts.stamp(); }

void GridModel::insertRow(const QString& text, int row) {
  if (row < 0 || row >= rowCount()) row = rowCount();
  const std::size_t width = d_->columns.size();
  d_->resizeRows(rowCount() + 1);
  for (int r = rowCount() - 1; r > row; --r)
    std::copy_n(d_->rowCells(r - 1), width, d_->rowCells(r));
  std::fill_n(d_->rowCells(row), width, Cell{});
  d_->heights.pop_back();
  d_->heights.insert(d_->heights.begin() + row, -1);
  if (!text.isEmpty()) {
    const QStringList parts = text.split(QLatin1Char('\t'));
    for (int c = 0; c < columnCount() && c < parts.size(); ++c)
      d_->setText(d_->cell(row, c), c, parts[c], &parts[c]);
  }
  for (Block& b : d_->merges) {
    if (b.firstRow >= row) {
      ++b.firstRow;
      ++b.lastRow;
    } else if (b.lastRow >= row) {
      ++b.lastRow;
    }
  }
  d_->mergeIndexValid = false;
  if (d_->cursorRow >= row) ++d_->cursorRow;
  // Merges moved with their cells, so only the new row's texts are new.
  d_->rowsMoved(row);
  if (!text.isEmpty() && columnCount() > 0) d_->cellsChanged(Block{row, 0, row, columnCount() - 1});
  d_->notify();
}

void GridModel::deleteRow(int row) {
  if (row < d_->fixedRows || row >= rowCount()) return;
  const std::size_t width = d_->columns.size();
  if (width > 0) d_->cellsChanging(Block{row, 0, row, columnCount() - 1});
  for (std::size_t c = 0; c < width; ++c) d_->texts.release(d_->rowCells(row)[c]);
  for (int r = row; r + 1 < rowCount(); ++r)
    std::copy_n(d_->rowCells(r + 1), width, d_->rowCells(r));
  std::fill_n(d_->rowCells(rowCount() - 1), width, Cell{});
  d_->heights.erase(d_->heights.begin() + row);
  d_->heights.push_back(-1);
  d_->resizeRows(rowCount() - 1);
  d_->repackIfWasteful();
  for (Block& b : d_->merges) {
    if (b.firstRow > row) {
      --b.firstRow;
      --b.lastRow;
    } else if (b.lastRow >= row) {
      --b.lastRow;
    }
  }
  // A merge shrunk to one cell leaves that cell to stand alone.
  for (const Block& freed : d_->clipMerges()) d_->cellsChanged(freed);
  if (d_->cursorRow > row) --d_->cursorRow;
  d_->fitCursor();
  d_->rowsMoved(row);
  d_->notify();
}

void GridModel::clear() {
  for (int r = 0; r < rowCount(); ++r) std::fill_n(d_->rowCells(r), columnCount(), Cell{});
  d_->texts.reset();
  d_->looks.assign(1, Look{});
  d_->lookStamp = NewStamp();
  d_->merges.clear();
  d_->mergeIndexValid = false;
  d_->cellsReset();
  d_->notify();
}

int GridModel::cursorRow() const { return d_->cursorRow; }
int GridModel::cursorColumn() const { return d_->cursorColumn; }

void GridModel::setCursor(int row, int column) {
  if (row < 0 || column < 0) {
    row = -1;
    column = -1;
  } else if (!d_->inGrid(row, column)) {
    return;
  }
  d_->cursorRow = row;
  d_->cursorColumn = column;
  d_->notify();
}

void GridModel::alignBlock(int firstRow, int firstColumn, int lastRow, int lastColumn, int code) {
  auto block = d_->clip(firstRow, firstColumn, lastRow, lastColumn);
  if (!block) return;
  d_->changeLooks(*block, [code](Look& look) { look.align = code; });
  d_->notify();
}

void GridModel::mergeBlock(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  auto block = d_->clip(firstRow, firstColumn, lastRow, lastColumn);
  if (!block) return;
  // A new merge replaces every merge it overlaps.
  auto overlaps = [&](const Block& b) {
    return b.firstRow <= block->lastRow && b.lastRow >= block->firstRow &&
           b.firstColumn <= block->lastColumn && b.lastColumn >= block->firstColumn;
  };
  std::vector<Block> replaced;
  std::copy_if(d_->merges.begin(), d_->merges.end(), std::back_inserter(replaced), overlaps);
  const bool merging = block->firstRow != block->lastRow || block->firstColumn != block->lastColumn;
  if (merging) d_->cellsChanging(*block);
  std::erase_if(d_->merges, overlaps);
  if (merging) d_->merges.push_back(*block);
  d_->mergeIndexValid = false;
  // Cells of a replaced merge outside the new one stand alone again.
  for (const Block& b : replaced) d_->cellsChanged(b);
  d_->notify();
}

void GridModel::colourBlock(int firstRow, int firstColumn, int lastRow, int lastColumn,
                            Colour colour) {
  auto block = d_->clip(firstRow, firstColumn, lastRow, lastColumn);
  if (!block) return;
  d_->changeLooks(*block, [colour](Look& look) {
    look.hasTextColour = true;
    look.textColour = colour;
  });
  d_->notify();
}

void GridModel::setColumnWidth(int column, int width) {
  if (column < 0 || column >= columnCount()) return;
  d_->columns[column].width = width < 0 ? -1 : width;
  d_->notify();
}

int GridModel::columnWidth(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  const int width = d_->columns[column].width;
  return width < 0 ? d_->defaultColumnWidth : width;
}

void GridModel::setRowHeight(int row, int height) {
  if (row < 0 || row >= rowCount()) return;
  d_->heights[row] = height < 0 ? -1 : height;
  d_->rowsMoved(row);
  d_->notify();
}

int GridModel::rowHeight(int row) const {
  if (row < 0 || row >= rowCount()) return 0;
  const int height = d_->heights[row];
  return height < 0 ? d_->defaultRowHeight : height;
}

void GridModel::setRowStripes(int mode, Colour first, Colour second) {
  d_->stripeMode = mode;
  d_->stripeFirst = first;
  d_->stripeSecond = second;
  d_->notify();
}

void GridModel::setPrintTitle(const QString& title, const QString& fontName, int fontSize,
                              int flag) {
  d_->printTitle = title;
  d_->printTitleFont = fontName;
  d_->printTitleSize = fontSize;
  d_->printTitleFlag = flag;
  d_->notify();
}

void GridModel::setChangedCallback(std::function<void()> callback) {
  d_->changed = std::move(callback);
}

void GridModel::setObserver(GridObserver* observer) { d_->observer = observer; }

int GridModel::defaultRowHeight() const { return d_->defaultRowHeight; }
int GridModel::defaultColumnWidth() const { return d_->defaultColumnWidth; }

void GridModel::setDefaultRowHeight(int height) {
  d_->defaultRowHeight = std::max(height, 0);
  d_->rowsMoved(0);
  d_->notify();
}

void GridModel::setDefaultColumnWidth(int width) {
  d_->defaultColumnWidth = std::max(width, 0);
  d_->notify();
}

int GridModel::gridLines() const { return d_->gridLines; }
void GridModel::setGridLines(int mode) {
  d_->gridLines = mode;
  d_->notify();
}

Colour GridModel::lineColour() const { return d_->lineColour; }
void GridModel::setLineColour(Colour colour) {
  d_->lineColour = colour;
  d_->notify();
}

int GridModel::lineWidth() const { return d_->lineWidth; }
void GridModel::setLineWidth(int width) {
  d_->lineWidth = std::max(width, 0);
  d_->notify();
}

Colour GridModel::fixedBackground() const { return d_->fixedBackground; }
void GridModel::setFixedBackground(Colour colour) {
  d_->fixedBackground = colour;
  d_->notify();
}

QString GridModel::fontName() const { return d_->fontName; }
int GridModel::fontSize() const { return d_->fontSize; }
void GridModel::setFont(const QString& name, int size) {
  d_->fontName = name;
  d_->fontSize = size;
  d_->lookStamp = NewStamp();
  d_->cellsReset();
  d_->notify();
}

bool GridModel::isFixedCell(int row, int column) const {
  return row < d_->fixedRows || column < d_->fixedColumns;
}

int GridModel::columnType(int column) const {
  if (column < 0 || column >= columnCount()) return 0;
  return d_->columns[column].type;
}

void GridModel::setColumnType(int column, int code) {
  if (column < 0 || column >= columnCount()) return;
  d_->columns[column].type = code;
  d_->notify();
}

QString GridModel::cellFontName(int row, int column) const {
  if (!d_->inGrid(row, column)) return d_->fontName;
  const Look& look = d_->lookAt(row, column);
  return look.fontName.isEmpty() ? d_->fontName : look.fontName;
}

int GridModel::cellFontSize(int row, int column) const {
  if (!d_->inGrid(row, column)) return d_->fontSize;
  const Look& look = d_->lookAt(row, column);
  return look.fontSize > 0 ? look.fontSize : d_->fontSize;
}

int GridModel::cellFontStyle(int row, int column) const {
  return d_->inGrid(row, column) ? d_->lookAt(row, column).styleBits : 0;
}

Colour GridModel::cellTextColour(int row, int column) const {
  if (!d_->inGrid(row, column)) return Black;
  const Look& look = d_->lookAt(row, column);
  return look.hasTextColour ? look.textColour : Black;
}

Colour GridModel::cellBackground(int row, int column) const {
  if (!d_->inGrid(row, column)) return White;
  const Look& look = d_->lookAt(row, column);
  if (look.hasBackground) return look.background;
  if (isFixedCell(row, column)) return d_->fixedBackground;
  if (d_->stripeMode != 0)
    return (row - d_->fixedRows) % 2 == 0 ? d_->stripeFirst : d_->stripeSecond;
  return White;
}

int GridModel::cellAlignment(int row, int column) const {
  return d_->inGrid(row, column) ? d_->lookAt(row, column).align : AlignNone;
}

void GridModel::setCellFont(int row, int column, const QString& name, int size, int styleBits) {
  if (!d_->inGrid(row, column)) return;
  const Block at{row, column, row, column};
  d_->cellsChanging(at);
  d_->changeLooks(at, [&](Look& look) {
    look.fontName = name;
    look.fontSize = size;
    look.styleBits = styleBits;
  });
  d_->cellsChanged(at);
  d_->notify();
}

std::uint32_t GridModel::cellLookNumber(int row, int column) const {
  return d_->inGrid(row, column) ? d_->cell(row, column).look() : 0;
}

void GridModel::setCellBackground(int row, int column, Colour colour) {
  if (!d_->inGrid(row, column)) return;
  d_->changeLooks(Block{row, column, row, column}, [colour](Look& look) {
    look.hasBackground = true;
    look.background = colour;
  });
  d_->notify();
}

Block GridModel::mergedBlock(int row, int column) const {
  const int i = d_->mergeAt(row, column);
  return i < 0 ? Block{row, column, row, column} : d_->merges[i];
}

bool GridModel::isMerged(int row, int column) const { return d_->mergeAt(row, column) >= 0; }

int GridModel::mergedWidth(int row, int column) const {
  const Block b = mergedBlock(row, column);
  int width = 0;
  for (int c = b.firstColumn; c <= b.lastColumn; ++c) width += columnWidth(c);
  return width;
}

int GridModel::mergedHeight(int row, int column) const {
  const Block b = mergedBlock(row, column);
  int height = 0;
  for (int r = b.firstRow; r <= b.lastRow; ++r) height += rowHeight(r);
  return height;
}

const std::vector<Block>& GridModel::merges() const { return d_->merges; }

int GridModel::stripeMode() const { return d_->stripeMode; }
Colour GridModel::stripeFirst() const { return d_->stripeFirst; }
Colour GridModel::stripeSecond() const { return d_->stripeSecond; }
QString GridModel::printTitle() const { return d_->printTitle; }
QString GridModel::printTitleFontName() const { return d_->printTitleFont; }
int GridModel::printTitleFontSize() const { return d_->printTitleSize; }
int GridModel::printTitleFlag() const { return d_->printTitleFlag; }

}  // namespace grid
