// ExcelSession: the automation operations on the workbook model. Values are
// read as a spreadsheet program reads typed input, with deliberate limits so
// that nothing a grid shows is altered by the export: a text with a leading
// zero (month code "01", a voucher number) and a number of more digits than a
// spreadsheet keeps both stay text, and decimals written ("0.00") stay shown.
#include "workbook/excel_session.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "ui/ui_services.h"
#include "workbook/file_text.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace workbook {

namespace {

// Only ASCII digits count; any other character ends the integer part.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The integer part, with "," allowed only as a thousands separator: a first
// group of one to three digits, then groups of three.
bool takeInteger(const QString& t, int& i, QString& digits, bool& grouped) {
  grouped = false;
  int group = 0;  // digits of the current group
  bool first = true;
  for (; i < t.size() && (isDigit(t[i]) || t[i] == u','); ++i) {
    if (t[i] != u',') {
      digits += t[i];
      ++group;
      continue;
    }
    // A comma closes a group: the first group may hold one to three digits and every later one
    // exactly three, so ",123" and "1234,567" fail here.
    if (first ? (group < 1 || group > 3) : group != 3) return false;
    grouped = true;
    first = false;
    group = 0;
  }
  // The group after the last comma must also have three digits: "1,23" fails and "1,234" passes; a
  // run without commas passes at any length, and i is left at the first character that is neither
  // a digit nor a comma.
  return !grouped || group == 3;
}

// Returns 1 and sets out for a known automation constant; otherwise returns 0 and leaves out
// unset, and the callers then change no style.
int ExcelHAlign(int constant, HAlign& out) {
  switch (constant) {
    case 1:
      out = HAlign::General;
      return 1;
    case excel::Left:
      out = HAlign::Left;
      return 1;
    case excel::Centre:
      out = HAlign::Centre;
      return 1;
    case excel::Right:
      out = HAlign::Right;
      return 1;
    case 5:
      out = HAlign::Fill;
      return 1;
    case -4130:
      out = HAlign::Justify;
      return 1;
    case 7:
      out = HAlign::CentreAcross;
      return 1;
    case -4117:
      out = HAlign::Distributed;
      return 1;
  }
  return 0;
}

// The vertical counterpart of ExcelHAlign; excel::Centre serves both directions.
int ExcelVAlign(int constant, VAlign& out) {
  switch (constant) {
    case excel::Top:
      out = VAlign::Top;
      return 1;
    case excel::Centre:
      out = VAlign::Centre;
      return 1;
    case excel::Bottom:
      out = VAlign::Bottom;
      return 1;
    case -4130:
      out = VAlign::Justify;
      return 1;
    case -4117:
      out = VAlign::Distributed;
      return 1;
  }
  return 0;
}

// Dashed, dash-dot and dash-dot-dot take their medium forms when weight is Medium; Continuous and
// any unlisted style fall through to the weight, and an unknown weight gives Thin.
LineStyle ExcelLine(int lineStyle, int weight) {
  switch (lineStyle) {
    case excel::NoLine:
      return LineStyle::None;
    case -4115:
      return weight == excel::Medium ? LineStyle::MediumDashed : LineStyle::Dashed;
    case -4118:
      return LineStyle::Dotted;
    case -4119:
      return LineStyle::Double;
    case 4:
      return weight == excel::Medium ? LineStyle::MediumDashDot : LineStyle::DashDot;
    case 5:
      return weight == excel::Medium ? LineStyle::MediumDashDotDot : LineStyle::DashDotDot;
    case 13:
      return LineStyle::SlantDashDot;
    default:
      break;
  }
  switch (weight) {
    case excel::Hairline:
      return LineStyle::Hair;
    case excel::Medium:
      return LineStyle::Medium;
    case excel::Thick:
      return LineStyle::Thick;
    default:
      return LineStyle::Thin;
  }
}

}  // namespace

