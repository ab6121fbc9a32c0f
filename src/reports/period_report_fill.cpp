/*
 * Decides which lines of a fiscal monthly or ten-day report sheet take a ledger figure, looks each
 * one up in 科目对账表, writes it back scaled to ten-thousands, and builds the default report workbook.
 * PeriodRowIsFilled picks the lines from the code column. Query turns a line code into a lookup on
 * one or two prefixed account codes. FillRow runs that lookup through the shared record set and
 * writes the cumulative figure, plus the monthly figure for ten-day sections. The record set is
 * opened and closed within each FillRow call, so one PeriodReportFill can serve every row in turn.
 */
#include "reports/period_report_fill.h"

#include "common/app_context.h"
#include "jet/connection.h"
#include "reports/column_letters.h"
#include "text/sql_text.h"
#include "workbook/sheet_document.h"

namespace reports {

// These are the names the column-letter dialog shows; a value outside the four enumerators gets an
// empty string.
QString PeriodSectionName(PeriodSection section) {
  switch (section) {
    case PeriodSection::MonthlyIncome:
      return QStringLiteral("月报收入部分");
    case PeriodSection::MonthlyExpenditure:
      return QStringLiteral("月报支出部分");
    case PeriodSection::TenDayIncome:
      return QStringLiteral("旬报收入部分");
    case PeriodSection::TenDayExpenditure:
      return QStringLiteral("旬报支出部分");
  }
  return {};
}

QString PeriodFillCaption(PeriodSection section) {
  return section == PeriodSection::TenDayIncome ? QStringLiteral("正在自动旬报取数...请等候!")
                                                : QStringLiteral("正在自动月报取数...请等候!");
}

bool IsTenDaySection(PeriodSection section) {
  return section == PeriodSection::TenDayIncome || section == PeriodSection::TenDayExpenditure;
}

// Each character below 0x80 counts as one byte and any other as two, so "201" is 3 and "201收" is
// 5; the monthly expenditure test compares only the lengths of adjacent codes.
int CodePageLength(const QString& text) {
  int bytes = 0;
  for (const QChar ch : text) bytes += ch.unicode() < 0x80 ? 1 : 2;
  return bytes;
}

bool PeriodRowIsFilled(PeriodSection section, const QString& code, const QString& next) {
  switch (section) {
    case PeriodSection::MonthlyIncome:
      return LeadingNumber(code) > 999;
    case PeriodSection::MonthlyExpenditure:
      // A line is filled only when the next line's code is no longer than its own, so a heading
      // with a more detailed line below it is skipped. "201" above "20101" gives 3 < 5 and is left
      // empty; "20101" above "20103" gives 5 >= 5 and is filled. The last line, whose next code is
      // empty, is filled whenever its leading number is not 0.
      return CodePageLength(code) >= CodePageLength(next) && LeadingNumber(code) != 0;
    case PeriodSection::TenDayIncome:
      return code.startsWith(QLatin1Char('1'));
    case PeriodSection::TenDayExpenditure:
      // Only the first character is tested, so every code starting with 2 through 9 passes.
      return LeadingNumber(code.left(1)) >= 2;
  }
  return false;
}

QString PeriodReportFill::Query(PeriodSection section, const QString& code) const {
  const bool income =
      section == PeriodSection::MonthlyIncome || section == PeriodSection::TenDayIncome;
  const QString first = income ? context_.publicIncomePrefix : context_.publicExpensePrefix;
  // Ten-day expenditure matches only the public expense account. Every other section matches
  // either the public or the fund account, e.g. income code "101" becomes publicIncomePrefix+"101"
  // or fundIncomePrefix+"101".
  if (section == PeriodSection::TenDayExpenditure)
    return QStringLiteral("select * from 科目对账表 where 科目编码=") +
           text::sqlQuote(first + code);
  const QString second = income ? context_.fundIncomePrefix : context_.fundExpensePrefix;
  return QStringLiteral("select * from 科目对账表 where (科目编码=") +
         text::sqlQuote(first + code) + QStringLiteral(" or 科目编码 =") +
         text::sqlQuote(second + code) + ')';
}

bool PeriodReportFill::FillRow(PeriodSection section, workbook::SheetDocument& sheet, int row,
                               const PeriodColumns& columns, QString* failedQuery) {
  // A code column of -1 (no letter chosen) reads as empty text without touching the sheet.
  const QString code = columns.code < 0 ? QString() : sheet.readCell(columns.code, row);
  const QString next = columns.code < 0 ? QString() : sheet.readCell(columns.code, row + 1);
  if (!PeriodRowIsFilled(section, code, next)) return true;
  const QString sql = Query(section, code);
  // A failed open returns before any cell is written, so the row keeps its old figures.
  if (!records_.open(sql)) {
    if (failedQuery) *failedQuery = sql;
    return false;
  }
  // No record: the line shows 0.
  double cumulative = 0, month = 0;
  // When both prefixed accounts match, only the first record is read.
  if (records_.recordCount() > 0) {
    records_.first();
    cumulative = records_.number(QStringLiteral("本月累计金额"));
    month = records_.number(QStringLiteral("本月金额"));
  }
  records_.close();
  // The cumulative figure goes to its column in every section and the monthly figure only in
  // ten-day sections; a column of -1 is never written.
  if (columns.cumulative >= 0)
    sheet.writeNumber(columns.cumulative, row, ScaleToTenThousand(cumulative));
  if (IsTenDaySection(section) && columns.month >= 0)
    sheet.writeNumber(columns.month, row, ScaleToTenThousand(month));
  return true;
}

namespace {

// Code and name of one line of the default template, written in table order.
struct Line {
  const char* code;
  const char* name;
};

const Line incomeLines[] = {
    {"101", "税收收入"},
    {"10101", "增值税"},
    {"10104", "企业所得税"},
    {"10106", "个人所得税"},
    {"103", "非税收入"},
    {"10302", "专项收入"},
    {"10304", "行政事业性收费收入"},
    {"10305", "罚没收入"},
};
const Line expenditureLines[] = {
    {"201", "一般公共服务支出"},
    {"20101", "人大事务"},
    {"20103", "政府办公厅(室)及相关机构事务"},
    {"205", "教育支出"},
    {"20502", "普通教育"},
    {"208", "社会保障和就业支出"},
    {"20805", "行政事业单位养老支出"},
    {"213", "农林水支出"},
    {"21301", "农业农村"},
};

// One bold, centred style is shared by every heading cell; setCellStyle takes the returned index.
int addHeaderStyle(workbook::Workbook& book) {
  workbook::Style style;
  style.font.bold = true;
  style.horizontal = workbook::HAlign::Centre;
  return book.addStyle(style);
}

}  // namespace

// Anything other than "yb" builds the ten-day layout. The monthly sheet puts income lines in
// columns 0 to 2 and expenditure lines beside them in columns 3 to 5, both starting at row 1 under
// the headings. The ten-day sheet lists income lines and then expenditure lines in columns 0 and
// 1, with the monthly figure in column 2 and the cumulative figure in column 3.
workbook::Workbook BuildPeriodReportTemplate(const QString& which) {
  workbook::Workbook book;
  const bool monthly = which == QStringLiteral("yb");
  workbook::Sheet& sheet = book.addSheet(monthly ? QStringLiteral("月报") : QStringLiteral("旬报"));
  const int header = addHeaderStyle(book);
  auto head = [&](int column, const QString& text) {
    sheet.setText(column, 0, text);
    sheet.setCellStyle(column, 0, header);
  };
  // Codes are text so that a code keeps its digits as the fills read them.
  if (monthly) {
    head(0, "收入科目编码"), head(1, "收入项目"), head(2, "累计(万元)");
    head(3, "支出科目编码"), head(4, "支出项目"), head(5, "累计(万元)");
    int row = 1;
    for (const Line& l : incomeLines) {
      sheet.setText(0, row, QString::fromUtf8(l.code));
      sheet.setText(1, row++, QString::fromUtf8(l.name));
    }
    row = 1;
    for (const Line& l : expenditureLines) {
      sheet.setText(3, row, QString::fromUtf8(l.code));
      sheet.setText(4, row++, QString::fromUtf8(l.name));
    }
    // Wide enough for the bold headings.
    for (int c : {0, 3}) sheet.setColumnWidth(c, 14);
    for (int c : {1, 4}) sheet.setColumnWidth(c, 30);
    for (int c : {2, 5}) sheet.setColumnWidth(c, 12);
  } else {
    head(0, "科目编码"), head(1, "项目"), head(2, "本月(万元)"), head(3, "累计(万元)");
    int row = 1;
    for (const Line& l : incomeLines) {
      sheet.setText(0, row, QString::fromUtf8(l.code));
      sheet.setText(1, row++, QString::fromUtf8(l.name));
    }
    for (const Line& l : expenditureLines) {
      sheet.setText(0, row, QString::fromUtf8(l.code));
      sheet.setText(1, row++, QString::fromUtf8(l.name));
    }
    sheet.setColumnWidth(1, 30);
    for (int c : {2, 3}) sheet.setColumnWidth(c, 12);  // the bold headings whole
  }
  return book;
}

}  // namespace reports
