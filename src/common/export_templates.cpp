// The export templates, laid out cell by cell. Every template fills Sheet1;
// its header rows repeat on each printed page, and the empty cells below them
// take the look of their column, which is what the exports write into.
#include "common/export_templates.h"

#include <QDir>
#include <QFileInfo>

#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace common {

namespace {

using namespace workbook;

// Fonts and number format shared by the templates: body text in kSong, titles in kTitleFont, and
// amounts with thousands separators and two decimals, used only by the cross-year ledger.
const QString kSong = QStringLiteral("宋体");
const QString kTitleFont = QStringLiteral("华文中宋");
const QString kAmountFormat = QStringLiteral("#,##0.00_ ");

// A cell's look before it becomes a workbook style; a default Look is 12-point kSong, not bold,
// with general horizontal and bottom vertical alignment, no border and the General number format.
struct Look {
  QString font = kSong;
  double size = 12;
  bool bold = false;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool box = false;         // thin border on every edge
  bool bottomLine = false;  // thin border below only
  QString format = QStringLiteral("General");
};

// Holds the workbook being built and its first sheet, and turns Looks and A1-style ranges into
// styles, merges and page settings; each template function makes one, fills it and moves its book
// out.
class Author {
 public:
  // Makes the default style 12-point kSong and gives Sheet1 the page setup every template shares:
  // paper size 9, a centred "page &P of &N" footer, no printed grid lines and common margins,
  // which some templates then override.
  Author() {
    Style base;
    base.font.name = kSong;
    base.font.size = 12;
    book.defaultStyle() = base;
    sheet = &book.addSheet(QStringLiteral("Sheet1"));
    sheet->showGridLines = true;
    sheet->page.paperSize = 9;
    sheet->page.footer = QStringLiteral("&C第 &P 页，共 &N 页");
    sheet->page.printGridLines = false;
    sheet->page.topMargin = sheet->page.bottomMargin = 1.0;
    sheet->page.leftMargin = sheet->page.rightMargin = 0.75;
    sheet->page.headerMargin = sheet->page.footerMargin = 0.5;
  }

  // Copies style 0, the default set in the constructor, overrides it from the Look and adds it as
  // a new style, returning its index; each call adds one, even for a Look seen before.
  int style(const Look& look) {
    Style s = book.style(0);
    s.font.name = look.font;
    s.font.size = look.size;
    s.font.bold = look.bold;
    s.horizontal = look.horizontal;
    s.vertical = look.vertical;
    s.numberFormat = look.format;
    const Border thin{LineStyle::Thin, 0x000000};
    if (look.box) s.left = s.right = s.top = s.bottom = thin;
    // A boxed Look already has a bottom border, so bottomLine only matters on its own.
    if (look.bottomLine) s.bottom = thin;
    return book.addStyle(s);
  }

  // Writes text into the first cell of the range, merges it when it spans
  // more than one cell, and gives every cell of it the look.
  void put(const QString& first, const QString& last, const QString& text, const Look& look) {
    // Both names must parse, first naming the top-left cell and last the bottom-right; put("A4",
    // "B4", ...) covers two cells of one row and merges them.
    const auto a = ParseCellRef(first);
    const auto b = ParseCellRef(last);
    const Range range{a->column, a->row, b->column, b->row};
    const int s = style(look);
    for (int row = range.firstRow; row <= range.lastRow; ++row)
      for (int column = range.firstColumn; column <= range.lastColumn; ++column)
        sheet->setCellStyle(column, row, s);
    // Empty text still styles and merges the range.
    if (!text.isEmpty()) sheet->setText(range.firstColumn, range.firstRow, text);
    if (range.firstColumn != range.lastColumn || range.firstRow != range.lastRow)
      sheet->merge(range);
  }
  void put(const QString& cell, const QString& text, const Look& look) {
    put(cell, cell, text, look);
  }

