/*
 * A cross-year ledger dialog: a toolbar, the set tree with start and end year boxes, an account
 * combo with a code box, the ledger grid and a hidden search list. DurnakChooser lists the years
 * and opens the start year, with FillAccountCombo as its yearOpened step. Each query first puts
 * the shared connection back on this window's year with EnsureOwnDatabase and checks the code
 * against that year's chart. DurnakCrossYearLedger then walks the years on the shared connection,
 * and the last year it opened becomes the window's own file. Layout is recomputed on every show
 * and resize.
 */
#include "durnak/durnak_cross_year_ledger_window.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "common/account_combo.h"
#include "common/account_picker_dialog.h"
#include "common/app_context.h"
#include "common/export_via_template.h"
#include "common/fill_progress.h"
#include "common/ledger_window_parts.h"
#include "durnak/durnak_chooser.h"
#include "durnak/durnak_cross_year_ledger.h"
#include "durnak/durnak_install.h"
#include "durnak/durnak_queries.h"
#include "grid/grid_view.h"
#include "text/ledger_text.h"
#include "ui/ui_services.h"

namespace durnak {

using common::AddButton;
using common::AddLabel;

DurnakCrossYearLedgerWindow::DurnakCrossYearLedgerWindow(common::AppContext& context,
                                                         QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("DurnakCrossYearLedgerWindow"));
  setWindowTitle(QStringLiteral("跨年度明细账【Durnak】"));
  // A starting geometry; LayOutFullScreen replaces it as soon as the window shows.
  setGeometry(50, 50, 811, 542);

  toolbar_ = common::AddToolbar(this);
  toolbar_->setGeometry(0, 0, 750, 40);
  auto* layoutExport = AddButton(toolbar_, QStringLiteral("删除2"), QStringLiteral("排版导出"),
                                 QRect(10, 5, 85, 30));
  auto* quickExport = AddButton(toolbar_, QStringLiteral("删除1"), QStringLiteral("快速导出"),
                                QRect(100, 5, 85, 30));
  auto* exitButton = AddButton(toolbar_, QStringLiteral("退出按钮"), QStringLiteral("退 出"),
                               QRect(195, 5, 80, 30));
  // Created but hidden; no print action is connected.
  AddButton(toolbar_, QStringLiteral("打印按钮"), QStringLiteral("打 印"), QRect(285, 5, 80, 30))
      ->hide();
  // Both hidden until a build hands them to FillProgress.
  progress_ = new QProgressBar(toolbar_);
  progress_->setObjectName(QStringLiteral("进度条1"));
  progress_->setGeometry(540, 10, 200, 18);
  progress_->hide();
  progressText_ = AddLabel(toolbar_, QStringLiteral("标签9"), QString(), QRect(380, 10, 300, 20));
  progressText_->hide();

