/*
 * Checks, loads and saves the item formulas of each report in the 公式 table, and turns a formula
 * into an SQL filter on account codes. A formula is a list of account-code prefixes separated by
 * ASCII or full-width commas, with blanks ignored. A side is 借方 or 贷方, with 借 and 贷 also accepted.
 * SaveReportFormulas validates with CheckReportFormulas first, then replaces all of the report's
 * rows in one transaction, storing formula and side in normalised form.
 */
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
  // U+3000 is the full-width space, removed just like the ASCII one.
  out.remove(QChar(0x3000));
  return out;
}

QStringList FormulaPrefixes(const QString& formula) {
  QString text = WithoutBlanks(formula);
  text.replace(QChar(0xFF0C), QLatin1Char(','));
  // Empty parts are dropped, so "1001,,1002," and "1001，1002" both give 1001 and 1002.
  return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString FormulaSide(const QString& word) {
  const QString side = WithoutBlanks(word);
  if (side == QStringLiteral("借") || side == QStringLiteral("借方")) return QStringLiteral("借方");
  if (side == QStringLiteral("贷") || side == QStringLiteral("贷方")) return QStringLiteral("贷方");
  return {};
}

// Returns the first problem found, numbering rows from 1, or an empty string when every row
// passes. A side is required only on income-statement rows that have prefixes; elsewhere a blank
// side passes but an unknown one does not.
QString CheckReportFormulas(const std::vector<FormulaRow>& rows, ReportType type) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const FormulaRow& row = rows[i];
    if (row.item.isEmpty()) continue;  // not saved
    // A side the fill does not know would leave the item empty after a
    // save that said it succeeded.
    const QString side = WithoutBlanks(row.side);
    const bool sideNeeded =
        type == ReportType::IncomeStatement && !FormulaPrefixes(row.formula).isEmpty();
    if (FormulaSide(side).isEmpty() && (!side.isEmpty() || sideNeeded))
      return QStringLiteral(
                 "第%1行“%2”的科目方向“%3”不是借方或贷方。\n"
                 "科目方向只能填借方或贷方（也可填借或贷）。设置未保存。")
          .arg(i + 1)
          .arg(WithoutBlanks(row.item), side);
    for (const QString& prefix : FormulaPrefixes(row.formula)) {
      // A prefix may hold only ASCII digits.
      for (QChar c : prefix) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
        return QStringLiteral(
                   "第%1行“%2”的取数科目“%3”中有“%4”，不是科目编码。\n"
                   "取数科目只能填科目编码，多个编码用逗号分隔。设置未保存。")
            .arg(i + 1)
            .arg(WithoutBlanks(row.item), row.formula, QString(c));
      }
    }
  }
  return {};
}

std::vector<FormulaRow> LoadReportFormulas(jet::Connection& tool, ReportType type) {
  std::vector<FormulaRow> rows;
  jet::RecordSet set(tool);
  // The cash-flow type reads its own rows too, so that saving it replaces
  // them instead of adding another copy.
  if (!set.open("select * from 公式 where 报表名称=" + text::sqlQuote(ReportTypeName(type)) +
                " order by 编号"))
    return rows;
  // A statement that fails to open yields no rows at all.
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
  // Validation runs before the database is touched, so a rejected set leaves the stored rows as
  // they were.
  if (const QString problem = CheckReportFormulas(rows, type); !problem.isEmpty())
    return fail(problem);
  if (!tool.isOpen()) return fail(QStringLiteral("数据库没有打开"));
  if (!tool.beginTransaction()) return fail(tool.lastError());
  const QString report = ReportTypeName(type);
  jet::RecordSet set(tool);
  // Every statement goes through run, which rolls the transaction back and records the error when
  // a statement fails.
  auto run = [&](const QString& sql) {
    if (set.open(sql)) return true;
    const QString why = set.lastError();
    tool.rollbackTransaction();
    fail(why);
    return false;
  };
  // Deleting first makes the save replace the report's rows rather than add to them.
  if (!run("delete * from 公式 where 报表名称=" + text::sqlQuote(report))) return false;
  for (const FormulaRow& row : rows) {
    // Rows without an item are skipped here, as CheckReportFormulas skips them.
    if (row.item.isEmpty()) continue;
    if (!run("INSERT INTO 公式(项目名称,公式,报表名称,科目方向) values (" +
             text::sqlQuote(WithoutBlanks(row.item)) + "," +
             text::sqlQuote(FormulaPrefixes(row.formula).join(QLatin1Char(','))) + "," +
             text::sqlQuote(report) + "," + text::sqlQuote(FormulaSide(row.side)) + ")"))
      return false;
  }
  if (!tool.commitTransaction()) {
    const QString why = tool.lastError();
    tool.rollbackTransaction();
    return fail(why);
  }
  return true;
}

// Builds "and (F_kmbm like 'p1%' or F_kmbm like 'p2%' ...)", with each prefix passed through
// text::likeLiteral. For "1001,1002" it gives and (F_kmbm like '1001%' or F_kmbm like '1002%'). An
// empty formula gives an empty clause, so no filter is added.
QString AccountPrefixClause(const QString& formula) {
  const QStringList prefixes = FormulaPrefixes(formula);
  if (prefixes.isEmpty()) return {};
  QString clause;
  for (int i = 0; i < prefixes.size(); ++i) {
    clause +=
        (i == 0 ? QStringLiteral("and (F_kmbm like '") : QStringLiteral(" or F_kmbm like '")) +
        text::likeLiteral(prefixes[i]) + "%'";
  }
  return clause + ")";
}

}  // namespace reports
