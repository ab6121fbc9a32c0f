#include "durnak/durnak_account_summary.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "durnak/durnak_queries.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/letter_case.h"
#include "text/exact_sum.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace durnak {

namespace {

enum Column {
  Code,
  Name,
  Direction,
  Opening,
  DebitToDate,
  CreditToDate,
  MonthDebit,
  MonthCredit,
  Closing,
  ColumnCount
};

// Blank when the amount counts as zero; the sign stays.
QString SummaryAmountText(double amount) {
  return text::IsZeroAmount(amount) ? QString() : text::GroupedAmountText(amount);
}

// Codes are matched as the engine's like does: without regard to case.
QString CodeKey(const QString& code) { return jet::FoldedText(code); }

struct CodeSums {
  QString key;
  double openingDebit = 0, openingCredit = 0;
  double debitToDate = 0, creditToDate = 0;
  double monthDebit = 0, monthCredit = 0;

  CodeSums& operator+=(const CodeSums& o) {
    openingDebit += o.openingDebit;
    openingCredit += o.openingCredit;
    debitToDate += o.debitToDate;
    creditToDate += o.creditToDate;
    monthDebit += o.monthDebit;
    monthCredit += o.monthCredit;
    return *this;
  }
};

// The sums of every account code that has lines, sorted by code, so that an
// account and its sub-accounts (the codes it prefixes) are one run. Plain
// reads of the year's lines, grouped here, replace three sums per account
// (minutes on a large chart) and the three grouped reads after them, whose
// sorting cost several times the reads. Each code's sums are exact, as the
// engine's sum() of its rows would be.
std::vector<CodeSums> ReadCodeSums(jet::Connection& connection, int endMonth) {
  // The periods up to endMonth; none at all reads every period.
  std::vector<QString> periods;
  for (int m = 1; m <= endMonth; ++m) periods.push_back(text::MonthCode(m));
  const QString endPeriod = text::MonthCode(endMonth);

  struct Exact {
    text::ExactSum openingDebit, openingCredit, debitToDate, creditToDate, monthDebit,
        monthCredit;
  };
  QHash<QString, int> byCode;  // the code as stored: most rows find it here
  QHash<QString, int> byKey;
  std::vector<QString> keys;
  std::vector<Exact> exact;
  auto sumsOf = [&](const QString& code) -> Exact& {
    auto found = byCode.constFind(code);
    if (found == byCode.cend()) {
      const QString key = CodeKey(code);
      auto k = byKey.constFind(key);
      if (k == byKey.cend()) {
        k = byKey.insert(key, int(keys.size()));
        keys.push_back(key);
        exact.emplace_back();
      }
      found = byCode.insert(code, *k);
    }
    return exact[size_t(*found)];
  };

  enum { CodeField, Debit, Credit, Period };
  const QString codeField = QStringLiteral("F_kmbm");
  jet::RecordSet records(connection);
  // The opening lines are few: their own condition finds them.
  if (records.open(QStringLiteral("select F_kmbm,F_jfje,F_dfje from T_ZW_Pz "
                                  "where (F_hao=0 or F_Zy='期初数')"))) {
    for (records.first(); !records.atEnd(); records.next()) {
      if (records.isNull(codeField)) continue;
      Exact& e = sumsOf(records.text(CodeField));
      e.openingDebit.add(records.number(Debit));
      e.openingCredit.add(records.number(Credit));
    }
  }
  // The posted lines (F_hao>=1) are most of the year: plain reads of them,
  // unsorted and without an index, whose periods are sorted out here. Each
  // half of the year is read on its own, the second only when the end month
  // lies in it, so that no statement holds the whole year.
  QStringList reads;
  const QString posted =
      QStringLiteral("select F_kmbm,F_jfje,F_dfje,F_qj from T_ZW_Pz where F_hao>=1");
  if (periods.empty()) {
    reads << posted;  // every period, even none
  } else {
    reads << posted + QStringLiteral(" and F_qj<='06'");
    if (endPeriod > QStringLiteral("06")) reads << posted + QStringLiteral(" and F_qj>'06'");
  }
  for (const QString& read : reads) {
    if (!records.open(read)) continue;
    for (records.first(); !records.atEnd(); records.next()) {
      const QString period = records.text(Period);
      const bool toDate =
          periods.empty() || std::find(periods.begin(), periods.end(), period) != periods.end();
      const bool inMonth = period == endPeriod;
      if ((!toDate && !inMonth) || records.isNull(codeField)) continue;
      Exact& e = sumsOf(records.text(CodeField));
      const double debit = records.number(Debit), credit = records.number(Credit);
      if (toDate) e.debitToDate.add(debit), e.creditToDate.add(credit);
      if (inMonth) e.monthDebit.add(debit), e.monthCredit.add(credit);
    }
    records.close();
  }
  std::vector<CodeSums> sorted(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const Exact& e = exact[i];
    CodeSums& s = sorted[i];
    s.key = keys[i];
    s.openingDebit = e.openingDebit.value();
    s.openingCredit = e.openingCredit.value();
    s.debitToDate = e.debitToDate.value();
    s.creditToDate = e.creditToDate.value();
    s.monthDebit = e.monthDebit.value();
    s.monthCredit = e.monthCredit.value();
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const CodeSums& a, const CodeSums& b) { return a.key < b.key; });
  return sorted;
}

