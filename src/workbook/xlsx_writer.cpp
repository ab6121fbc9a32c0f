#include "workbook/xlsx_writer.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbook/file_text.h"

namespace workbook {
namespace {

// Every text reaches the file's XML as UTF-8 without the characters XML
// cannot carry; one of them would make the whole workbook unreadable.
QByteArray XmlUtf8(const QString& text) { return XmlCharacters(text).toUtf8(); }

uint8_t HorizontalCode(HAlign a) {
  switch (a) {
    case HAlign::General:
      return LXW_ALIGN_NONE;
    case HAlign::Left:
      return LXW_ALIGN_LEFT;
    case HAlign::Centre:
      return LXW_ALIGN_CENTER;
    case HAlign::Right:
      return LXW_ALIGN_RIGHT;
    case HAlign::Fill:
      return LXW_ALIGN_FILL;
    case HAlign::Justify:
      return LXW_ALIGN_JUSTIFY;
    case HAlign::CentreAcross:
      return LXW_ALIGN_CENTER_ACROSS;
    case HAlign::Distributed:
      return LXW_ALIGN_DISTRIBUTED;
  }
  return LXW_ALIGN_NONE;
}

uint8_t VerticalCode(VAlign a) {
  switch (a) {
    case VAlign::Top:
      return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Centre:
      return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::Bottom:
      return LXW_ALIGN_VERTICAL_BOTTOM;
    case VAlign::Justify:
      return LXW_ALIGN_VERTICAL_JUSTIFY;
    case VAlign::Distributed:
      return LXW_ALIGN_VERTICAL_DISTRIBUTED;
  }
  return LXW_ALIGN_VERTICAL_BOTTOM;
}

// The library takes 0 for "no colour": black text and lines come out as
// automatic, which is black; a black fill is kept as the system text colour.
lxw_color_t LxwColour(Rgb rgb) {
  return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// One libxlsxwriter format per model style, made when a cell first uses it.
class Formats {
 public:
  Formats(lxw_workbook* book, const Workbook& model)
      : book_(book), model_(model), formats_(std::size_t(model.styleCount()), nullptr) {}

  lxw_format* operator()(int index) {
    if (index < 0 || index >= int(formats_.size())) index = 0;
    lxw_format*& f = formats_[std::size_t(index)];
    if (!f) f = make(model_.style(index));
    return f;
  }

 private:
  lxw_format* make(const Style& s) {
    lxw_format* f = workbook_add_format(book_);
    format_set_font_name(f, XmlUtf8(s.font.name).constData());
    format_set_font_size(f, s.font.size);
    if (s.font.bold) format_set_bold(f);
    if (s.font.italic) format_set_italic(f);
    if (s.font.underline != Underline::None) format_set_underline(f, uint8_t(s.font.underline));
    if (s.font.strikeOut) format_set_font_strikeout(f);
    if (s.font.colour != AutoColour) format_set_font_color(f, LxwColour(s.font.colour));
    if (s.horizontal != HAlign::General) format_set_align(f, HorizontalCode(s.horizontal));
    if (s.vertical != VAlign::Bottom) format_set_align(f, VerticalCode(s.vertical));
    if (s.wrap) format_set_text_wrap(f);
    auto side = [f](const Border& b, void (*setLine)(lxw_format*, uint8_t),
                    void (*setColour)(lxw_format*, lxw_color_t)) {
      if (b.line == LineStyle::None) return;
      setLine(f, uint8_t(b.line));
      if (b.colour != AutoColour) setColour(f, LxwColour(b.colour));
    };
    side(s.left, format_set_left, format_set_left_color);
    side(s.right, format_set_right, format_set_right_color);
    side(s.top, format_set_top, format_set_top_color);
    side(s.bottom, format_set_bottom, format_set_bottom_color);
    if (!s.numberFormat.isEmpty() && s.numberFormat.compare(u"General", Qt::CaseInsensitive) != 0)
      format_set_num_format(f, XmlUtf8(s.numberFormat).constData());
    if (s.fill != AutoColour) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, LxwColour(s.fill));
    }
    return f;
  }

  lxw_workbook* book_;
  const Workbook& model_;
  std::vector<lxw_format*> formats_;
};

// The library has no call for the workbook's default font; its first format
// is that default, so the font is set on it directly. Without this, cells
// typed later in the saved file, and the width of a character, would follow
// the library's font rather than the workbook's.
void SetDefaultFont(lxw_workbook* lxw, const Font& font) {
  lxw_format* first = STAILQ_FIRST(lxw->formats);
  if (!first) return;
  format_set_font_name(first, XmlUtf8(font.name).constData());
  format_set_font_size(first, font.size);
  format_set_font_scheme(first, "");
}

QString ErrorText(lxw_error e) {
  switch (e) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_CLOSE:
      return QStringLiteral("无法创建文件，文件夹可能不可写或磁盘已满");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
      return QStringLiteral("有单元格的文字超过32767个字符");
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
      return QStringLiteral("数字格式、页眉或页脚超过255个字符");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
      return QStringLiteral("单元格超出工作表的范围");
    default:
      return QString::fromUtf8(lxw_strerror(e));
  }
}

