// Table `公式` of the tool database: which account-code prefixes make up each
// line item of the small-enterprise reports, read by the fills and edited by
// the formula editor.
#pragma once

#include <QString>
#include <QStringList>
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

// Every blank removed, inside the text too, so names match the template's
// cells; the full-width blank of a Chinese input method is a blank too.
QString WithoutBlanks(const QString& text);

// The account-code prefixes of a formula. Pieces are separated by "," or by
// the full-width "，" a Chinese input method types; blanks are dropped and
// an empty piece (a stray or doubled comma) is no prefix.
QStringList FormulaPrefixes(const QString& formula);

// The side a `科目方向` text names, as the table stores it: "借方" or "贷方",
// also for the short "借" and "贷" a bookkeeper types; empty for anything else.
QString FormulaSide(const QString& word);

// Why the rows cannot be saved, empty when they can: each saved row's
// formula may hold only account codes (digits) and separators, and its side
// must be one FormulaSide knows; the income statement, which sums by side,
// needs one on every item with a formula. The text names the row as the
// editor numbers it (the first row given is row 1).
QString CheckReportFormulas(const std::vector<FormulaRow>& rows, ReportType type);

// The report's rows in the order they were saved; empty when the table cannot be read.
std::vector<FormulaRow> LoadReportFormulas(jet::Connection& tool, ReportType type);

// Replaces the report's rows by `rows` (rows with an empty item are skipped;
// blanks are removed from item, formula and side, each formula is stored as
// its prefixes joined by "," and each side as FormulaSide gives it) in one
// transaction. Rows that
// CheckReportFormulas refuses save nothing. On failure the table keeps its
// rows and `error` says why.
bool SaveReportFormulas(jet::Connection& tool, ReportType type, const std::vector<FormulaRow>& rows,
                        QString* error = nullptr);

// "and (F_kmbm like '1001%' or F_kmbm like '1002%')" for "1001,1002"; each
// prefix matched literally. Empty when the formula has no prefix: such an
// item sums nothing, where an empty prefix would match every account.
QString AccountPrefixClause(const QString& formula);

}  // namespace reports
