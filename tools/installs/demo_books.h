// Generated books of a fiscal budget unit: a chart, opening balances carried
// from year to year, balanced vouchers with year-end closing, appropriations,
// payees and a work log. The same books fill either edition, so the demo
// installs and the benchmark agree with each other. Deterministic per seed.
#pragma once

#include <QString>
#include <map>
#include <vector>

#include "installs/durnak_install.h"
#include "installs/palvex_install.h"
#include "installs/standard_chart.h"
#include "installs/voucher.h"

namespace fixtures {

struct BookOptions {
  unsigned seed = 20130101;
  int firstYear = 2010;
  int years = 4;
  int vouchersPerMonth = 100;  // before the year-end closing
  int linesPerYear = 0;        // when set, months fill up to this many lines in all
  int accounts = 0;            // when set, the chart grows to at least this many
  double scale = 1.0;          // size of the opening balances and amounts
};

struct BookYear {
  int year = 0;
  std::map<QString, double> openings;  // leaf accounts, debit positive
  std::vector<Voucher> vouchers;       // category holds the word: 收, 付 or 转
  std::vector<Appropriation> appropriations;
  std::vector<WorkLogEntry> workLog;
};

struct Books {
  std::vector<ChartAccount> chart;  // in code order
  std::vector<Payee> payees;
  std::vector<BookYear> years;
};

Books GenerateBooks(const BookOptions& options);

void FillPalvexYear(PalvexInstall::Year& year, const Books& books, const BookYear& bookYear);
void FillDurnakYear(DurnakInstall::Year& year, const Books& books, const BookYear& bookYear);

// The demo installs: two account sets, four years each.
bool WriteDemoPalvex(const QString& root, QString* error = nullptr);
bool WriteDemoDurnak(const QString& root, QString* error = nullptr);

}  // namespace fixtures