  // Widths in characters, assigned from column A in order; a shorter list leaves the later columns
  // as they are.
  void widths(std::initializer_list<double> characters) {
    int column = 0;
    for (double w : characters) sheet->setColumnWidth(column++, w);
  }
  // A column style gives the empty cells below the headings their look, which the rows the exports
  // write take on.
  void columnLook(int column, const Look& look) { sheet->columns()[column].style = style(look); }
  // Rows here count from 1, as in cell names, and are stored from 0: height(1, ...) sets the
  // sheet's first row.
  void height(int row1, double points) { sheet->setRowHeight(row1 - 1, points); }
  void printTitles(int firstRow1, int lastRow1) {
    sheet->page.printTitleFirstRow = firstRow1 - 1;
    sheet->page.printTitleLastRow = lastRow1 - 1;
  }
  void margins(double left, double right, double top, double bottom) {
    sheet->page.leftMargin = left;
    sheet->page.rightMargin = right;
    sheet->page.topMargin = top;
    sheet->page.bottomMargin = bottom;
  }
  // Extra sheets after Sheet1 carry only the paper size and stay empty.
  void otherSheets(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      Sheet& other = book.addSheet(QString::fromUtf8(name));
      other.page.paperSize = 9;
    }
  }

  // sheet points at Sheet1 inside book, so it is usable only while book stays in this Author.
  Workbook book;
  Sheet* sheet;
};

// A title centred both ways in kTitleFont at the given size.
Look title(double size, bool bold = false) {
  Look look;
  look.font = kTitleFont;
  look.size = size;
  look.bold = bold;
  look.horizontal = HAlign::Centre;
  look.vertical = VAlign::Centre;
  return look;
}

Look aligned(HAlign horizontal, VAlign vertical = VAlign::Bottom) {
  Look look;
  look.horizontal = horizontal;
  look.vertical = vertical;
  return look;
}

// A centred, boxed heading; textFormat sets the "@" text number format so the heading is kept as
// typed.
Look boxedHeading(bool bold, bool textFormat) {
  Look look = aligned(HAlign::Centre, VAlign::Centre);
  look.bold = bold;
  look.box = true;
  if (textFormat) look.format = QStringLiteral("@");
  return look;
}

// general chooses the general ledger, otherwise the detail ledger; the two differ only in the
// title text, row 1 height, column widths and left margin. Rows 1 to 5 repeat on each printed
// page, and the texts in A3 and A4 are overwritten by ExportViaTemplate with the account and the
// ledger's year.
Workbook Ledger(bool general) {
  Author a;
  a.put("A1", "I1", general ? QStringLiteral(" 总  帐") : QStringLiteral("明  细  帐"),
        title(20, true));
  a.height(1, general ? 33.75 : 28.5);
  a.height(2, 9.75);
  a.height(3, 20.25);
  Look account = aligned(HAlign::Left, VAlign::Centre);
  account.bottomLine = true;
  a.put("A3", "F3", QStringLiteral("科目："), account);
  a.height(4, 20.1);
  a.height(5, 20.1);
  const Look head = boxedHeading(false, false);
  a.put("A4", "B4", QStringLiteral("2014年"), head);
  a.put("A5", QStringLiteral("月"), head);
  a.put("B5", QStringLiteral("日"), head);
  a.put("C4", "D4", QStringLiteral("凭   证"), head);
  a.put("C5", QStringLiteral("字"), head);
  a.put("D5", QStringLiteral("号"), head);
  a.put("E4", "E5", QStringLiteral("摘  要"), head);
  a.put("F4", "F5", QStringLiteral("借  方"), head);
  a.put("G4", "G5", QStringLiteral("贷  方"), head);
  a.put("H4", "H5", QStringLiteral("方向"), head);
  a.put("I4", "I5", QStringLiteral("余  额"), head);
  if (general)
    a.widths({4.00, 3.83, 6.00, 4.83, 35.33, 22.33, 19.66, 5.16, 20.33});
  else
    a.widths({4.00, 3.83, 6.00, 4.83, 39.33, 20.16, 18.50, 5.33, 19.33});
  // Month, day, the two voucher columns and direction are centred, the summary left, and the
  // debit, credit and balance amounts right.
  for (int c : {0, 1, 2, 3, 7}) a.columnLook(c, aligned(HAlign::Centre));
  a.columnLook(4, aligned(HAlign::Left));
  for (int c : {5, 6, 8}) a.columnLook(c, aligned(HAlign::Right));
  a.margins(general ? 0.25 : 0.27, 0.18, 0.65, 1.0);
  a.printTitles(1, 5);
  a.otherSheets({"B1"});
  return std::move(a.book);
}

