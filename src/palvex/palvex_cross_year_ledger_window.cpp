/*
 * Runs the older edition's cross-year detail ledger dialog for one account of one account set. The
 * constructor places every widget at fixed coordinates, gives the tree, both year boxes, two
 * hidden month boxes and the set label to a PalvexChooser, connects the buttons and account-box
 * hooks, and only then asks the chooser to build the set tree. Every query ends in
 * BuildPalvexCrossYearLedger, which reads the year range from the boxes, fills grid_ through a
 * PalvexCrossYearLedger on the shared connection, and reports the last year that opened back to
 * the chooser. Account lookups query the shared connection only after
 * chooser_->EnsureOwnDatabase() returns true. Layout is redone on each show and resize.
 */
#include "palvex/palvex_cross_year_ledger_window.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "common/account_picker_dialog.h"
#include "common/app_context.h"
#include "common/export_via_template.h"
#include "common/fill_progress.h"
#include "grid/grid_view.h"
#include "palvex/account_combo.h"
#include "palvex/ledger_queries.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "palvex/palvex_cross_year_ledger.h"
#include "text/ledger_text.h"
#include "ui/ui_services.h"

namespace palvex {

PalvexCrossYearLedgerWindow::PalvexCrossYearLedgerWindow(common::AppContext& context,
                                                         QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("PalvexCrossYearLedgerWindow"));
  setWindowTitle(QStringLiteral("跨年度明细账【Palvex】"));

