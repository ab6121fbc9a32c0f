// Table `公式` of the tool database: which account-code prefixes make up each
// line item of the small-enterprise reports, read by the fills and edited by
// the formula editor.
#pragma once

#include <QString>
#include <vector>

namespace jet {
class Connection;
}

namespace reports {

// The report types in the order of the report window's type box.
enum class ReportType { BalanceSheet = 0, IncomeStatement = 1, CashFlow = 2 };
QString ReportTypeName(ReportType type);  // "资产负债表", "利润表", "现金流量表"

struct FormulaRow {
  QString item;     // 项目名称
  QString formula;  // 公式: comma-separated prefixes
  QString report;   // 报表名称
  QString side;     // 科目方向: "借方" or "贷方"
};

// Every blank removed, inside the text too, so names match the template's cells.
QString WithoutBlanks(const QString& text);

// The report's rows in the order they were saved; empty when the table cannot be read.
std::vector<FormulaRow> LoadReportFormulas(jet::Connection& tool, ReportType type);

// Replaces the report's rows by `rows` (rows with an empty item are skipped;
// blanks are removed from item, formula and side) in one transaction. On
// failure the table keeps its rows and `error` says why.
bool SaveReportFormulas(jet::Connection& tool, ReportType type, const std::vector<FormulaRow>& rows,
                        QString* error = nullptr);

// "and (F_kmbm like '1001%' or F_kmbm like '1002%')" for "1001,1002"; each
// prefix matched literally.
QString AccountPrefixClause(const QString& formula);

}  // namespace reports
