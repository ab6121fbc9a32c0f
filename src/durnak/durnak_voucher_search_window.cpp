/*
 * Builds the voucher-search dialog at fixed positions and wires its four buttons to search,
 * export, print and exit. A DurnakChooser fills the set tree and the year box and opens the chosen
 * year on the shared connection. The search reads the month range, the category and the keyword,
 * makes sure the connection holds this window's year, then hands all of it to DurnakVoucherSearch,
 * which fills the grid under a progress display. Resizing hands the panes to LayOutSearchPanes.
 */
#include "durnak/durnak_voucher_search_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/export_grid_to_excel.h"
#include "common/fill_progress.h"
#include "common/ledger_window_parts.h"
#include "common/print_grid.h"
#include "common/voucher_grid.h"
#include "durnak/durnak_chooser.h"
#include "durnak/durnak_voucher_search.h"
#include "grid/grid_view.h"
#include "text/ledger_text.h"
#include "ui/ui_services.h"

namespace durnak {
namespace {

QComboBox* AddMonthBox(QWidget* parent, const QString& name, const QRect& place) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setGeometry(place);
  // Months are added in order, so a box's index is its month less one.
  for (int m = 1; m <= 12; ++m) box->addItem(text::MonthCode(m));
  return box;
}

}  // namespace

