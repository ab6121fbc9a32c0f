// A budget-unit chart of accounts that fixtures and the demo books share, and
// the rules both editions use to place an account in it.
#pragma once

#include <QString>
#include <vector>

namespace fixtures {

struct ChartAccount {
  QString code;
  QString name;
};

// About forty accounts: classes 1 to 5 with sub-accounts, including the
// paying banks under 101 and the income and expenditure accounts under the
// report prefixes 401, 405, 501 and 505.
const std::vector<ChartAccount>& StandardChart();

// "借" for classes 1 and 5, "贷" for 2, 3 and 4, as the package sets them.
QString NormalDirectionOf(const QString& code);

// Level of each code inside `codes`: 1 for a code no other code prefixes, one
// more than its nearest prefixing code otherwise. Same order as `codes`.
std::vector<int> AccountLevels(const std::vector<QString>& codes);

// Index of the nearest other code in `codes` that prefixes each code, or -1.
std::vector<int> ParentIndexes(const std::vector<QString>& codes);

}  // namespace fixtures
