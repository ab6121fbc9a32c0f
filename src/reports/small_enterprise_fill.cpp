#include "reports/small_enterprise_fill.h"

#include "jet/connection.h"
#include "reports/report_formulas.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"
#include "workbook/sheet_document.h"

namespace reports {
namespace {

constexpr int kFirstItemRow = 6;

QString HeaderUnitText(const QString& setName) {
  return QStringLiteral("编制单位（公章）：") + setName;
}

// A failed statement (no year open, a bad formula) counts as 0.
double SumOf(jet::Connection& db, const QString& sql, const QString& field) {
  jet::RecordSet set(db);
  if (!set.open(sql)) return 0;
  set.first();
  const double value = set.number(field);
  set.close();
  return value;
}

// Debit minus credit of the statement's two sums. Each sum is read on its own:
// a side whose amounts are all NULL sums to NULL, and NULL counts as 0.
double NetOf(jet::Connection& db, const QString& sql) {
  jet::RecordSet set(db);
  if (!set.open(sql)) return 0;
  set.first();
  const double value = set.number(0) - set.number(1);
  set.close();
  return value;
}

// The amount as the report shows it: cut to cents.
double Cents(double amount) { return text::ParseAmountText(text::AmountText(amount)); }

// The first matching row's columns, "" when there is none.
QString FirstText(jet::Connection& tool, const QString& sql, const QString& field,
                  QString* second = nullptr, const QString& secondField = {}) {
  jet::RecordSet set(tool);
  if (second) second->clear();
  if (!set.open(sql) || set.recordCount() == 0) return {};
  set.first();
  if (second) *second = set.text(secondField);
  return set.text(field);
}

void WriteIfNotZero(workbook::SheetDocument& sheet, int column, int row, double amount) {
  if (!text::IsZeroAmount(amount)) sheet.writeNumber(column, row, amount);
}

}  // namespace

QString EndDateClause(const QDate& endDate) {
  return " and (F_Date <=#" + text::ShortDateText(endDate) + "# or F_Date is null)";
}

QString PlainDateText(const QDate& endDate) {
  return QStringLiteral("%1-%2-%3").arg(endDate.year()).arg(endDate.month()).arg(endDate.day());
}

bool HoldsAnalysedCode(const QString& clause) {
  for (const char* code : {"1122", "1123", "2202", "2203"})
    if (clause.contains(QLatin1String(code))) return true;
  return false;
}

void FillSmallEnterpriseBalanceSheet(const SmallEnterpriseFill& fill) {
  workbook::SheetDocument& sheet = fill.sheet;
  const QString endClause = EndDateClause(fill.endDate);
  sheet.writeValue(1, 3, HeaderUnitText(fill.setName));
  sheet.writeValue(5, 3, PlainDateText(fill.endDate));
  const int lastRow = sheet.rowCount() + 6;

  // Assets are debit minus credit; liabilities and equity credit minus debit.
  struct Side {
    int itemColumn, closingColumn, openingColumn;
    double sign;  // of debit minus credit
    bool depreciationRule;
  };
  const Side sides[] = {{1, 3, 4, 1, true}, {5, 7, 8, -1, false}};
  for (const Side& side : sides) {
    for (int row = kFirstItemRow; row <= lastRow; ++row) {
      const QString item = WithoutBlanks(sheet.readCell(side.itemColumn, row));
      // A blank row is no item: it must not take a formula saved without a name.
      if (item.isEmpty()) continue;
      const QString formula = FirstText(
          fill.tool, "select 公式 from 公式 where 项目名称=" + text::sqlQuote(item), "公式");
      const QString clause = AccountPrefixClause(formula);
      if (clause.isEmpty()) continue;
      const QString sums = QStringLiteral("select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where ");
      const double opening = side.sign * NetOf(fill.year, sums + "F_hao=0 " + clause + endClause);
      const double closing =
          Cents(side.sign * NetOf(fill.year, sums + "F_hao>=0 " + clause + endClause));
      // Accumulated depreciation is a credit balance shown positive among the assets.
      if (side.depreciationRule && item.contains(QStringLiteral("累计折旧"))) {
        WriteIfNotZero(sheet, side.openingColumn, row, -opening);
        WriteIfNotZero(sheet, side.closingColumn, row, -closing);
      } else if (!HoldsAnalysedCode(clause)) {
        WriteIfNotZero(sheet, side.openingColumn, row, opening);
        WriteIfNotZero(sheet, side.closingColumn, row, closing);
      }
    }
  }
}

void FillSmallEnterpriseIncomeStatement(const SmallEnterpriseFill& fill) {
  workbook::SheetDocument& sheet = fill.sheet;
  const QDate end = fill.endDate;
  const QString endText = text::ShortDateText(end);
  const QString monthClause = QStringLiteral(" and F_Date >=#%1-%2-1# and F_Date <=#%3#")
                                  .arg(end.year())
                                  .arg(end.month())
                                  .arg(endText);
  const QString yearClause = " and F_Date <=#" + endText + "#";
  sheet.writeValue(1, 2, HeaderUnitText(fill.setName));
  sheet.writeValue(2, 1, PlainDateText(end));
  const int lastRow = sheet.rowCount() + 6;
  for (int row = kFirstItemRow; row <= lastRow; ++row) {
    const QString item = WithoutBlanks(sheet.readCell(1, row));
    if (item.isEmpty()) continue;
    QString sideWord;
    const QString formula = FirstText(
        fill.tool,
        "select 公式,科目方向 from 公式 where 项目名称 like '%" + text::likeLiteral(item) + "%'",
        "公式", &sideWord, "科目方向");
    const QString clause = AccountPrefixClause(formula);
    if (clause.isEmpty()) continue;
    // An item without a known side is left empty rather than summed on the
    // side of whatever item came before it.
    const QString side = FormulaSide(sideWord);
    if (side.isEmpty()) continue;
    const QString field =
        side == QStringLiteral("借方") ? QStringLiteral("F_jfje") : QStringLiteral("F_dfje");
    const QString base = "select sum(" + field + ") as 金额 from T_ZW_Pz where F_hao>=0 " + clause;
    WriteIfNotZero(sheet, 4, row, SumOf(fill.year, base + monthClause, "金额"));
    WriteIfNotZero(sheet, 3, row, Cents(SumOf(fill.year, base + yearClause, "金额")));
  }
}

void PlaceReceivablesPayables(workbook::SheetDocument& sheet, const ReceivablesPayables& r) {
  struct Place {
    const double* amounts;
    int openingColumn, closingColumn, row;
    double sign;
  };
  const Place places[] = {{r.receivables, 4, 3, 9, 1},
                          {r.advancesReceived, 8, 7, 9, -1},
                          {r.payables, 8, 7, 8, 1},
                          {r.advancesPaid, 4, 3, 10, -1}};
  for (const Place& p : places) {
    WriteIfNotZero(sheet, p.openingColumn, p.row, p.sign * Cents(p.amounts[0]));
    WriteIfNotZero(sheet, p.closingColumn, p.row, p.sign * Cents(p.amounts[1]));
  }
}

}  // namespace reports
