// A voucher as fixtures and the demo books state it, before either edition's
// tables give it their own shape.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace fixtures {

struct Line {
  QString account;
  double debit = 0;
  double credit = 0;
  QString summary;  // empty: the voucher's summary
};

struct Voucher {
  QDate date;
  QString summary;
  std::vector<Line> lines;
  // Older edition: the category code (`F_LBH`); newer edition: the voucher
  // word (`F_zimc`). Empty: the edition's default.
  QString category;
  // Number inside its month; unset: the next one of that month.
  std::optional<int> number;
  // Older edition only: the voucher identifier; empty: year, month and the
  // four-digit number ("2013030012").
  QString id;
};

}  // namespace fixtures
