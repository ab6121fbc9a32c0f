// The tool database's tables as shipped: the settings row with the four
// account-code prefixes, the reconciliation table, the report formulas and
// two tables the program never touches.
#include "jet/tool_database_schema.h"

#include "jet/jet_writer.h"

namespace jet {

TableData ToolSystemTable(const std::optional<AccountPrefixes>& prefixes) {
  TableData t;
  t.name = "tbl_system";
  t.columns = {
      {"编号", ColumnType::Long},
      {"会计账公共收入科目前缀", ColumnType::Text, 50},
      {"会计账基金收入科目前缀", ColumnType::Text, 50},
      {"会计账公共支出科目前缀", ColumnType::Text, 50},
      {"会计账基金支出科目前缀", ColumnType::Text, 50},
  };
  if (prefixes)
    t.rows.push_back({1, prefixes->publicIncome, prefixes->fundIncome, prefixes->publicExpense,
                      prefixes->fundExpense});
  return t;
}

TableData ReconciliationTable() {
  TableData t;
  t.name = "科目对账表";
  t.columns = {
      {"科目编码", ColumnType::Text, 50},   {"科目名称", ColumnType::Text, 255},
      {"期初余额借方", ColumnType::Double}, {"期初余额贷方", ColumnType::Double},
      {"期初余额", ColumnType::Double},     {"本期借方", ColumnType::Double},
      {"本期贷方", ColumnType::Double},     {"本月借方", ColumnType::Double},
      {"本月贷方", ColumnType::Double},     {"本月金额", ColumnType::Double},
      {"期末余额借方", ColumnType::Double}, {"期末余额贷方", ColumnType::Double},
      {"本月累计金额", ColumnType::Double}, {"截止月份", ColumnType::Text, 50},
  };
  return t;
}

TableData FormulaTable() {
  TableData t;
  t.name = "公式";
  t.columns = {
      {"编号", ColumnType::Long, 255, true}, {"项目名称", ColumnType::Text, 255},
      {"公式", ColumnType::Text, 255},       {"报表名称", ColumnType::Text, 50},
      {"科目方向", ColumnType::Text, 50},
  };
  return t;
}

namespace {
// Present in the shipped file and never read or written by the program.
TableData UnusedTable(const QString& name) {
  TableData t;
  t.name = name;
  t.columns = {{"编号", ColumnType::Long, 255, true}, {"名称", ColumnType::Text, 255}};
  return t;
}
}  // namespace

std::vector<TableData> ToolDatabaseTables(const std::optional<AccountPrefixes>& prefixes) {
  return {ToolSystemTable(prefixes), ReconciliationTable(), FormulaTable(), UnusedTable("tbl_czsr"),
          UnusedTable("tbl_jbsj")};
}

bool WriteToolDatabase(const QString& path, QString* error,
                       const std::optional<AccountPrefixes>& prefixes) {
  return WriteDatabase(path, ToolDatabaseTables(prefixes), error);
}

}  // namespace jet