// The account and all its sub-accounts.
CodeSums SumsUnder(const std::vector<CodeSums>& sorted, const QString& code) {
  const QString prefix = CodeKey(code);
  CodeSums total;
  auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                             [](const CodeSums& s, const QString& p) { return s.key < p; });
  for (; it != sorted.end() && it->key.startsWith(prefix); ++it) total += *it;
  return total;
}

// F_Fx of each class code; the first row of a code counts, as a lookup's
// first record would.
QHash<QString, qint64> ReadClassDirections(jet::Connection& connection) {
  QHash<QString, qint64> directions;
  jet::RecordSet records(connection);
  if (!records.open(QStringLiteral("select F_bm,F_Fx from T_Pub_ZwKmType"))) return directions;
  for (records.first(); !records.atEnd(); records.next()) {
    const QString key = CodeKey(records.text(0));
    if (!directions.contains(key)) directions.insert(key, records.integer(1));
  }
  return directions;
}

// "1234.5": an amount cell as the plain number the table stores.
QString PlainNumberText(const QString& cell) {
  QString number = QString::number(text::ParseAmountText(cell), 'f', 2);
  if (number.contains(QLatin1Char('.'))) {
    while (number.endsWith(QLatin1Char('0'))) number.chop(1);
    if (number.endsWith(QLatin1Char('.'))) number.chop(1);
  }
  return number == QLatin1String("-0") ? QStringLiteral("0") : number;
}

}  // namespace

void DurnakAccountSummary::SetUpDurnakSummaryGrid(grid::GridModel& grid) {
  grid.clear();
  grid.setRowCount(1);
  grid.setColumnCount(ColumnCount);
  grid.setFixedRows(1);
  const struct {
    const char* text;
    int width;
  } headers[] = {{"科目编码", 90},        {"科目名称", 200},         {"方向", 40},
                 {"期初余额", 110},       {"本月止借方发生额", 110}, {"本月止贷方发生额", 110},
                 {"当月借方发生额", 110}, {"当月贷方发生额", 110},   {"期末余额", 110}};
  for (int c = 0; c < ColumnCount; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(headers[c].text));
    grid.setColumnWidth(c, headers[c].width);
  }
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
}

void DurnakAccountSummary::LoadDurnakAccountSummary(int endMonth, grid::GridModel& grid,
                                                    const Progress& progress) {
  SetUpDurnakSummaryGrid(grid);
  jet::RecordSet records(connection_);
  if (records.open(QStringLiteral("select F_bm,F_mc from T_Pub_ZwKm order by F_bm"))) {
    const int count = records.recordCount();
    if (progress) progress(0, count);
    records.first();
    grid.setRowCount(count + 1);
    for (int i = 1; i <= count; ++i) {
      grid.setCellText(i, Code, records.text(QStringLiteral("F_bm")));
      grid.setCellText(i, Name, records.text(QStringLiteral("F_mc")));
      records.next();
      if (progress) progress(i, count);
    }
    records.close();
  }
  ComputeAccountBalances(endMonth, grid, progress);
  grid.alignBlock(0, 0, 0, ColumnCount - 1, grid::AlignCentre);
  if (grid.rowCount() > 1)
    grid.alignBlock(1, Opening, grid.rowCount() - 1, Closing, grid::AlignRight);
}

