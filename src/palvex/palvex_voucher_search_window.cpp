/*
 * Runs the older edition's voucher summary search dialog. Two ExternalDatabase members, one read
 * for voucher lines and one for account names, follow the year chosen in the tree through the
 * chooser's ownYearRoutine. A search is run by PalvexVoucherSearch on both into grid_. While a
 * search runs, the tree, the year box and all four buttons are disabled, so the year cannot change
 * underneath it. The count label is updated as lines arrive and once more at the end.
 */
#include "palvex/palvex_voucher_search_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/export_grid_to_excel.h"
#include "common/fill_progress.h"
#include "common/print_grid.h"
#include "common/voucher_grid.h"
#include "grid/grid_view.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "palvex/palvex_install.h"
#include "palvex/palvex_voucher_search.h"
#include "ui/ui_services.h"

namespace palvex {
namespace {

// Dates show as year-month-day and can be picked from a calendar.
QDateEdit* addDateBox(QWidget* parent, const QString& name, const QRect& place) {
  auto* box = new QDateEdit(parent);
  box->setObjectName(name);
  box->setGeometry(place);
  box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  box->setCalendarPopup(true);
  return box;
}

}  // namespace

PalvexVoucherSearchWindow::PalvexVoucherSearchWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("PalvexVoucherSearchWindow"));
  setWindowTitle(QStringLiteral("记账凭证汇总查询【Palvex】"));
  setGeometry(50, 50, 1080, 508);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(-1, 3, 193, 400);

  topGroup_ = new QGroupBox(this);
  topGroup_->setObjectName(QStringLiteral("分组框1"));
  topGroup_->setGeometry(195, -3, 877, 68);
  auto* setLabel = AddLabel(topGroup_, QStringLiteral("标签2"), QStringLiteral("查询账套："),
                            QRect(10, 10, 300, 22));
  AddLabel(topGroup_, QStringLiteral("标签1"), QStringLiteral("查询年度："), QRect(10, 38, 70, 22));
  yearBox_ = new QComboBox(topGroup_);
  yearBox_->setObjectName(QStringLiteral("组合框1"));
  yearBox_->setGeometry(80, 37, 90, 24);
  AddTitle(topGroup_, QStringLiteral("透明标签1"), QStringLiteral("记账凭证汇总查询"),
           QRect(320, 12, 300, 40));
  countLabel_ = AddLabel(topGroup_, QStringLiteral("记录标签"), QStringLiteral("共查询到："),
                         QRect(640, 24, 230, 22));

  gridView_ = new grid::GridView(this);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(195, 66, 877, 310);
  gridView_->setModel(grid_);

  bottomGroup_ = new QGroupBox(this);
  bottomGroup_->setObjectName(QStringLiteral("分组框2"));
  bottomGroup_->setGeometry(195, 376, 669, 72);
  AddLabel(bottomGroup_, QStringLiteral("银行账号1"), QStringLiteral("请选择查询期间："),
           QRect(8, 12, 110, 22));
  startDate_ = addDateBox(bottomGroup_, QStringLiteral("起始日期框"), QRect(118, 11, 105, 24));
  AddLabel(bottomGroup_, QStringLiteral("透明标签4"), QStringLiteral("至"), QRect(228, 12, 18, 22));
  endDate_ = addDateBox(bottomGroup_, QStringLiteral("结束日期框"), QRect(248, 11, 105, 24));
  AddLabel(bottomGroup_, QStringLiteral("银行账号2"), QStringLiteral("请选择查询类别："),
           QRect(8, 42, 110, 22));
  categoryBox_ = new QComboBox(bottomGroup_);
  categoryBox_->setObjectName(QStringLiteral("类别框"));
  // Being editable, the box can hold text other than its two entries; such text makes
  // VoucherStatement return nothing, which is reported as a missing category.
  categoryBox_->setEditable(true);
  categoryBox_->addItems({QStringLiteral("摘要"), QStringLiteral("科目号")});
  categoryBox_->setGeometry(118, 41, 80, 24);
  AddLabel(bottomGroup_, QStringLiteral("单位名称1"), QStringLiteral("关键字："),
           QRect(208, 42, 55, 22));
  keywordBox_ = AddEdit(bottomGroup_, QStringLiteral("内容框"), QRect(263, 41, 150, 24));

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
  // Kept together so that setSearching can switch all four at once.
  buttons_ = {searchButton, exportButton, printButton, exitButton};

  // Damage found while opening either database is shown as a message owned by this window.
  for (jet::ExternalDatabase* database : {&lineDatabase_, &nameDatabase_})
    database->setDamageReporter([this](const QString& text) { context_.ui.message(text, this); });

  PalvexChooser::Variant variant;
  // Each time the chooser lists sets or years, the grid is cut back to its header row.
  variant.beforeListing = [this] { grid_.setRowCount(1); };
  variant.ownYearRoutine = [this](const QString& folder, const QString& year) {
    openYear(folder, year);
  };
  // There is no end-year box and no month boxes here; the year box alone picks the database.
  chooser_ = new PalvexChooser(context_, {tree_, yearBox_, nullptr, nullptr, nullptr, setLabel},
                               std::move(variant), this);

  connect(searchButton, &QPushButton::clicked, this, [this] { RunPalvexVoucherQuery(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { RunGridExport(); });
  connect(printButton, &QPushButton::clicked, this, [this] { PrintGrid(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // InitVoucherSearchWindow
  common::SetUpVoucherGrid(grid_);
  // Starts on the summary category with the cursor in the keyword box.
  categoryBox_->setCurrentIndex(0);
  keywordBox_->setEnabled(true);
  keywordBox_->setFocus();
  chooser_->BuildPalvexAccountSetTree();
}

void PalvexVoucherSearchWindow::openYear(const QString& folder, const QString& year) {
  // Both objects follow the chosen year; without a year neither holds a file,
  // so a search cannot list another year's lines.
  if (year.isEmpty()) {
    lineDatabase_.close();
    nameDatabase_.close();
  } else {
    const QString path = PalvexYearDatabasePath(context_.palvexInstallDir, folder, year);
    // A failed open is followed by close, so the object is left holding no file.
    if (!lineDatabase_.open(path, context_.palvexDatabasePassword)) {
      context_.ui.message(lineDatabase_.lastError(), this);  // the same file for both: told once
      lineDatabase_.close();
    }
    if (!nameDatabase_.open(path, context_.palvexDatabasePassword)) nameDatabase_.close();
  }
  // Only a numeric year resets the range: "2019" gives 2019-01-01 to 2019-12-31, while an empty
  // year leaves the dates as they were.
  bool isYear = false;
  const int number = year.toInt(&isYear);
  if (isYear) {
    startDate_->setDate(QDate(number, 1, 1));
    endDate_->setDate(QDate(number, 12, 31));
  }
}

void PalvexVoucherSearchWindow::setSearching(bool searching) {
  tree_->setEnabled(!searching);
  yearBox_->setEnabled(!searching);
  for (QPushButton* button : buttons_) button->setEnabled(!searching);
}

void PalvexVoucherSearchWindow::RunPalvexVoucherQuery() {
  // The keyword is passed as typed; VoucherStatement decides what counts as empty and trims it.
  const VoucherSearchRequest request{categoryBox_->currentText(), keywordBox_->text(),
                                     startDate_->date(), endDate_->date()};
  const auto countText = [](int lines) {
    return QStringLiteral("查询到 %1 条凭证记录！").arg(lines);
  };
  // The list grows on screen while it is read, counted as it goes.
  common::FillProgress progress([&](int lines, int) { countLabel_->setText(countText(lines)); });
  // Switched on for the whole run and back off right after it returns.
  setSearching(true);
  const VoucherSearchOutcome outcome =
      PalvexVoucherSearch(lineDatabase_, nameDatabase_)
          .RunPalvexVoucherQuery(request, grid_, [&](int lines) { progress.step(lines, 0); });
  setSearching(false);

  using Status = VoucherSearchOutcome::Status;
  // The grid has already been reset to an empty voucher grid by then, but the count label is left
  // as it was.
  if (outcome.status == Status::NoCategory) {
    context_.ui.message(QStringLiteral("请选择查询类别！"), this);
    return;
  }
  // Set for a failed query too, where it shows 0.
  countLabel_->setText(countText(outcome.lineCount));
  // Only one message is shown: a failed query takes precedence over unread account names.
  if (outcome.status == Status::QueryFailed)
    context_.ui.message(QStringLiteral("查询记账凭证失败！"), this);
  else if (outcome.namesFailed)
    context_.ui.message(QStringLiteral("查询科目名称失败！"), this);
}

void PalvexVoucherSearchWindow::RunGridExport() {
  common::ExportGridToExcel(grid_, context_.ui, this);
}

void PalvexVoucherSearchWindow::PrintGrid() { common::PrintGrid(context_.ui, grid_, this); }

void PalvexVoucherSearchWindow::LayOutVoucherSearchWindow() {
  common::LayOutSearchPanes(this, tree_, topGroup_, bottomGroup_, gridView_);
}

// Unlike the ledger window, this one re-lays out on resize only, not on show.
void PalvexVoucherSearchWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutVoucherSearchWindow();
}

}  // namespace palvex
