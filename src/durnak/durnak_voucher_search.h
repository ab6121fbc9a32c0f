// The newer edition's voucher search: the lines of one year database whose
// period lies in a range of months and whose summary contains a keyword or
// whose account code begins with it, each with its account's name and voucher
// number, then two empty rows and the totals row.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace durnak {

struct DurnakVoucherSearchRequest {
  QString category;  // "摘要" or "科目号"
  QString keyword;   // as typed: blanks alone still count as a keyword
  int startMonth = 1;
  int endMonth = 12;  // both ends included; before the start lists nothing
};

struct DurnakVoucherSearchOutcome {
  bool listed = false;  // false: no category of the two, nothing searched
  int lineCount = 0;
};

class DurnakVoucherSearch {
 public:
  explicit DurnakVoucherSearch(jet::Connection& yearDatabase) : connection_(yearDatabase) {}

  // The statement for a request; nothing for a category other than the two
  // or an empty range of months.
  static std::optional<QString> VoucherStatement(const DurnakVoucherSearchRequest& request);

  // Replaces the grid with the lines found; progress gets the rows done and
  // the rows in all.
  DurnakVoucherSearchOutcome RunDurnakVoucherQuery(
      const DurnakVoucherSearchRequest& request, grid::GridModel& grid,
      const std::function<void(int position, int maximum)>& progress = {});

 private:
  jet::Connection& connection_;
};

}  // namespace durnak