void DurnakAccountSummary::ComputeAccountBalances(int endMonth, grid::GridModel& grid,
                                                  const Progress& progress) {
  const int rows = grid.rowCount();
  if (progress) progress(0, rows);
  if (rows <= 1) return;
  const QHash<QString, qint64> classes = ReadClassDirections(connection_);
  const std::vector<CodeSums> sums = ReadCodeSums(connection_, endMonth);

  DirectionWordRun words;
  for (int r = 1; r < rows; ++r) {
    const QString code = grid.cellText(r, Code);
    if (code.isEmpty()) continue;
    const auto found = classes.constFind(CodeKey(code.left(1)));
    const QString word =
        words.next(found == classes.cend() ? std::nullopt : std::optional<qint64>(*found));
    grid.setCellText(r, Direction, word);

    const CodeSums s = SumsUnder(sums, code);
    const double opening = s.openingDebit - s.openingCredit;
    const bool debitSide = word == QStringLiteral("借");
    const bool known = debitSide || word == QStringLiteral("贷");
    const double sign = debitSide ? 1 : -1;
    grid.setCellText(r, Opening, known ? SummaryAmountText(sign * opening) : QString());
    grid.setCellText(r, DebitToDate, SummaryAmountText(s.debitToDate));
    grid.setCellText(r, CreditToDate, SummaryAmountText(s.creditToDate));
    grid.setCellText(r, MonthDebit, SummaryAmountText(s.monthDebit));
    grid.setCellText(r, MonthCredit, SummaryAmountText(s.monthCredit));
    const double closing = sign * (opening + s.debitToDate - s.creditToDate);
    grid.setCellText(r, Closing, known ? SummaryAmountText(closing) : QString());
    if (progress) progress(r, rows);
  }
}

QString ReportPeriodText(const QString& year, const QString& month) {
  return year + QStringLiteral("年") + month + QStringLiteral("月份");
}

ReportTableSave SaveSummaryToReportTable(jet::Connection& toolDatabase, const grid::GridModel& grid,
                                         const QString& period) {
  ReportTableSave outcome;
  if (!toolDatabase.beginTransaction()) {
    outcome.error = toolDatabase.lastError();
    return outcome;
  }
  jet::RecordSet records(toolDatabase);
  // The package's tool ends quietly here too; nothing has changed.
  if (!records.open(QStringLiteral("delete * from 科目对账表"))) {
    toolDatabase.rollbackTransaction();
    return outcome;
  }
  for (int r = 1; r < grid.rowCount(); ++r) {
    const QString word = grid.cellText(r, Direction);
    const double monthDebit = text::ParseAmountText(grid.cellText(r, MonthDebit));
    const double monthCredit = text::ParseAmountText(grid.cellText(r, MonthCredit));
    double monthNet = 0;
    if (word == QStringLiteral("借")) monthNet = monthDebit - monthCredit;
    if (word == QStringLiteral("贷")) monthNet = monthCredit - monthDebit;
    const QStringList values = {
        grid.cellText(r, Code),
        grid.cellText(r, Name),
        PlainNumberText(grid.cellText(r, Opening)),
        PlainNumberText(grid.cellText(r, DebitToDate)),
        PlainNumberText(grid.cellText(r, CreditToDate)),
        PlainNumberText(QString::number(monthNet, 'f', 2)),
        PlainNumberText(grid.cellText(r, Closing)),
        period,
    };
    QStringList quoted;
    for (const QString& value : values) quoted << text::sqlQuote(value);
    const QString insert = QStringLiteral(
                               "INSERT INTO 科目对账表 (科目编码,科目名称,期初余额,本期借方,"
                               "本期贷方,本月金额,本月累计金额,截止月份) values (") +
                           quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    if (!records.open(insert)) {
      outcome.error = insert;
      records.close();
      toolDatabase.rollbackTransaction();
      return outcome;
    }
  }
  records.close();
  // A failed commit rolls back: the file and the table keep their old rows.
  if (!toolDatabase.commitTransaction()) {
    outcome.error = toolDatabase.lastError();
    return outcome;
  }
  outcome.saved = true;
  return outcome;
}

}  // namespace durnak