// The detail ledger with a year column in front, so nine columns become ten (A to J); here the
// amounts carry kAmountFormat and the page prints at 95 percent.
Workbook CrossYearLedger() {
  Author a;
  a.put("A1", "J1", QStringLiteral("明  细  帐"), title(20, true));
  a.height(1, 28.5);
  a.height(2, 9.75);
  a.height(3, 20.25);
  a.put("A3", "G3", QStringLiteral("科目："), aligned(HAlign::Left, VAlign::Centre));
  a.height(4, 20.1);
  a.height(5, 20.1);
  const Look head = boxedHeading(false, false);
  a.put("A4", "C4", QStringLiteral("日   期"), head);
  a.put("A5", QStringLiteral("年"), head);
  a.put("B5", QStringLiteral("月"), head);
  a.put("C5", QStringLiteral("日"), head);
  a.put("D4", "E4", QStringLiteral("凭   证"), head);
  a.put("D5", QStringLiteral("字"), head);
  a.put("E5", QStringLiteral("号"), head);
  a.put("F4", "F5", QStringLiteral("摘  要"), head);
  a.put("G4", "G5", QStringLiteral("借  方"), head);
  a.put("H4", "H5", QStringLiteral("贷  方"), head);
  a.put("I4", "I5", QStringLiteral("方向"), head);
  a.put("J4", "J5", QStringLiteral("余  额"), head);
  a.widths({6.16, 4.00, 3.83, 6.00, 4.83, 39.33, 20.16, 18.50, 5.33, 19.33});
  Look year = aligned(HAlign::Left);
  year.size = 9;
  a.columnLook(0, year);
  for (int c = 1; c <= 5; ++c) a.columnLook(c, aligned(HAlign::Left));
  // Column 8 is the direction, centred; 6, 7 and 9 are debit, credit and balance, right-aligned.
  for (int c : {6, 7, 8, 9}) {
    Look amount = aligned(c == 8 ? HAlign::Centre : HAlign::Right);
    amount.format = kAmountFormat;
    a.columnLook(c, amount);
  }
  a.sheet->page.scale = 95;
  a.margins(0.27, 0.18, 0.65, 0.88);
  a.printTitles(1, 5);
  a.otherSheets({"B1"});
  return std::move(a.book);
}

// Seven columns on a landscape page, with the set name in A2:C2, the period in D2:E2 and bold text
// headings in row 3, the only row repeated on each page.
Workbook AccountSummary() {
  Author a;
  a.put("A1", "G1", QStringLiteral("科 目 汇 总 表"), title(18));
  a.height(1, 25.5);
  a.height(2, 14.25);
  a.height(3, 14.25);
  Look set = aligned(HAlign::Left);
  set.bottomLine = true;
  a.put("A2", "C2", QStringLiteral("核算账套："), set);
  Look period = aligned(HAlign::Centre);
  period.bottomLine = true;
  a.put("D2", "E2", QStringLiteral("截止月份："), period);
  a.put("G2", QStringLiteral("单位：元"), aligned(HAlign::Right));
  const Look head = boxedHeading(true, true);
  const char* headings[] = {"科目编码",       "科目名称",       "方向",    "期初余额",
                            "本期借方发生额", "本期贷方发生额", "期末余额"};
  // Row index 2 is sheet row 3, the row that printTitles(3, 3) repeats.
  for (int c = 0; c < 7; ++c) a.put(CellName(c, 2), QString::fromUtf8(headings[c]), head);
  a.widths({12.75, 23.12, 5.75, 17.25, 16.88, 19.25, 18.88});
  a.columnLook(0, aligned(HAlign::Left, VAlign::Centre));
  a.columnLook(1, aligned(HAlign::Left, VAlign::Centre));
  a.columnLook(2, aligned(HAlign::Centre, VAlign::Centre));
  for (int c = 3; c <= 6; ++c) a.columnLook(c, aligned(HAlign::Right, VAlign::Centre));
  a.sheet->page.orientation = Orientation::Landscape;
  a.margins(0.75, 0.75, 0.98, 0.98);
  a.printTitles(3, 3);
  a.otherSheets({"Sheet2", "Sheet3"});
  return std::move(a.book);
}