// Reads an optional sign, a plain or grouped integer part, an optional point and decimals, then
// either an exponent or a percent sign, and must reach the end of the trimmed text. For example,
// "1,234.50" gives 1234.5 with "#,##0.00", "12%" gives 0.12 with "0%", and "5." gives 5 with an
// empty format, so the cell keeps its own.
std::optional<ExcelSession::Reading> ExcelSession::readNumber(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';

  QString integer, fraction, exponent;
  bool grouped = false;
  if (!takeInteger(t, i, integer, grouped)) return std::nullopt;
  bool point = false;
  if (i < t.size() && t[i] == u'.') {
    point = true;
    for (++i; i < t.size() && isDigit(t[i]); ++i) fraction += t[i];
  }
  // A lone sign or point has no digits and stays text, while ".5" reads as 0.5.
  if (integer.isEmpty() && fraction.isEmpty()) return std::nullopt;
  // A leading zero marks a code, not a quantity.
  if (integer.size() > 1 && integer[0] == u'0') return std::nullopt;

  bool percent = false;
  // No exponent is read after a grouped integer, so in "1,234e5" the 'e' stays unread and the end
  // check below rejects the text.
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E') && !grouped) {
    int j = i + 1;
    QString sign;
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) sign = t[j++];
    for (; j < t.size() && isDigit(t[j]); ++j) exponent += t[j];
    // "1e" or "1e+" without exponent digits stays text.
    if (exponent.isEmpty()) return std::nullopt;
    exponent.prepend(sign);
    i = j;
  } else if (i < t.size() && t[i] == u'%') {
    percent = true;
    ++i;
  }
  if (i != t.size()) return std::nullopt;

  // More significant digits than a spreadsheet keeps: keep the text whole.
  if (SignificantDigits(integer + u'.' + fraction) > kNumberDigits) return std::nullopt;

  QString plain = (integer.isEmpty() ? QStringLiteral("0") : integer);
  if (point && !fraction.isEmpty()) plain += u'.' + fraction;
  if (!exponent.isEmpty()) plain += u'e' + exponent;
  bool ok = false;
  double number = plain.toDouble(&ok);
  if (!ok) return std::nullopt;
  if (negative) number = -number;

  Reading reading;
  // One "0" per written decimal: "12.5%" gives "0.0%" and "1,234.50" gives "#,##0.00".
  const QString decimals = fraction.isEmpty() ? QString() : u'.' + QString(fraction.size(), u'0');
  if (percent) {
    number /= 100;
    reading.format = u'0' + decimals + u'%';
  } else if (grouped) {
    reading.format = QStringLiteral("#,##0") + decimals;
  } else if (!exponent.isEmpty()) {
    reading.format = QStringLiteral("0.00E+00");
  } else if (!fraction.isEmpty()) {
    // Decimals are kept as written ("0.00" would show as 0 in General). An
    // amount column mixes 999.50 with 1,000.00: below a thousand both formats
    // show the same, so such amounts share the grouped one.
    reading.format =
        (std::fabs(number) < 1000 ? QStringLiteral("#,##0") : QStringLiteral("0")) + decimals;
  }
  reading.number = number;
  return reading;
}

// A failed read leaves the current workbook, path and range as they were; a successful one also
// drops recorded changes and pending streamed rows and starts on the file's active sheet.
bool ExcelSession::open(const QString& path) {
  error_.clear();
  auto read = ReadWorkbookKeepingOrigin(path);
  if (!read.ok()) {
    error_ = read.error;
    return false;
  }
  book_ = std::move(read.workbook);
  origin_ = std::move(read.origin);
  changed_.clear();
  pending_.reset();
  path_ = path;
  sheet_ = book_->activeSheet;
  range_ = {};
  return true;
}

