// The standard chart: a fiscal budget unit's accounts with the report codes
// under the income and expenditure prefixes.
#include "installs/standard_chart.h"

#include <QHash>

namespace fixtures {

// Built once on first call as a function-local static, so every caller gets a reference to the
// same vector. Each parent is listed before its sub-accounts.
const std::vector<ChartAccount>& StandardChart() {
  static const std::vector<ChartAccount> chart = {
      {"101", "国库存款"},
      {"10101", "工商银行国库存款户"},
      {"10102", "农业银行基金存款户"},
      {"10103", "建设银行零余额户"},
      {"102", "其他财政存款"},
      {"10201", "社保基金专户"},
      {"111", "暂付款"},
      {"11101", "行政事业单位"},
      {"11102", "其他暂付款"},
      {"112", "与下级往来"},
      {"121", "预拨经费"},
      {"211", "暂存款"},
      {"21101", "行政事业单位"},
      {"21102", "其他暂存款"},
      {"212", "与上级往来"},
      {"222", "借入款"},
      {"301", "预算结余"},
      {"305", "基金预算结余"},
      {"307", "预算周转金"},
      {"401", "一般预算收入"},
      {"401101", "税收收入"},
      {"40110101", "增值税"},
      {"40110104", "企业所得税"},
      {"40110106", "个人所得税"},
      {"40110109", "城市维护建设税"},
      {"40110111", "印花税"},
      {"401103", "非税收入"},
      {"40110304", "行政事业性收费收入"},
      {"40110305", "罚没收入"},
      {"405", "基金预算收入"},
      {"40510301", "政府性基金收入"},
      {"411", "补助收入"},
      {"501", "一般预算支出"},
      {"501201", "一般公共服务"},
      {"50120101", "人大事务"},
      {"5012010101", "行政运行"},
      {"5012010102", "一般行政管理事务"},
      {"50120103", "政府办公厅(室)及相关机构事务"},
      {"5012010301", "行政运行"},
      {"501205", "教育"},
      {"50120502", "普通教育"},
      {"5012050202", "小学教育"},
      {"5012050203", "初中教育"},
      {"501208", "社会保障和就业"},
      {"50120805", "行政事业单位离退休"},
      {"5012080501", "归口管理的行政单位离退休"},
      {"501210", "医疗卫生"},
      {"50121003", "基层医疗卫生机构"},
      {"5012100301", "城市社区卫生机构"},
      {"501213", "农林水事务"},
      {"50121301", "农业"},
      {"5012130101", "行政运行"},
      {"505", "基金预算支出"},
      {"505212", "城乡社区事务"},
      {"50521208", "国有土地使用权出让收入安排的支出"},
      {"5052120801", "征地和拆迁补偿支出"},
      {"5052120802", "土地开发支出"},
      {"511", "补助支出"},
      {"512", "上解支出"},
  };
  return chart;
}

QString NormalDirectionOf(const QString& code) {
  // Only the first character counts: "40110101" starts with '4' and gets "贷". An empty code, or
  // any leading character other than 2, 3 or 4, gets "借".
  const QChar c = code.isEmpty() ? QChar('1') : code.front();
  return (c == '2' || c == '3' || c == '4') ? QStringLiteral("贷") : QStringLiteral("借");
}

std::vector<int> ParentIndexes(const std::vector<QString>& codes) {
  QHash<QString, int> index;
  // If a code appears twice, the later index replaces the earlier one.
  for (int i = 0; i < int(codes.size()); ++i) index.insert(codes[i], i);
  std::vector<int> parents(codes.size(), -1);
  for (int i = 0; i < int(codes.size()); ++i) {
    // Starting at size minus one keeps a code from matching itself. The first match found is the
    // longest prefix. For "5012010101", "501201010" is missing and "50120101" is found. A code
    // with no prefix in the list keeps -1.
    for (int len = int(codes[i].size()) - 1; len > 0; --len) {
      auto it = index.constFind(codes[i].left(len));
      if (it != index.constEnd()) {
        parents[i] = it.value();
        break;
      }
    }
  }
  return parents;
}

std::vector<int> AccountLevels(const std::vector<QString>& codes) {
  const std::vector<int> parents = ParentIndexes(codes);
  std::vector<int> levels(codes.size(), 0);
  for (int i = 0; i < int(codes.size()); ++i) {
    int level = 1;
    // Every parent is a strictly shorter code, so this walk always ends. "5012010101" goes to
    // "50120101", then "501201", then "501", which gives level 4.
    for (int p = parents[i]; p >= 0; p = parents[p]) ++level;
    levels[i] = level;
  }
  return levels;
}

}  // namespace fixtures
