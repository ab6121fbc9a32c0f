/*
 * Builds the default cash-flow template workbook, maps each marker word to a reconciliation-table
 * column, and fills a sheet row by row. Each row with a code gets one query.
 */
#include "reports/cash_flow_report.h"

#include "jet/connection.h"
#include "reports/column_letters.h"
#include "reports/report_messages.h"
#include "text/sql_text.h"
#include "workbook/sheet_document.h"

namespace reports {

QString CashFlowTemplateFileName() { return QStringLiteral("czkkyb.xls"); }

workbook::Workbook BuildCashFlowTemplate() {
  using namespace workbook;
  Workbook book;
  Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
  Style title;
  title.font.size = 16;
  title.font.bold = true;
  title.horizontal = HAlign::Centre;
  // The title cell (column 0, row 0) is merged across the top row up to column 11.
  // FillCashFlowSheet writes the title text there.
  s.setCellStyle(0, 0, book.addStyle(title));
  s.merge({0, 0, 11, 0});
  s.setRowHeight(0, 24);

  Style head;
  head.font.bold = true;
  head.horizontal = HAlign::Centre;
  head.left = head.right = head.top = head.bottom = {LineStyle::Thin, AutoColour};
  const int headStyle = book.addStyle(head);
  // The code column's heading stays empty: every text there is looked up.
  const std::pair<int, const char*> headings[] = {
      {0, "项目"}, {2, "取数"}, {7, "本期累计数"}, {11, "上年累计数"}};
  for (const auto& [column, text] : headings) {
    s.setText(column, 1, QString::fromUtf8(text));
    s.setCellStyle(column, 1, headStyle);
  }
  s.setText(11, 2, QStringLiteral("单位：万元"));

  // Each line goes into row 3 and below: the name in column 0, the code in column 1 and the marker
  // in column 2.
  const char* lines[][3] = {
      {"一、国库库款期初余额", "1011", "期初"},
      {"二、本期库款流入", "1011", "借方"},
      {"三、本期库款流出", "1011", "贷方"},
      {"四、国库库款期末余额", "1011", "期末"},
  };
  int row = 3;
  for (const auto& line : lines) {
    s.setText(0, row, QString::fromUtf8(line[0]));
    s.setText(1, row, QString::fromUtf8(line[1]));
    s.setText(2, row, QString::fromUtf8(line[2]));
    ++row;
  }
  s.setColumnWidth(0, 28);
  s.setColumnWidth(7, 14);
  s.setColumnWidth(11, 14);
  return book;
}

QString CashFlowMarkerColumn(const QString& marker) {
  if (marker == QStringLiteral("期初")) return QStringLiteral("期初余额");
  // The closing figure is read from the cumulative-month column, not from a balance column.
  if (marker == QStringLiteral("期末")) return QStringLiteral("本月累计金额");
  if (marker == QStringLiteral("借方")) return QStringLiteral("本期借方");
  if (marker == QStringLiteral("贷方")) return QStringLiteral("本期贷方");
  return {};
}

QString FillCashFlowSheet(workbook::SheetDocument& sheet, jet::RecordSet& records, int codeColumn,
                          int monthColumn, const CashFlowFillHooks& hooks) {
  QString period;
  // The count is read again every row, as rows the fill writes may extend it.
  for (int r = 1; r <= sheet.rowCount(); ++r) {
    const QString code = sheet.readCell(codeColumn, r);
    const QString marker = sheet.readCell(codeColumn + 1, r);
    if (!code.isEmpty()) {
      const QString sql =
          QStringLiteral("select * from 科目对账表 where 科目编码=") + text::sqlQuote(code);
      // Only the first matching record is read. If no record matches, or the marker names no
      // column, 0 is written, so every looked-up code row ends with a number.
      if (records.open(sql)) {
        records.first();
        double amount = 0;
        if (!records.atEnd()) {
          // The period is taken from every code that is found, so the last one found wins.
          period = records.text(QStringLiteral("截止月份"));
          const QString column = CashFlowMarkerColumn(marker);
          if (!column.isEmpty()) amount = records.number(column);
        }
        records.close();
        sheet.writeNumber(monthColumn, r, ScaleToTenThousand(amount));
      } else if (hooks.failed) {
        hooks.failed(WithReason(QStringLiteral("查询数据失败:") + sql, records.lastError()));
      }
    }
    // The hook is called for every row, including rows without a code, so progress counts rows
    // visited.
    if (hooks.rowDone) hooks.rowDone();
  }
  // With no code found, the period is empty and the title starts with a space.
  sheet.writeValue(0, 0, period + QStringLiteral(" 财政国库库款情况月报"));
  return period;
}

}  // namespace reports