// With origin_ reset, the new workbook is saved as a fresh file rather than by editing an opened
// one.
void ExcelSession::add() {
  book_.emplace();
  origin_.reset();
  changed_.clear();
  pending_.reset();
  book_->addSheet(QStringLiteral("Sheet1"));
  path_.clear();
  sheet_ = 0;
  range_ = {};
}

// Null when nothing is open or sheet_ is out of range; every operation below then returns without
// doing anything.
Sheet* ExcelSession::sheet() {
  if (!book_ || sheet_ < 0 || sheet_ >= book_->sheetCount()) return nullptr;
  return &book_->sheet(sheet_);
}

// Also makes it the workbook's active sheet, so it is the one shown when the saved file is opened.
bool ExcelSession::setCurrentSheet(int number) {
  if (!book_ || number < 1 || number > book_->sheetCount()) return false;
  sheet_ = number - 1;
  book_->activeSheet = sheet_;
  return true;
}

// The corners are sorted, so ("C5", "A1") selects A1:C5.
bool ExcelSession::range(const QString& first, const QString& last) {
  const auto a = ParseCellRef(first);
  const auto b = ParseCellRef(last);
  if (!a || !b) return false;
  range_ = {std::min(a->column, b->column), std::min(a->row, b->row),
            std::max(a->column, b->column), std::max(a->row, b->row)};
  return true;
}

// Each cell of the range gets a copy of its current style, altered by change, then the index
// addStyle returns for that copy; unlike value(), every cell of a merged area is restyled.
template <typename Change>
void ExcelSession::restyle(Change change) {
  Sheet* s = sheet();
  if (!s) return;
  for (int row = range_.firstRow; row <= range_.lastRow; ++row)
    for (int column = range_.firstColumn; column <= range_.lastColumn; ++column) {
      Style style = book_->style(s->cellStyle(column, row));
      change(style, column, row);
      s->setCellStyle(column, row, book_->addStyle(style));
    }
}

// Each cell written or cleared is recorded in changed_, so that saveAs recalculates what depends
// on it.
void ExcelSession::value(const QString& text) {
  Sheet* s = sheet();
  if (!s) return;
  for (int row = range_.firstRow; row <= range_.lastRow; ++row)
    for (int column = range_.firstColumn; column <= range_.lastColumn; ++column) {
      const Range* merged = s->mergeAt(column, row);
      if (merged && (merged->firstColumn != column || merged->firstRow != row)) continue;
      changed_.add(sheet_, column, row);
      if (text.isEmpty()) {
        s->clearValue(column, row);
        continue;
      }
      Style style = book_->style(s->cellStyle(column, row));
      // A cell formatted as text ("@") keeps the text as written, even "123".
      const auto reading = style.numberFormat == u"@" ? std::nullopt : readNumber(text);
      if (!reading) {
        s->setText(column, row, text);
        continue;
      }
      s->setNumber(column, row, reading->number);
      // The reading's format replaces only General, in any letter case; "1,234" written into a
      // "0.00" cell becomes 1234 shown as "1234.00".
      if (!reading->format.isEmpty() &&
          style.numberFormat.compare(u"General", Qt::CaseInsensitive) == 0) {
        style.numberFormat = reading->format;
        s->setCellStyle(column, row, book_->addStyle(style));
      }
    }
}

