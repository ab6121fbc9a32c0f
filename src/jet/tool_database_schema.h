// The tool's own database (Template/data.mdb): its tables as plain data, so
// the build, test fixtures and demo installs all write the same file.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "jet/table_data.h"

namespace jet {

struct AccountPrefixes {
  QString publicIncome = "401";   // 会计账公共收入科目前缀
  QString fundIncome = "405";     // 会计账基金收入科目前缀
  QString publicExpense = "501";  // 会计账公共支出科目前缀
  QString fundExpense = "505";    // 会计账基金支出科目前缀
};

// `tbl_system` with one row holding the prefixes; no prefixes, no row.
TableData ToolSystemTable(const std::optional<AccountPrefixes>& prefixes = AccountPrefixes{});
// `科目对账表`, `公式`, `tbl_czsr`, `tbl_jbsj`, empty: fixtures append rows.
TableData ReconciliationTable();
TableData FormulaTable();
std::vector<TableData> ToolDatabaseTables(
    const std::optional<AccountPrefixes>& prefixes = AccountPrefixes{});

// Writes the tool database as shipped (see WriteDatabase for how).
bool WriteToolDatabase(const QString& path, QString* error = nullptr,
                       const std::optional<AccountPrefixes>& prefixes = AccountPrefixes{});

}  // namespace jet