lxw_error WriteCell(lxw_worksheet* ws, int column, int row, const Cell& c, lxw_format* f) {
  const auto r = lxw_row_t(row);
  const auto k = lxw_col_t(column);
  // No spreadsheet holds NaN or an infinity; a cell read from a crafted file
  // keeps the error it shows rather than a number the file cannot carry.
  if (c.type == ValueType::Number && !std::isfinite(c.number))
    return worksheet_write_formula_str(ws, r, k, "#NUM!", f, "#NUM!");
  if (c.isFormula()) {
    const QByteArray formula = XmlUtf8(c.formula);
    switch (c.type) {
      case ValueType::Number:
        return worksheet_write_formula_num(ws, r, k, formula.constData(), f, c.number);
      // The library caches only numbers and texts; TRUE or #N/A as text shows
      // the same until the spreadsheet recalculates.
      case ValueType::Boolean:
      case ValueType::Text:
      case ValueType::Error:
        return worksheet_write_formula_str(ws, r, k, formula.constData(), f,
                                           XmlUtf8(c.valueText()).constData());
      case ValueType::Empty:
        return worksheet_write_formula_str(ws, r, k, formula.constData(), f, "");
    }
  }
  switch (c.type) {
    case ValueType::Empty:
      return worksheet_write_blank(ws, r, k, f);
    case ValueType::Text:
      return worksheet_write_string(ws, r, k, XmlUtf8(c.text).constData(), f);
    case ValueType::Number:
      return worksheet_write_number(ws, r, k, c.number, f);
    case ValueType::Boolean:
      return worksheet_write_boolean(ws, r, k, c.number != 0, f);
    case ValueType::Error:
      // The format has no way to store a bare error value through this
      // library; a formula yielding the same error keeps what the user sees.
      return worksheet_write_formula_str(ws, r, k, XmlUtf8(c.text).constData(), f,
                                         XmlUtf8(c.text).constData());
  }
  return LXW_NO_ERROR;
}

lxw_error WritePage(lxw_worksheet* ws, const PageSetup& p) {
  if (p.orientation == Orientation::Landscape)
    worksheet_set_landscape(ws);
  else
    worksheet_set_portrait(ws);
  if (p.paperSize > 0 && p.paperSize < 256) worksheet_set_paper(ws, uint8_t(p.paperSize));
  worksheet_set_margins(ws, p.leftMargin, p.rightMargin, p.topMargin, p.bottomMargin);
  if (p.fitToPage)
    worksheet_fit_to_pages(ws, uint16_t(std::max(0, p.fitToWidth)),
                           uint16_t(std::max(0, p.fitToHeight)));
  else if (p.scale != 100 && p.scale >= 10 && p.scale <= 400)
    worksheet_set_print_scale(ws, uint16_t(p.scale));
  lxw_header_footer_options header = {};
  header.margin = p.headerMargin;
  lxw_header_footer_options footer = {};
  footer.margin = p.footerMargin;
  lxw_error e = worksheet_set_header_opt(ws, XmlUtf8(p.header).constData(), &header);
  if (e != LXW_NO_ERROR) return e;
  e = worksheet_set_footer_opt(ws, XmlUtf8(p.footer).constData(), &footer);
  if (e != LXW_NO_ERROR) return e;
  if (p.printTitleFirstRow >= 0) {
    e = worksheet_repeat_rows(ws, lxw_row_t(p.printTitleFirstRow),
                              lxw_row_t(std::max(p.printTitleFirstRow, p.printTitleLastRow)));
    if (e != LXW_NO_ERROR) return e;
  }
  if (p.printTitleFirstColumn >= 0) {
    e = worksheet_repeat_columns(
        ws, lxw_col_t(p.printTitleFirstColumn),
        lxw_col_t(std::max(p.printTitleFirstColumn, p.printTitleLastColumn)));
    if (e != LXW_NO_ERROR) return e;
  }
  if (p.centreHorizontally) worksheet_center_horizontally(ws);
  if (p.centreVertically) worksheet_center_vertically(ws);
  return LXW_NO_ERROR;
}

