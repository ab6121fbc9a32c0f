/*
 * Authors the three small-enterprise report templates as workbooks held in memory and finds or
 * writes the template file that a report window loads. Each template has a title merged across row
 * 0, fixed header texts in rows 1 to 3, column heads in row 5, and items from row 6 on, with a
 * line number and boxed amount cells beside each. ReportWorkbookPath returns the user's workbook
 * from the Template folder and writes the authored one there only when none is found.
 * LoadReportWorkbook shows that file in a sheet document. TellUnevaluatedFormulas reports, after a
 * fill, the formulas that could not be recalculated.
 */
#include "reports/report_templates.h"

#include <QDir>
#include <QFileInfo>

#include "platform/paths.h"
#include "ui/ui_services.h"
#include "workbook/read_workbook.h"
#include "workbook/sheet_document.h"
#include "workbook/xlsx_writer.h"

namespace reports {
namespace {

using workbook::HAlign;
using workbook::LineStyle;

// Points: the row of a 16-point bold title.
constexpr double kTitleRowHeight = 24;

// Indices returned by addStyle for the five looks; each template adds its own set to its own
// workbook, so the indices only mean something in that workbook.
struct Styles {
  int title, plain, header, item, amount;
};

// Every style starts from a 10-point base. The amount format's third, empty section shows a zero
// amount as a blank cell, while other amounts get thousands separators and two decimals.
Styles AddStyles(workbook::Workbook& book) {
  workbook::Style base;
  base.font.size = 10;
  workbook::Style title = base;
  title.font.size = 16;
  title.font.bold = true;
  title.horizontal = HAlign::Centre;
  workbook::Style boxed = base;
  boxed.left.line = boxed.right.line = boxed.top.line = boxed.bottom.line = LineStyle::Thin;
  workbook::Style header = boxed;
  header.horizontal = HAlign::Centre;
  header.font.bold = true;
  workbook::Style amount = boxed;
  amount.numberFormat = QStringLiteral("#,##0.00;-#,##0.00;\"\"");
  // A braced list is evaluated left to right, so the styles are added in field order: plain is the
  // unboxed base and item is the boxed one.
  return {book.addStyle(title), book.addStyle(base), book.addStyle(header), book.addStyle(boxed),
          book.addStyle(amount)};
}

// Column comes before row, as in every sheet call here.
void Text(workbook::Sheet& s, int column, int row, const QString& text, int style) {
  s.setText(column, row, text);
  s.setCellStyle(column, row, style);
}

// A column of items from row 6 with their line numbers and boxed amount cells.
void Items(workbook::Sheet& s, const Styles& st, int column, const QStringList& items,
           int firstLine, int amountColumns) {
  for (int i = 0; i < items.size(); ++i) {
    const int row = 6 + i;
    Text(s, column, row, items[i], st.item);
    // An empty entry still gets a boxed number cell and amount cells but no number, and later
    // lines keep their firstLine + i numbers.
    if (!items[i].isEmpty()) s.setNumber(column + 1, row, firstLine + i);
    s.setCellStyle(column + 1, row, st.header);
    for (int a = 0; a < amountColumns; ++a) s.setCellStyle(column + 2 + a, row, st.amount);
  }
}

workbook::Workbook BalanceSheet() {
  workbook::Workbook book;
  auto& s = book.addSheet(QStringLiteral("资产负债表"));
  const Styles st = AddStyles(book);
  Text(s, 1, 0, QStringLiteral("资产负债表"), st.title);
  s.merge({1, 0, 8, 0});
  s.setRowHeight(0, kTitleRowHeight);
  Text(s, 8, 1, QStringLiteral("会小企01表"), st.plain);
  Text(s, 1, 3, QStringLiteral("编制单位（公章）："), st.plain);
  Text(s, 8, 3, QStringLiteral("单位：元"), st.plain);
  const QStringList heads = {"资产", "行次",     "期末余额", "年初余额", "负债和所有者权益",
                             "行次", "期末余额", "年初余额"};
  // Heads go on row 5, so the first item row is 6, the row the fills start reading from.
  for (int i = 0; i < heads.size(); ++i) Text(s, 1 + i, 5, heads[i], st.header);
  // Receivables and advances paid at rows 9 and 10 on the left, payables and
  // advances received at rows 8 and 9 on the right: the analysis writes there.
  Items(s, st, 1,
        {"货币资金",         "短期投资",     "应收票据",     "应收账款",     "预付账款",
         "应收股利",         "应收利息",     "其他应收款",   "存货",         "其他流动资产",
         "流动资产合计",     "长期债券投资", "长期股权投资", "固定资产原价", "减：累计折旧",
         "固定资产账面价值", "在建工程",     "无形资产",     "长期待摊费用", "其他非流动资产",
         "非流动资产合计",   "资产总计"},
        1, 2);
  Items(s, st, 5, {"短期借款",       "应付票据",
                   "应付账款",       "预收账款",
                   "应付职工薪酬",   "应交税费",
                   "应付利息",       "应付利润",
                   "其他应付款",     "其他流动负债",
                   "流动负债合计",   "长期借款",
                   "长期应付款",     "递延收益",
                   "其他非流动负债", "非流动负债合计",
                   "负债合计",       "实收资本（或股本）",
                   "资本公积",       "盈余公积",
                   "未分配利润",     "负债和所有者权益（或股东权益）总计"},
        31, 2);
  s.setColumnWidth(0, 2);
  s.setColumnWidth(1, 22);
  s.setColumnWidth(5, 33);  // the longest item, the equity total, whole
  for (int c : {2, 6}) s.setColumnWidth(c, 5);
  for (int c : {3, 4, 7, 8}) s.setColumnWidth(c, 14);
  // Landscape, scaled so the 22 rows fit one page in height.
  s.page.orientation = workbook::Orientation::Landscape;
  s.page.fitToPage = true;
  s.page.fitToHeight = 1;
  return book;
}

workbook::Workbook IncomeStatement() {
  workbook::Workbook book;
  auto& s = book.addSheet(QStringLiteral("利润表"));
  const Styles st = AddStyles(book);
  Text(s, 1, 0, QStringLiteral("利润表"), st.title);
  s.merge({1, 0, 4, 0});
  s.setRowHeight(0, kTitleRowHeight);
  Text(s, 4, 1, QStringLiteral("会小企02表"), st.plain);
  Text(s, 1, 2, QStringLiteral("编制单位（公章）："), st.plain);
  Text(s, 4, 2, QStringLiteral("单位：元"), st.plain);
  const QStringList heads = {"项目", "行次", "本年累计金额", "本月金额"};
  for (int i = 0; i < heads.size(); ++i) Text(s, 1 + i, 5, heads[i], st.header);
  Items(s, st, 1,
        {"一、营业收入", "减：营业成本", "税金及附加", "销售费用", "管理费用", "财务费用",
         "加：投资收益", "二、营业利润", "加：营业外收入", "减：营业外支出", "三、利润总额",
         "减：所得税费用", "四、净利润"},
        1, 2);
  s.setColumnWidth(0, 2);
  s.setColumnWidth(1, 30);
  s.setColumnWidth(2, 5);
  for (int c : {3, 4}) s.setColumnWidth(c, 16);
  return book;
}

// Same layout as the income statement, with 15 items; the section headings are numbered and boxed
// like any other line.
workbook::Workbook CashFlow() {
  workbook::Workbook book;
  auto& s = book.addSheet(QStringLiteral("现金流量表"));
  const Styles st = AddStyles(book);
  Text(s, 1, 0, QStringLiteral("现金流量表"), st.title);
  s.merge({1, 0, 4, 0});
  s.setRowHeight(0, kTitleRowHeight);
  Text(s, 4, 1, QStringLiteral("会小企03表"), st.plain);
  Text(s, 1, 2, QStringLiteral("编制单位（公章）："), st.plain);
  Text(s, 4, 2, QStringLiteral("单位：元"), st.plain);
  const QStringList heads = {"项目", "行次", "本年累计金额", "本月金额"};
  for (int i = 0; i < heads.size(); ++i) Text(s, 1 + i, 5, heads[i], st.header);
  Items(
      s, st, 1,
      {"一、经营活动产生的现金流量：", "销售产成品、商品、提供劳务收到的现金",
       "收到其他与经营活动有关的现金", "购买原材料、商品、接受劳务支付的现金", "支付的职工薪酬",
       "支付的税费", "支付其他与经营活动有关的现金", "经营活动产生的现金流量净额",
       "二、投资活动产生的现金流量：", "投资活动产生的现金流量净额", "三、筹资活动产生的现金流量：",
       "筹资活动产生的现金流量净额", "四、现金净增加额", "加：期初现金余额", "五、期末现金余额"},
      1, 2);
  s.setColumnWidth(0, 2);
  s.setColumnWidth(1, 40);
  s.setColumnWidth(2, 5);
  for (int c : {3, 4}) s.setColumnWidth(c, 16);
  return book;
}

}  // namespace

// Silent when every formula was recalculated; otherwise one message with the count and the first
// place: sheet name, cell name and formula text.
void TellUnevaluatedFormulas(ui::UiServices& ui, workbook::SheetDocument& sheet, QWidget* parent) {
  const std::vector<workbook::FormulaPlace>& left = sheet.unevaluatedFormulas();
  if (left.empty()) return;
  const workbook::FormulaPlace& first = left.front();
  ui.message(QStringLiteral("%1 个公式未能重算（第一个在“%2”表 %3：=%4），这些单元格显示 #N/A。\n"
                            "导出后用电子表格程序打开，即按填入的数重算。")
                 .arg(left.size())
                 .arg(sheet.workbook().sheet(first.sheet).name(),
                      workbook::CellName(first.column, first.row), first.formula),
             parent);
}

// The .xls names only give the base name: ReportWorkbookPath accepts either extension and writes
// .xlsx.
QString ReportTemplateFileName(ReportType type) {
  switch (type) {
    case ReportType::BalanceSheet:
      return QStringLiteral("zcfzb.xls");
    case ReportType::IncomeStatement:
      return QStringLiteral("llb.xls");
    case ReportType::CashFlow:
      return QStringLiteral("xjllb.xls");
  }
  return {};
}

workbook::Workbook BuildReportTemplate(ReportType type) {
  switch (type) {
    case ReportType::BalanceSheet:
      return BalanceSheet();
    case ReportType::IncomeStatement:
      return IncomeStatement();
    case ReportType::CashFlow:
      return CashFlow();
  }
  return {};
}

// A workbook the user put in Template is returned unchanged. Otherwise `authored` is called and
// written as Template/<base>.xlsx, for example "zcfzb.xls" becomes ".../Template/zcfzb.xlsx". A
// later call then finds that file, so the template is authored once.
QString ReportWorkbookPath(const QString& runDirectory, const QString& fileName,
                           const std::function<workbook::Workbook()>& authored, QString* error) {
  const QString folder = QDir(runDirectory).filePath(QStringLiteral("Template"));
  if (QString found = workbook::FindUserWorkbook(folder, fileName); !found.isEmpty()) return found;
  // completeBaseName drops only the last suffix, so "llb.xls" gives "llb".
  const QString path = platform::resolve(folder + QLatin1Char('/') +
                                         QFileInfo(fileName).completeBaseName() +
                                         QStringLiteral(".xlsx"));
  QString why;
  // When the folder cannot be made, the short circuit skips `authored` and leaves `why` empty, so
  // the error names only the path.
  if (!QDir().mkpath(QFileInfo(path).path()) || !workbook::WriteXlsx(authored(), path, &why)) {
    if (error)
      *error = QStringLiteral("无法写入报表模板 ") + QDir::toNativeSeparators(path) +
               (why.isEmpty() ? QString() : QStringLiteral("\n") + why);
    return {};
  }
  return path;
}

// `path` is set even on failure; it is empty when nothing could be found or written.
bool LoadReportWorkbook(workbook::SheetDocument& sheet, const QString& runDirectory,
                        const QString& fileName,
                        const std::function<workbook::Workbook()>& authored, QString* error,
                        QString* path) {
  QString why;
  const QString found = ReportWorkbookPath(runDirectory, fileName, authored, &why);
  if (path) *path = found;
  if (!found.isEmpty() && sheet.load(found)) return true;
  // Clears the sheet so a failed load does not leave an earlier report's figures showing.
  sheet.setWorkbook(workbook::Workbook());
  if (error)
    *error = QStringLiteral("报表模板打开失败\n") + (found.isEmpty() ? why : sheet.lastError());
  return false;
}

}  // namespace reports