DurnakVoucherSearchWindow::DurnakVoucherSearchWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("DurnakVoucherSearchWindow"));
  setWindowTitle(QStringLiteral("记账凭证汇总查询【Durnak】"));
  setGeometry(50, 50, 1080, 508);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(-1, 3, 193, 400);

  topGroup_ = new QGroupBox(this);
  topGroup_->setObjectName(QStringLiteral("分组框1"));
  topGroup_->setGeometry(195, -3, 877, 68);
  auto* setLabel = common::AddLabel(topGroup_, QStringLiteral("标签2"),
                                    QStringLiteral("查询账套："), QRect(10, 10, 300, 22));
  common::AddLabel(topGroup_, QStringLiteral("标签1"), QStringLiteral("查询年度："),
                   QRect(10, 38, 70, 22));
  yearBox_ = new QComboBox(topGroup_);
  yearBox_->setObjectName(QStringLiteral("组合框1"));
  yearBox_->setGeometry(80, 37, 90, 24);
  common::AddTitle(topGroup_, QStringLiteral("透明标签1"), QStringLiteral("记账凭证汇总查询"),
                   QRect(320, 12, 300, 40));
  countLabel_ = common::AddLabel(topGroup_, QStringLiteral("记录标签"),
                                 QStringLiteral("共查询到："), QRect(640, 24, 230, 22));

  gridView_ = new grid::GridView(this);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(195, 66, 877, 310);
  gridView_->setModel(grid_);

  bottomGroup_ = new QGroupBox(this);
  bottomGroup_->setObjectName(QStringLiteral("分组框2"));
  bottomGroup_->setGeometry(195, 376, 669, 72);
  common::AddLabel(bottomGroup_, QStringLiteral("银行账号1"), QStringLiteral("请选择查询期间："),
                   QRect(8, 13, 104, 22));
  startMonth_ = AddMonthBox(bottomGroup_, QStringLiteral("起始框"), QRect(112, 13, 61, 20));
  common::AddLabel(bottomGroup_, QStringLiteral("透明标签4"), QStringLiteral("月 至"),
                   QRect(176, 13, 36, 22));
  endMonth_ = AddMonthBox(bottomGroup_, QStringLiteral("截止框"), QRect(216, 12, 61, 20));
  // Index 11 is month 12, so the range opens as the whole year.
  endMonth_->setCurrentIndex(11);
  common::AddLabel(bottomGroup_, QStringLiteral("透明标签2"), QStringLiteral("月止"),
                   QRect(280, 13, 36, 22));
  common::AddLabel(bottomGroup_, QStringLiteral("银行账号2"), QStringLiteral("请选择查询类别："),
                   QRect(8, 42, 110, 22));
  categoryBox_ = new QComboBox(bottomGroup_);
  categoryBox_->setObjectName(QStringLiteral("类别框"));
  // The box is editable, so a typed category other than the two reaches the search and is refused
  // there with a message.
  categoryBox_->setEditable(true);
  categoryBox_->addItems({QStringLiteral("摘要"), QStringLiteral("科目号")});
  categoryBox_->setGeometry(118, 41, 80, 24);
  common::AddLabel(bottomGroup_, QStringLiteral("单位名称1"), QStringLiteral("关键字："),
                   QRect(208, 42, 55, 22));
  keywordBox_ = common::AddEdit(bottomGroup_, QStringLiteral("内容框"), QRect(263, 41, 150, 24));

  auto* searchButton = common::AddPictureButton(
      bottomGroup_, QStringLiteral("查找按钮1"), QStringLiteral("开始查询"),
      QStringLiteral("按条件立即查询"), QRect(425, 8, 115, 28));
  auto* exportButton =
      common::AddPictureButton(bottomGroup_, QStringLiteral("导出1"), QStringLiteral("导出excel"),
                               QStringLiteral("将查询结果导出到电子表格"), QRect(545, 8, 115, 28));
  auto* printButton =
      common::AddPictureButton(bottomGroup_, QStringLiteral("打印"), QStringLiteral("打印查询"),
                               QString(), QRect(425, 39, 115, 28));
  auto* exitButton = common::AddPictureButton(
      bottomGroup_, QStringLiteral("超级按钮2"), QStringLiteral("退出查询"),
      QStringLiteral("退出凭证查询"), QRect(545, 39, 115, 28));
  // These are the buttons setSearching disables while the grid fills.
  buttons_ = {searchButton, exportButton, printButton, exitButton};

  DurnakChooser::Variant variant;
  // A list of another set's lines never stays under this set's name.
  variant.beforeListing = [this] { grid_.setRowCount(1); };
  // Each newly opened year starts again from the whole year, whatever the open's result was.
  variant.afterOpen = [this](bool) {
    startMonth_->setCurrentIndex(0);
    endMonth_->setCurrentIndex(11);
  };
  // The chooser gets the tree, the year box and the label that names the set; the three null slots
  // are left unset.
  chooser_ = new DurnakChooser(context_, {tree_, yearBox_, nullptr, nullptr, nullptr, setLabel},
                               std::move(variant), this);

  connect(searchButton, &QPushButton::clicked, this, [this] { RunDurnakVoucherQuery(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { RunGridExport(); });
  connect(printButton, &QPushButton::clicked, this, [this] { PrintGrid(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // InitVoucherSearchWindow
  common::SetUpVoucherGrid(grid_, {180, 80});
  // The first category, 摘要, is chosen, and the keyword box takes the focus so typing can start at
  // once.
  categoryBox_->setCurrentIndex(0);
  keywordBox_->setEnabled(true);
  keywordBox_->setFocus();
  // The sets are listed last, once every box the chooser fills exists.
  chooser_->BuildDurnakAccountSetTree();
}

void DurnakVoucherSearchWindow::setSearching(bool searching) {
  // The set and year cannot change while the grid fills from the shared connection, and no button
  // can start a second action meanwhile.
  tree_->setEnabled(!searching);
  yearBox_->setEnabled(!searching);
  for (QPushButton* button : buttons_) button->setEnabled(!searching);
}

void DurnakVoucherSearchWindow::RunDurnakVoucherQuery() {
  // The count from an earlier search is cleared first, so a refused or empty search shows no stale
  // number.
  countLabel_->clear();
  // The month boxes' leading numbers give the range; the keyword is passed untrimmed, so blanks
  // alone still count as a keyword.
  const DurnakVoucherSearchRequest request{
      categoryBox_->currentText(), keywordBox_->text(),
      text::LeadingNumberText(startMonth_->currentText()).toInt(),
      text::LeadingNumberText(endMonth_->currentText()).toInt()};
  // Lines only of this window's own year: when another window moved the
  // shared connection it goes back; when the year failed to open, nothing.
  const bool ownYear = chooser_->EnsureOwnDatabase();

  setSearching(true);
  DurnakVoucherSearchOutcome outcome;
  {
    // The block ends the progress display before the controls are enabled again.
    common::FillProgress progress(this, QStringLiteral("正在查询凭证...请等候!"));
    // When the year did not open, a connection that was never opened is searched instead, so the
    // shared connection, which may hold another year, is not read.
    jet::Connection none;
    outcome = DurnakVoucherSearch(ownYear ? context_.sharedConnection : none)
                  .RunDurnakVoucherQuery(request, grid_, progress.steps());
  }
  setSearching(false);

  // Only a category other than the two is reported; zero lines found is a listing like any other.
  if (!outcome.listed) {
    context_.ui.message(QStringLiteral("请选择查询类别！"), this);
    return;
  }
  // lineCount leaves out the two empty rows and the totals row.
  countLabel_->setText(QStringLiteral("查询到 %1 条凭证记录！").arg(outcome.lineCount));
}

void DurnakVoucherSearchWindow::RunGridExport() {
  common::ExportGridToExcel(grid_, context_.ui, this);
}

void DurnakVoucherSearchWindow::PrintGrid() { common::PrintGrid(context_.ui, grid_, this); }

void DurnakVoucherSearchWindow::LayOutVoucherSearchWindow() {
  common::LayOutSearchPanes(this, tree_, topGroup_, bottomGroup_, gridView_);
}

void DurnakVoucherSearchWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The base handler runs first, then the panes are fitted to the new size.
  LayOutVoucherSearchWindow();
}

}  // namespace durnak