  toolbar_ = AddToolbar(this);
  auto* layoutExport = AddButton(toolbar_, QStringLiteral("删除2"), QStringLiteral("排版导出"),
                                 QRect(10, 5, 85, 30));
  auto* quickExport = AddButton(toolbar_, QStringLiteral("删除1"), QStringLiteral("快速导出"),
                                QRect(100, 5, 85, 30));
  AddSeparator(toolbar_, QStringLiteral("分1"), 190);
  auto* exitButton = AddButton(toolbar_, QStringLiteral("退出按钮"), QStringLiteral("退 出"),
                               QRect(200, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分2"), 285);
  AddButton(toolbar_, QStringLiteral("打印按钮"), QStringLiteral("打 印"), QRect(295, 5, 80, 30))
      ->hide();
  // The progress bar and its text label start hidden; they are handed to the FillProgress that
  // each build creates.
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("进度条1"));
  progress_->setGeometry(600, 10, 200, 18);
  progress_->hide();
  progressText_ = AddLabel(this, QStringLiteral("标签9"), QString(), QRect(500, 44, 300, 20));
  progressText_->hide();

  title_ = AddTitle(this, QStringLiteral("标签5"), QStringLiteral("跨 年 度 明 细 账"),
                    QRect(0, 42, 420, 36));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(5, 82, 220, 400);

  auto* setLabel = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                            QRect(235, 82, 320, 22));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(565, 82, 70, 22));
  startYearBox_ = new QComboBox(this);
  startYearBox_->setObjectName(QStringLiteral("起始年框"));
  startYearBox_->setGeometry(635, 80, 80, 24);
  AddLabel(this, QStringLiteral("年标签1"), QStringLiteral("年"), QRect(718, 82, 16, 22));
  AddLabel(this, QStringLiteral("至标签"), QStringLiteral("至"), QRect(738, 82, 16, 22));
  endYearBox_ = new QComboBox(this);
  endYearBox_->setObjectName(QStringLiteral("终止年框"));
  endYearBox_->setGeometry(758, 80, 80, 24);
  AddLabel(this, QStringLiteral("年标签2"), QStringLiteral("年"), QRect(841, 82, 16, 22));
  // The month boxes are not kept as members: they are created hidden, filled with the twelve month
  // codes and reached afterwards only through the chooser that receives them below.
  QComboBox* monthBoxes[2];
  const char* monthNames[2] = {"起始月框", "终止月框"};
  for (int i = 0; i < 2; ++i) {
    monthBoxes[i] = new QComboBox(this);
    monthBoxes[i]->setObjectName(QString::fromUtf8(monthNames[i]));
    for (int m = 1; m <= 12; ++m) monthBoxes[i]->addItem(text::MonthCode(m));
    monthBoxes[i]->hide();
  }

  AddLabel(this, QStringLiteral("透明标签1"), QStringLiteral("科目名称："),
           QRect(235, 112, 70, 22));
  accountBox_ = new AccountCombo(this);
  accountBox_->setObjectName(QStringLiteral("组合框1"));
  accountBox_->setGeometry(305, 110, 300, 24);
  auto* pickButton =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("选科目"), QRect(615, 109, 70, 26));
  auto* queryButton =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("查 询"), QRect(690, 109, 70, 26));
  hint_ =
      AddLabel(this, QStringLiteral("标签8"),
               QStringLiteral("提示：跨年度查询时，上下年度的科目号必须保持一致（即科目号不变）"),
               QRect(770, 112, 470, 22));
  // Sized to its text so that LayOutFullScreen can right-align the hint by its real width.
  hint_->adjustSize();
  // Hidden edit holding the code that builds actually use; QueryChosenAccount and
  // SearchPalvexAccounts write the leading number of the account text into it, and
  // WatchTypedAccount links it to typing in the account box.
  codeBox_ = AddEdit(this, QStringLiteral("科目编码框"), QRect(860, 80, 120, 24));
  codeBox_->hide();

  // Columns are set up before the view takes the model.
  PalvexCrossYearLedger::SetUpLedgerGrid(grid_);
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(235, 142, 700, 400);
  // The search list stays hidden until SearchPalvexAccounts shows it over the ledger; a
  // double-click on a row goes to PickSearchHit.
  PalvexCrossYearLedger::SetUpSearchGrid(searchGrid_);
  searchView_ = new grid::GridView(this);
  searchView_->setModel(searchGrid_);
  connect(searchView_, &grid::GridView::cellDoubleClicked, this, [this] { PickSearchHit(); });
  searchView_->setObjectName(QStringLiteral("表格2"));
  searchView_->setGeometry(305, 136, 330, 300);
  searchView_->hide();

  // Unlike the voucher search window, no variant is given here, so the chooser keeps its default
  // behaviour for set and year selection.
  chooser_ = new PalvexChooser(
      context_, {tree_, startYearBox_, endYearBox_, monthBoxes[0], monthBoxes[1], setLabel}, {},
      this);

  // The drop-down list is rebuilt each time it is about to open, so it lists the accounts of
  // whatever database the chooser holds at that moment.
  accountBox_->aboutToDropDown = [this] { fillAccountList(); };
  accountBox_->enterPressed = [this] { SearchPalvexAccounts(); };
  // Choosing an entry from the list builds at once, without the account check that QueryLedger
  // makes.
  connect(accountBox_, &QComboBox::activated, this, [this] { QueryChosenAccount(); });
  connect(queryButton, &QPushButton::clicked, this, [this] { QueryLedger(); });
  common::WatchTypedAccount(accountBox_, codeBox_);
  connect(pickButton, &QPushButton::clicked, this, [this] { OpenAccountPicker(); });
  connect(layoutExport, &QPushButton::clicked, this, [this] { RunTemplateExport(); });
  connect(quickExport, &QPushButton::clicked, this, [this] { QuickExportGrid(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  chooser_->BuildPalvexAccountSetTree();
}

// Cleared first, so when EnsureOwnDatabase fails the list opens empty rather than showing another
// set's accounts.
void PalvexCrossYearLedgerWindow::fillAccountList() {
  accountBox_->clear();
  if (chooser_->EnsureOwnDatabase())
    accountBox_->addItems(ListPalvexAccountTexts(context_.sharedConnection));
}

void PalvexCrossYearLedgerWindow::QueryLedger() {
  // An empty or unknown code would match every account as a prefix: refuse it.
  const QString code = common::QueryCode(accountBox_, codeBox_);
  // The check is on the visible account text, while the lookup uses the code from QueryCode.
  const bool chosen = !accountBox_->currentText().isEmpty();
  // When EnsureOwnDatabase returns false the account lookup is skipped and the build still runs.
  if (!chosen ||
      (chooser_->EnsureOwnDatabase() && !FindPalvexAccount(context_.sharedConnection, code))) {
    // On refusal the grid is cut back to its header row, so rows from an earlier ledger do not
    // stay under the message.
    grid_.setRowCount(1);
    context_.ui.message(QStringLiteral("还没有选要查询的科目"), this);
    return;
  }
  BuildPalvexCrossYearLedger();
}

void PalvexCrossYearLedgerWindow::QueryChosenAccount() {
  codeBox_->setText(text::LeadingNumberText(accountBox_->currentText()));
  BuildPalvexCrossYearLedger();
}

void PalvexCrossYearLedgerWindow::BuildPalvexCrossYearLedger() {
  // Lives on the stack for the whole synchronous build; the progress lambda captures it by
  // reference and is only called inside the build below.
  common::FillProgress progress(progress_, progressText_);
  // A box text that yields no number becomes year 0 through toInt.
  const int startYear = text::LeadingNumberText(startYearBox_->currentText()).toInt();
  const int endYear = text::LeadingNumberText(endYearBox_->currentText()).toInt();
  PalvexCrossYearLedger ledger(context_.sharedConnection, context_.palvexInstallDir,
                               context_.palvexDatabasePassword);
  const QString lastOpened = ledger.BuildPalvexCrossYearLedger(
      chooser_->folder(), startYear, endYear, codeBox_->text(), grid_,
      [&](int position, int maximum, const QString& status) {
        progress.step(position, maximum, status);
      });
  // Only a year that actually opened is noted; when no year opened, the chooser keeps what it had
  // before.
  if (!lastOpened.isEmpty()) chooser_->NoteOpened(lastOpened);
}

void PalvexCrossYearLedgerWindow::SearchPalvexAccounts() {
  const QString typed = accountBox_->currentText();
  // The list is sized to the ledger's height minus 5 and shown on top before searching, so it
  // stays visible even when nothing is found.
  searchView_->resize(searchView_->width(), gridView_->height() - 5);
  searchView_->show();
  searchView_->raise();
  codeBox_->setText(text::LeadingNumberText(typed));
  std::vector<PalvexAccount> hits;
  if (chooser_->EnsureOwnDatabase())
    hits = palvex::SearchPalvexAccounts(context_.sharedConnection, typed);
  // With no hits the message is shown and the previous hits remain in the list.
  if (hits.empty()) {
    context_.ui.message(QStringLiteral("未找到!"), this);
    return;
  }
  // Shrinking to the header first drops old hits; three hits then give four rows, with hits in
  // rows 1 to 3.
  searchGrid_.setRowCount(1);
  searchGrid_.setRowCount(int(hits.size()) + 1);
  for (int i = 0; i < int(hits.size()); ++i) {
    searchGrid_.setCellText(i + 1, 0, hits[i].code);
    searchGrid_.setCellText(i + 1, 1, hits[i].name);
  }
}

void PalvexCrossYearLedgerWindow::PickSearchHit() {
  common::PickAccountSearchHit(context_.ui, searchGrid_, accountBox_, codeBox_, searchView_, this);
}

void PalvexCrossYearLedgerWindow::OpenAccountPicker() {
  // Both values are set on the shared context before the picker dialog is built from that same
  // context.
  context_.pickerEdition = QStringLiteral("Palvex");
  context_.pickerCaller = QStringLiteral("跨年度明细账");
  chooser_->EnsureOwnDatabase();
  common::AccountPickerDialog picker(context_, this);
  context_.ui.runModal(picker);
}

void PalvexCrossYearLedgerWindow::RunTemplateExport() {
  common::ExportCrossYearLedgerToExcel(context_.ui, context_.runDirectory, this,
                                       common::TemplateExporter::PalvexCrossYearLedger, grid_,
                                       accountBox_->currentText());
}

void PalvexCrossYearLedgerWindow::QuickExportGrid() {
  common::QuickExportGrid(context_.ui, grid_, this);
}

// The title is centred on the screen width, not the window's. The ledger grid takes the window
// width minus the tree width minus 15 (a 1280-wide window with a 220-wide tree gives 1045), and
// both the grid and the tree stop 70 pixels above the bottom edge.
void PalvexCrossYearLedgerWindow::LayOutFullScreen() {
  PlaceOnScreen(this, 2, 15);
  const QRect screen = ScreenArea(this);
  title_->move(screen.width() / 2 - title_->width() / 2, title_->y());
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
  toolbar_->resize(screen.width(), toolbar_->height());
  progress_->move(width() - progress_->width() - 10, progress_->y());
  hint_->move(width() - hint_->width() - 20, hint_->y());
  progressText_->move(width() - progressText_->width() - 20, progressText_->y());
}

// Layout follows every resize as well as the first show.
void PalvexCrossYearLedgerWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutFullScreen();
}

void PalvexCrossYearLedgerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayOutFullScreen();
}

}  // namespace palvex