// Two item-and-amount column pairs side by side, the period centred across A2:D2, headings in row
// 4 and the page printed at 80 percent.
Workbook BalanceSheet() {
  Author a;
  a.put("A1", "D1", QStringLiteral("资  产  负  债  表"), title(18));
  a.height(1, 25.5);
  a.put("A2", "D2", QStringLiteral("截止月份："), title(12));
  a.height(2, 17.25);
  a.height(3, 14.25);
  a.height(4, 14.25);
  Look set = aligned(HAlign::Left);
  set.bottomLine = true;
  a.put("A3", "C3", QStringLiteral("核算账套："), set);
  a.put("D3", QStringLiteral("单位：元"), Look{});
  const Look head = boxedHeading(true, true);
  const char* headings[] = {"项目", "金额", "项目", "金额"};
  for (int c = 0; c < 4; ++c) a.put(CellName(c, 3), QString::fromUtf8(headings[c]), head);
  a.widths({35.50, 17.25, 36.00, 19.38});
  a.columnLook(0, aligned(HAlign::Left));
  a.columnLook(1, aligned(HAlign::Right));
  a.columnLook(2, aligned(HAlign::Left));
  // The last amount column keeps the default look, general alignment included.
  a.columnLook(3, Look{});
  a.sheet->page.scale = 80;
  a.margins(0.45, 0.32, 0.98, 0.98);
  a.printTitles(4, 4);
  a.otherSheets({"Sheet2", "Sheet3"});
  return std::move(a.book);
}

}  // namespace

// The names keep their upper-case .XLT suffix; ExportTemplateFileName derives the written name
// from them.
QString ExportTemplateName(ExportTemplate which) {
  switch (which) {
    case ExportTemplate::GeneralLedger:
      return QStringLiteral("tl_zz.XLT");
    case ExportTemplate::DetailLedger:
      return QStringLiteral("tl_mxz.XLT");
    case ExportTemplate::CrossYearLedger:
      return QStringLiteral("tl_kndmxz.XLT");
    case ExportTemplate::AccountSummary:
      return QStringLiteral("tl_zzhzb.XLT");
    case ExportTemplate::BalanceSheet:
      return QStringLiteral("tl_zcfzb.XLT");
  }
  // A value outside the enumeration gives an empty name.
  return {};
}

// completeBaseName drops only the last suffix: "tl_zz.XLT" gives "tl_zz", so the result is
// "tl_zz.xlsx".
QString ExportTemplateFileName(ExportTemplate which) {
  return QFileInfo(ExportTemplateName(which)).completeBaseName() + QStringLiteral(".xlsx");
}

workbook::Workbook BuildExportTemplate(ExportTemplate which) {
  switch (which) {
    case ExportTemplate::GeneralLedger:
      return Ledger(true);
    case ExportTemplate::DetailLedger:
      return Ledger(false);
    case ExportTemplate::CrossYearLedger:
      return CrossYearLedger();
    case ExportTemplate::AccountSummary:
      return AccountSummary();
    case ExportTemplate::BalanceSheet:
      return BalanceSheet();
  }
  // A value outside the enumeration gives a default-constructed workbook.
  return {};
}

// A workbook that FindUserWorkbook reports for the template's name is used untouched; otherwise
// the built template is written under its .xlsx name, and on failure the writer's reason goes into
// error, when given, and the returned path is empty.
QString EnsureExportTemplate(const QString& directory, ExportTemplate which, QString* error) {
  if (QString user = FindUserWorkbook(directory, ExportTemplateName(which)); !user.isEmpty())
    return user;
  const QString path = QDir(directory).filePath(ExportTemplateFileName(which));
  QString why;
  if (!WriteXlsx(BuildExportTemplate(which), path, &why)) {
    if (error) *error = why;
    return {};
  }
  return path;
}

}  // namespace common