// Either leaves the stream in pending_ for saveAs to write into the file or, when the target rows
// already hold cells or row settings, writes every row into the sheet now and drops pending_.
void ExcelSession::streamRows(RowStream stream) {
  Sheet* s = sheet();
  if (!s || stream.rows <= 0) return;
  pending_.emplace();
  pending_->sheet = sheet_;
  pending_->at = range_;
  pending_->stream = std::move(stream);
  // rows refers to the copy held in pending_, which streamedCell reads through pending_ while the
  // rows are written.
  const RowStream& rows = pending_->stream;
  const int first = range_.firstRow, end = first + rows.rows;
  bool occupied = false;
  for (int row = first; row < std::min(end, s->rowCount()) && !occupied; ++row)
    occupied = !s->rowCells(row).empty();
  // The first row entry at or after first lies before end exactly when some row of the stream's
  // span has settings of its own, such as a height.
  if (const auto info = s->rows().lower_bound(first); info != s->rows().end())
    occupied |= info->first < end;
  // With nothing there, pending_ stays set and the rows exist only as the stream until saveAs.
  if (!occupied) return;
  // A sheet with rows of its own there keeps them: the cells join them.
  std::vector<std::pair<int, Cell>> cells;
  for (int i = 0; i < rows.rows; ++i) {
    const int row = first + i;
    if (rows.height) s->setRowHeight(row, *rows.height);
    cells.clear();
    streamedRow(rows, range_.firstColumn, row, i, cells);
    for (const auto& [column, cell] : cells) {
      changed_.add(sheet_, column, row);
      // An empty text gives an empty cell, which clears whatever value the cell held.
      if (cell.type == ValueType::Number)
        s->setNumber(column, row, cell.number);
      else if (cell.type == ValueType::Text)
        s->setText(column, row, cell.text);
      else
        s->clearValue(column, row);
      s->setCellStyle(column, row, cell.style);
    }
    if (rows.written) rows.written(i);
  }
  pending_.reset();
}

void ExcelSession::streamedRow(const RowStream& stream, int firstColumn, int row, int i,
                               std::vector<std::pair<int, Cell>>& cells) {
  for (int c = 0; c < stream.columns; ++c)
    cells.emplace_back(firstColumn + c, streamedCell(firstColumn + c, row, stream.text(i, c)));
}

// The style starts from the sheet cell's current style (base), with look applied and, for a number
// read with its own format, that format in place of General; each (base, format) pair makes one
// new style, found again in pending_->styles.
Cell ExcelSession::streamedCell(int column, int row, const QString& text) {
  Cell cell;
  const int base = book_->sheet(pending_->sheet).cellStyle(column, row);
  const auto styleFor = [&](const QString& format) {
    // Nearly every cell takes its column's plain style: that one is kept apart.
    if (format.isEmpty() && column < int(pending_->plain.size()) &&
        pending_->plain[std::size_t(column)].first == base)
      return pending_->plain[std::size_t(column)].second;
    const auto key = std::make_pair(base, format);
    auto it = pending_->styles.find(key);
    if (it == pending_->styles.end()) {
      Style style = book_->style(base);
      if (pending_->stream.look) pending_->stream.look(style);
      if (!format.isEmpty() && style.numberFormat.compare(u"General", Qt::CaseInsensitive) == 0)
        style.numberFormat = format;
      it = pending_->styles.emplace(key, book_->addStyle(style)).first;
    }
    // A plain style is also remembered per column together with its base, so the next cell of that
    // column with the same base skips the map; a column whose base changes falls back to the map
    // and takes over the slot.
    if (format.isEmpty()) {
      if (column >= int(pending_->plain.size()))
        pending_->plain.resize(std::size_t(column) + 1, {-1, -1});
      pending_->plain[std::size_t(column)] = {base, it->second};
    }
    return it->second;
  };
  cell.style = styleFor(QString());
  if (text.isEmpty()) return cell;
  // With digitsAsText, "00123" or "2024" stays text, while "-5" and "1.5" are still read as
  // numbers.
  const bool code = pending_->stream.digitsAsText &&
                    std::all_of(text.begin(), text.end(), [](QChar c) { return isDigit(c); });
  // The "@" test uses the plain style after look, so a look that sets "@" keeps every text as
  // written.
  const auto reading =
      code || book_->style(cell.style).numberFormat == u"@" ? std::nullopt : readNumber(text);
  if (!reading) {
    cell.type = ValueType::Text;
    cell.text = text;
    return cell;
  }
  cell.type = ValueType::Number;
  cell.number = reading->number;
  if (!reading->format.isEmpty()) cell.style = styleFor(reading->format);
  return cell;
}