  title_ = common::AddTitle(this, QStringLiteral("标签5"), QStringLiteral("跨 年 度 明 细 账"),
                            QRect(200, 40, 420, 30));
  AddLabel(this, QStringLiteral("透明标签2"), QStringLiteral("科目编码"), QRect(5, 75, 55, 20))
      ->hide();
  codeBox_ = common::AddEdit(this, QStringLiteral("科目编码框"), QRect(60, 73, 76, 20));
  auto* setLabel = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                            QRect(145, 75, 200, 20));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(350, 75, 70, 20));
  // Given to the chooser as its yearBox: the year that opens and the first year built.
  startYearBox_ = new QComboBox(this);
  startYearBox_->setObjectName(QStringLiteral("起始年框"));
  startYearBox_->setGeometry(420, 72, 70, 24);
  AddLabel(this, QStringLiteral("标签1"), QStringLiteral("年"), QRect(493, 75, 16, 20));
  AddLabel(this, QStringLiteral("标签6"), QStringLiteral("至"), QRect(512, 75, 16, 20));
  endYearBox_ = new QComboBox(this);
  endYearBox_->setObjectName(QStringLiteral("终止年框"));
  endYearBox_->setGeometry(531, 72, 70, 24);
  AddLabel(this, QStringLiteral("标签2"), QStringLiteral("年"), QRect(604, 75, 16, 20));
  // Month boxes: set with the years, never shown; the ledger takes every month.
  QComboBox* monthBoxes[2];
  const char* monthNames[2] = {"起始月框", "终止月框"};
  for (int i = 0; i < 2; ++i) {
    monthBoxes[i] = new QComboBox(this);
    monthBoxes[i]->setObjectName(QString::fromUtf8(monthNames[i]));
    // Entries 1 to 12, so the chooser's index 0 means month 1 and index 11 means month 12.
    for (int m = 1; m <= 12; ++m) monthBoxes[i]->addItem(QString::number(m));
    monthBoxes[i]->hide();
  }
  // Hidden labels left at the origin; nothing shows them.
  AddLabel(this, QStringLiteral("标签10"), QStringLiteral("至"), QRect(0, 0, 16, 20))->hide();
  AddLabel(this, QStringLiteral("标签7"), QStringLiteral("月"), QRect(0, 0, 16, 20))->hide();

  AddLabel(this, QStringLiteral("透明标签1"), QStringLiteral("科目名称："), QRect(5, 108, 70, 22));
  accountBox_ = new common::AccountCombo(this);
  accountBox_->setObjectName(QStringLiteral("组合框1"));
  accountBox_->setGeometry(75, 106, 300, 24);
  auto* pickButton =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("选科目"), QRect(385, 105, 70, 26));
  auto* queryButton =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("查 询"), QRect(460, 105, 70, 26));
  hint_ =
      AddLabel(this, QStringLiteral("标签8"),
               QStringLiteral("提示：跨年度查询时，上下年度的科目号必须保持一致（即科目号不变）"),
               QRect(540, 108, 470, 22));
  hint_->adjustSize();

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(0, 142, 193, 256);
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(194, 142, 550, 256);
  searchView_ = new grid::GridView(this);
  searchView_->setModel(searchGrid_);
  searchView_->setObjectName(QStringLiteral("表格2"));
  // Laid over the tree and grid, and shown only when a search has hits.
  searchView_->setGeometry(64, 144, 400, 112);
  searchView_->hide();

  // Controls in struct order: tree, start year, end year, the two month boxes, the set label. Only
  // yearOpened is given: each open refills the account combo from that year's chart.
  chooser_ = new DurnakChooser(
      context_, {tree_, startYearBox_, endYearBox_, monthBoxes[0], monthBoxes[1], setLabel},
      {.beforeListing = {}, .yearOpened = [this] { FillAccountCombo(); }, .afterOpen = {}}, this);

  // Enter in the combo searches the chart with the typed text instead of querying.
  accountBox_->enterPressed = [this] { SearchDurnakAccounts(); };
  // Picking an account builds at once, without the chart check QueryLedger makes.
  connect(accountBox_, &QComboBox::activated, this, [this] { QueryChosenAccount(); });
  connect(searchView_, &grid::GridView::cellDoubleClicked, this, [this] { PickSearchHit(); });
  connect(queryButton, &QPushButton::clicked, this, [this] { QueryLedger(); });
  common::WatchTypedAccount(accountBox_, codeBox_);
  connect(pickButton, &QPushButton::clicked, this, [this] { OpenAccountPicker(); });
  connect(layoutExport, &QPushButton::clicked, this, [this] { RunTemplateExport(); });
  connect(quickExport, &QPushButton::clicked, this, [this] { QuickExportGrid(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // Runs last because it needs chooser_ and both grid models.
  SetUpDurnakCrossYearWindow();
}

void DurnakCrossYearLedgerWindow::SetUpDurnakCrossYearWindow() {
  DurnakCrossYearLedger::SetUpLedgerGrid(grid_);
  DurnakCrossYearLedger::SetUpSearchGrid(searchGrid_);
  // Choosing the first set lists its years and opens the start year, telling
  // a failure itself. Without any set there is still a start year to try.
  if (chooser_->BuildDurnakAccountSetTree()) return;
  // No set: tries the path built from set() and whatever the start-year box holds, and notes a
  // success so later queries reopen it.
  const QString path = DurnakYearDatabasePath(context_.durnakInstallDir, chooser_->set(),
                                              DurnakYearNumber(startYearBox_->currentText()));
  if (context_.sharedConnection.open(path, QString())) {
    chooser_->NoteOpened(context_.sharedConnection.path());
    FillAccountCombo();
  } else {
    context_.sharedConnection.close();
    // Only "连接失败", without the path the chooser's message adds.
    context_.ui.message(QStringLiteral("连接失败"), this);
  }
}

void DurnakCrossYearLedgerWindow::FillAccountCombo() {
  accountBox_->clear();
  accountBox_->addItems(ListDurnakAccountTexts(context_.sharedConnection));
  // An empty chart clears the code box too, so no query runs on a code left from another year.
  if (accountBox_->count() == 0) {
    codeBox_->clear();
    return;
  }
  accountBox_->setCurrentIndex(0);
  // The code box takes the number at the start of the entry's text.
  codeBox_->setText(text::LeadingNumberText(accountBox_->currentText()));
}

void DurnakCrossYearLedgerWindow::QueryChosenAccount() {
  codeBox_->setText(text::LeadingNumberText(accountBox_->currentText()));
  BuildDurnakCrossYearLedger();
}

void DurnakCrossYearLedgerWindow::QueryLedger() {
  // An empty or unknown code would match every account as a prefix: refuse it.
  const QString code = common::QueryCode(accountBox_, codeBox_);
  // The grid goes back to its header before any check, so a refused query leaves no earlier ledger
  // on show.
  grid_.setRowCount(1);
  // Without its year there is no chart to check against; opening told why.
  if (!chooser_->EnsureOwnDatabase()) return;
  // The check uses the chart of this window's current year; the other years are assumed to share
  // its codes, as the hint says.
  if (!FindDurnakAccount(context_.sharedConnection, code)) {
    context_.ui.message(QStringLiteral("未选择要查询的科目！"), this);
    return;
  }
  BuildDurnakCrossYearLedger();
}

void DurnakCrossYearLedgerWindow::BuildDurnakCrossYearLedger() {
  common::FillProgress progress(progress_, progressText_);
  DurnakCrossYearLedger ledger(context_.sharedConnection, context_.durnakInstallDir);
  const QString lastOpened = ledger.BuildDurnakCrossYearLedger(
      chooser_->set(), DurnakYearNumber(startYearBox_->currentText()),
      DurnakYearNumber(endYearBox_->currentText()), codeBox_->text(), grid_,
      [&](int position, int maximum, const QString& status) {
        progress.step(position, maximum, status);
      });
  // Afterwards EnsureOwnDatabase returns to the last year built, not the start year. When no year
  // opened, the earlier own file is kept.
  if (!lastOpened.isEmpty()) chooser_->NoteOpened(lastOpened);
}

void DurnakCrossYearLedgerWindow::SearchDurnakAccounts() {
  const QString typed = accountBox_->currentText();
  // The hit list is made as tall as the grid, less 5.
  searchView_->resize(searchView_->width(), gridView_->height() - 5);
  codeBox_->setText(text::LeadingNumberText(typed));
  std::vector<DurnakAccount> hits;
  if (chooser_->EnsureOwnDatabase())
    hits = durnak::SearchDurnakAccounts(context_.sharedConnection, typed);
  // No hits, or no open year: the list keeps whatever it last showed.
  if (hits.empty()) return;
  searchView_->show();
  searchView_->raise();
  // Cut to the header before growing to one row per hit.
  searchGrid_.setRowCount(1);
  searchGrid_.setRowCount(int(hits.size()) + 1);
  for (int i = 0; i < int(hits.size()); ++i) {
    searchGrid_.setCellText(i + 1, 0, hits[i].code);
    searchGrid_.setCellText(i + 1, 1, hits[i].name);
  }
}

void DurnakCrossYearLedgerWindow::PickSearchHit() {
  common::PickAccountSearchHit(context_.ui, searchGrid_, accountBox_, codeBox_, searchView_, this);
}

void DurnakCrossYearLedgerWindow::OpenAccountPicker() {
  // Both are set on the shared context before the picker is built.
  context_.pickerEdition = QStringLiteral("Durnak");
  context_.pickerCaller = QStringLiteral("跨年度明细账");
  // The picker lists the chart of this window's own year, or nothing.
  chooser_->EnsureOwnDatabase();
  common::AccountPickerDialog picker(context_, this);
  context_.ui.runModal(picker);
}

void DurnakCrossYearLedgerWindow::RunTemplateExport() {
  common::ExportCrossYearLedgerToExcel(context_.ui, context_.runDirectory, this,
                                       common::TemplateExporter::DurnakCrossYearLedger, grid_,
                                       accountBox_->currentText());
}

void DurnakCrossYearLedgerWindow::QuickExportGrid() {
  common::QuickExportGrid(context_.ui, grid_, this);
}

void DurnakCrossYearLedgerWindow::LayOutFullScreen() {
  common::PlaceOnScreen(this, 2, 15);
  const QRect screen = common::ScreenArea(this);
  // Centred on the screen's width, not the window's.
  title_->move(screen.width() / 2 - title_->width() / 2, title_->y());
  // The grid fills the width beside the tree less 15, and leaves 70 at the bottom, as the tree
  // does.
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
  toolbar_->resize(screen.width(), toolbar_->height());
  // Progress bar, hint and progress text are right-aligned to the new width.
  progress_->move(width() - progress_->width() - 10, progress_->y());
  hint_->move(width() - hint_->width() - 20, hint_->y());
  progressText_->move(width() - progressText_->width() - 20, progressText_->y());
}

void DurnakCrossYearLedgerWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutFullScreen();
}

void DurnakCrossYearLedgerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayOutFullScreen();
}

}  // namespace durnak
