// The older edition's voucher search: the lines of one year database dated
// within a range whose summary contains a keyword or whose account code begins
// with it, each with its account's name and voucher number, and a totals row.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace jet {
class ExternalDatabase;
}
namespace grid {
class GridModel;
}

namespace palvex {

struct VoucherSearchRequest {
  QString category;  // "摘要" or "科目号"
  QString keyword;   // as typed: blanks alone still count as a keyword
  QDate start;       // both ends included
  QDate end;
};

struct VoucherSearchOutcome {
  enum class Status { NoCategory, QueryFailed, Listed };
  Status status = Status::NoCategory;
  int lineCount = 0;
  bool namesFailed = false;  // the chart could not be read; names left blank
};

class PalvexVoucherSearch {
 public:
  // Lines are read through the first object, account names through the second.
  PalvexVoucherSearch(jet::ExternalDatabase& lines, jet::ExternalDatabase& names)
      : lines_(lines), names_(names) {}

  // The statement for a request; nothing for a category other than the two.
  static std::optional<QString> VoucherStatement(const VoucherSearchRequest& request);

  // Replaces the grid with the lines found and, unless the category is
  // missing, the totals row. lineListed is called after every line with the
  // number listed so far.
  VoucherSearchOutcome RunPalvexVoucherQuery(const VoucherSearchRequest& request,
                                             grid::GridModel& grid,
                                             const std::function<void(int)>& lineListed = {});

 private:
  jet::ExternalDatabase& lines_;
  jet::ExternalDatabase& names_;
};

}  // namespace palvex