// Replaces the format of every cell outright, unlike value(), which replaces only General.
void ExcelSession::numberFormat(const QString& format) {
  restyle([&](Style& style, int, int) { style.numberFormat = format; });
}

void ExcelSession::horizontalAlignment(int constant) {
  HAlign align;
  if (!ExcelHAlign(constant, align)) return;
  restyle([&](Style& style, int, int) { style.horizontal = align; });
}

void ExcelSession::verticalAlignment(int constant) {
  VAlign align;
  if (!ExcelVAlign(constant, align)) return;
  restyle([&](Style& style, int, int) { style.vertical = align; });
}

void ExcelSession::rowHeight(double points) {
  Sheet* s = sheet();
  // A negative height is ignored; zero is set like any other height.
  if (!s || points < 0) return;
  for (int row = range_.firstRow; row <= range_.lastRow; ++row) s->setRowHeight(row, points);
}

void ExcelSession::merge() {
  Sheet* s = sheet();
  // A single-cell range is not merged.
  if (!s || (range_.firstColumn == range_.lastColumn && range_.firstRow == range_.lastRow)) return;
  s->merge(range_);
}

void ExcelSession::border(int lineStyle, int weight, int colour) {
  Border edge;
  edge.line = ExcelLine(lineStyle, weight);
  // Windows colour values keep red in the low byte.
  const auto c = std::uint32_t(colour);
  // For example, 0x0000FF, red in the low byte, becomes 0xFF0000; 0 stays black.
  edge.colour = ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
  restyle(
      [&](Style& style, int, int) { style.left = style.right = style.top = style.bottom = edge; });
}

bool ExcelSession::saveAs(const QString& path) {
  error_.clear();
  if (!book_) {
    error_ = QStringLiteral("没有打开的工作簿");
    return false;
  }
  Recalculate(*book_, changed_);
  changed_.clear();
  std::optional<StreamedRows> rows;
  if (pending_) {
    const RowStream& stream = pending_->stream;
    const Range at = pending_->at;
    rows.emplace();
    rows->sheet = pending_->sheet;
    rows->firstRow = at.firstRow;
    rows->count = stream.rows;
    // Counts columns from 0 up to just past the last streamed one: first column 2 with 5 columns
    // gives 7.
    rows->columns = at.firstColumn + stream.columns;
    rows->height = stream.height;
    // The lambda refers into pending_, which stays set through SaveWorkbook and afterwards, so a
    // later saveAs writes the streamed rows again.
    rows->row = [this, &stream, at](int i, std::vector<std::pair<int, Cell>>& cells) {
      streamedRow(stream, at.firstColumn, at.firstRow + i, i, cells);
      if (stream.written) stream.written(i);
    };
    // The last row's report again, so the windows keep painting while the file is packed.
    if (stream.written) rows->packing = [&stream] { stream.written(stream.rows - 1); };
  }
  const bool saved =
      SaveWorkbook(*book_, path, origin_ ? &*origin_ : nullptr, &error_, rows ? &*rows : nullptr);
  // On failure path_ keeps its previous location.
  if (!saved) return false;
  path_ = path;
  return true;
}

// visible(false) changes nothing; visible(true) needs a known path, so a workbook made by add()
// must first be saved with saveAs.
bool ExcelSession::visible(bool show) {
  if (!show) return true;
  if (!book_ || path_.isEmpty()) {
    error_ = QStringLiteral("工作簿还没有保存的位置");
    return false;
  }
  if (!saveAs(path_)) return false;
  if (ui_) ui_->openDocument(path_);
  return true;
}

// ui_ is kept; a pending stream that was never saved is dropped.
void ExcelSession::close() {
  pending_.reset();
  book_.reset();
  origin_.reset();
  changed_.clear();
  path_.clear();
  range_ = {};
  sheet_ = 0;
}

}  // namespace workbook
