#include "reports/report_formulas.h"

#include <QRegularExpression>

#include "jet/connection.h"
#include "text/sql_text.h"

namespace reports {

QString ReportTypeName(ReportType type) {
  switch (type) {
    case ReportType::BalanceSheet:
      return QStringLiteral("资产负债表");
    case ReportType::IncomeStatement:
      return QStringLiteral("利润表");
    case ReportType::CashFlow:
      return QStringLiteral("现金流量表");
  }
  return {};
}

QString WithoutBlanks(const QString& text) {
  QString out = text;
  out.remove(QLatin1Char(' '));
  return out;
}

std::vector<FormulaRow> LoadReportFormulas(jet::Connection& tool, ReportType type) {
  std::vector<FormulaRow> rows;
  jet::RecordSet set(tool);
  // The cash-flow type reads its own rows too, so that saving it replaces
  // them instead of adding another copy.
  if (!set.open("select * from 公式 where 报表名称=" + text::sqlQuote(ReportTypeName(type)) +
                " order by 编号"))
    return rows;
  for (set.first(); !set.atEnd(); set.next())
    rows.push_back(
        {set.text("项目名称"), set.text("公式"), set.text("报表名称"), set.text("科目方向")});
  return rows;
}

bool SaveReportFormulas(jet::Connection& tool, ReportType type, const std::vector<FormulaRow>& rows,
                        QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!tool.isOpen()) return fail(QStringLiteral("数据库没有打开"));
  if (!tool.beginTransaction()) return fail(tool.lastError());
  const QString report = ReportTypeName(type);
  jet::RecordSet set(tool);
  auto run = [&](const QString& sql) {
    if (set.open(sql)) return true;
    const QString why = set.lastError();
    tool.rollbackTransaction();
    fail(why);
    return false;
  };
  if (!run("delete * from 公式 where 报表名称=" + text::sqlQuote(report))) return false;
  for (const FormulaRow& row : rows) {
    if (row.item.isEmpty()) continue;
    if (!run("INSERT INTO 公式(项目名称,公式,报表名称,科目方向) values (" +
             text::sqlQuote(WithoutBlanks(row.item)) + "," +
             text::sqlQuote(WithoutBlanks(row.formula)) + "," + text::sqlQuote(report) + "," +
             text::sqlQuote(WithoutBlanks(row.side)) + ")"))
      return false;
  }
  if (!tool.commitTransaction()) {
    const QString why = tool.lastError();
    tool.rollbackTransaction();
    return fail(why);
  }
  return true;
}

QString AccountPrefixClause(const QString& formula) {
  const QStringList prefixes = formula.split(QLatin1Char(','));
  QString clause;
  for (int i = 0; i < prefixes.size(); ++i) {
    clause +=
        (i == 0 ? QStringLiteral("and (F_kmbm like '") : QStringLiteral(" or F_kmbm like '")) +
        text::likeLiteral(prefixes[i]) + "%'";
  }
  return clause + ")";
}

}  // namespace reports