lxw_error WriteSheet(lxw_worksheet* ws, const Sheet& sheet, Formats& formats) {
  lxw_error e = LXW_NO_ERROR;
  if (sheet.defaultRowHeight != LXW_DEF_ROW_HEIGHT)
    worksheet_set_default_row(ws, sheet.defaultRowHeight, LXW_FALSE);

  // The file's own default width is fixed by the default font; another
  // default is carried as the width of every column not set.
  const bool otherDefault = std::abs(sheet.defaultColumnWidth - LXW_DEF_COL_WIDTH) > 0.005;
  auto fillGap = [&](int first, int last) {
    if (!otherDefault || first > last) return LXW_NO_ERROR;
    return worksheet_set_column(ws, lxw_col_t(first), lxw_col_t(last), sheet.defaultColumnWidth,
                                nullptr);
  };
  int next = 0;
  for (const auto& [column, info] : sheet.columns()) {
    if (column < 0 || column > 16383) continue;
    if ((e = fillGap(next, column - 1)) != LXW_NO_ERROR) return e;
    lxw_row_col_options options = {};
    options.hidden = info.hidden;
    const double width = info.width.value_or(sheet.defaultColumnWidth);
    e = worksheet_set_column_opt(ws, lxw_col_t(column), lxw_col_t(column), width,
                                 info.style ? formats(info.style) : nullptr, &options);
    if (e != LXW_NO_ERROR) return e;
    next = column + 1;
  }
  if ((e = fillGap(next, 16383)) != LXW_NO_ERROR) return e;
  for (const auto& [row, info] : sheet.rows()) {
    lxw_row_col_options options = {};
    options.hidden = info.hidden;
    e = worksheet_set_row_opt(ws, lxw_row_t(row), info.height.value_or(sheet.defaultRowHeight),
                              info.style ? formats(*info.style) : nullptr, &options);
    if (e != LXW_NO_ERROR) return e;
  }

  // Merging first, then writing every cell over it, keeps each merged cell's
  // own value and borders (merge_range alone would blank them).
  for (const Range& m : sheet.merges()) {
    const Cell* first = sheet.cell(m.firstColumn, m.firstRow);
    e = worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn),
                              lxw_row_t(m.lastRow), lxw_col_t(m.lastColumn), "",
                              formats(first ? first->style : 0));
    if (e != LXW_NO_ERROR) return e;
  }
  for (int row = 0; row < sheet.rowCount(); ++row) {
    const auto& cells = sheet.rowCells(row);
    for (int column = 0; column < int(cells.size()); ++column) {
      const Cell& c = cells[std::size_t(column)];
      // Unstyled empty cells are not worth a record, unless a merge needs them.
      if (c.isEmpty() && c.style == 0 && !sheet.mergeAt(column, row)) continue;
      e = WriteCell(ws, column, row, c, formats(c.style));
      if (e != LXW_NO_ERROR) return e;
    }
  }

  if (!sheet.showGridLines)
    worksheet_gridlines(ws, sheet.page.printGridLines ? 2 : 0);
  else
    worksheet_gridlines(ws, sheet.page.printGridLines ? 3 : 1);
  return WritePage(ws, sheet.page);
}

// Replaces the target even where rename() refuses to overwrite.
bool MoveIntoPlace(const QString& from, const QString& to) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (std::rename(src.constData(), dst.constData()) == 0) return true;
  if (QFile::exists(to) && !QFile::remove(to)) return false;
  return std::rename(src.constData(), dst.constData()) == 0;
}

}  // namespace

bool WriteXlsx(const Workbook& book, const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error)
      *error = QStringLiteral("无法保存工作簿“%1”：%2").arg(QDir::toNativeSeparators(path), why);
    return false;
  };
  const QFileInfo target(path);
  if (target.isDir()) return fail(QStringLiteral("同名的文件夹已存在"));
  const QString temp =
      target.absolutePath() + QStringLiteral("/.~") + target.fileName() + QStringLiteral(".tmp");

  lxw_workbook* lxw = workbook_new(QFile::encodeName(temp).constData());
  if (!lxw) return fail(QStringLiteral("无法创建文件"));
  SetDefaultFont(lxw, book.defaultStyle().font);
  Formats formats(lxw, book);
  lxw_error e = LXW_NO_ERROR;

  Workbook fallback;
  const Workbook* model = &book;
  if (book.sheetCount() == 0) {
    // A workbook needs at least one sheet to open.
    fallback.addSheet(QStringLiteral("Sheet1"));
    model = &fallback;
  }
  for (int i = 0; i < model->sheetCount() && e == LXW_NO_ERROR; ++i) {
    const Sheet& sheet = model->sheet(i);
    const QString name =
        XmlCharacters(sheet.name().isEmpty() ? QStringLiteral("Sheet%1").arg(i + 1) : sheet.name());
    lxw_worksheet* ws = workbook_add_worksheet(lxw, name.toUtf8().constData());
    if (!ws) {
      workbook_close(lxw);
      QFile::remove(temp);
      return fail(QStringLiteral("工作表名称“%1”无效或重复").arg(name));
    }
    e = WriteSheet(ws, sheet, formats);
    if (i == model->activeSheet)
      worksheet_activate(ws);
    else if (sheet.hidden)
      worksheet_hide(ws);  // the active sheet cannot be hidden
  }
  const lxw_error closed = workbook_close(lxw);
  if (e == LXW_NO_ERROR) e = closed;
  if (e != LXW_NO_ERROR) {
    QFile::remove(temp);
    return fail(ErrorText(e));
  }
  if (!MoveIntoPlace(temp, target.absoluteFilePath())) {
    QFile::remove(temp);
    return fail(QStringLiteral("文件可能正被其他程序打开，或所在文件夹不可写"));
  }
  return true;
}

}  // namespace workbook
