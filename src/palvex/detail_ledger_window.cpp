/*
 * Presents one account's detail ledger for a chosen set and year. The hidden code box holds the
 * code every build uses; the account combo, the hand-over from a general ledger and Enter all lead
 * to it. lookUpAndBuild or QueryChosenAccount then rebuild grid_ through DetailLedger on the
 * shared connection. Each build first asks the chooser to put the shared connection back on this
 * window's year, and cuts the grid to its header when that fails.
 */
#include "palvex/detail_ledger_window.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/account_picker_dialog.h"
#include "common/app_context.h"
#include "common/enter_key.h"
#include "common/export_via_template.h"
#include "grid/grid_view.h"
#include "palvex/account_combo.h"
#include "palvex/detail_ledger.h"
#include "palvex/ledger_queries.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "palvex/palvex_cross_year_ledger_window.h"
#include "text/ledger_text.h"
#include "ui/ui_services.h"

namespace palvex {

DetailLedgerWindow::DetailLedgerWindow(common::AppContext& context, QWidget* parent,
                                       const DetailLedgerHandOver* handOver)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("DetailLedgerWindow"));
  setWindowTitle(QStringLiteral("明细账【Palvex】"));

  toolbar_ = AddToolbar(this);
  auto* exportButton =
      AddButton(toolbar_, QStringLiteral("删除2"), QStringLiteral("导 出"), QRect(10, 5, 80, 30));
  auto* crossYearButton = AddButton(toolbar_, QStringLiteral("删除1"), QStringLiteral("跨年度查询"),
                                    QRect(95, 5, 90, 30));
  AddSeparator(toolbar_, QStringLiteral("分1"), 190);
  auto* exitButton = AddButton(toolbar_, QStringLiteral("退出按钮"), QStringLiteral("退 出"),
                               QRect(200, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分2"), 285);
  AddButton(toolbar_, QStringLiteral("打印按钮"), QStringLiteral("打 印"), QRect(295, 5, 80, 30))
      ->hide();

  title_ = AddTitle(this, QStringLiteral("标签5"), QStringLiteral("明   细   账"),
                    QRect(0, 42, 400, 36));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(5, 82, 220, 400);

  auto* setLabel = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                            QRect(235, 82, 320, 22));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(565, 82, 70, 22));
  yearBox_ = new QComboBox(this);
  yearBox_->setObjectName(QStringLiteral("组合框2"));
  yearBox_->setGeometry(635, 80, 90, 24);

  AddLabel(this, QStringLiteral("透明标签1"), QStringLiteral("科目名称："),
           QRect(235, 112, 70, 22));
  accountBox_ = new AccountCombo(this);
  accountBox_->setObjectName(QStringLiteral("组合框1"));
  accountBox_->setGeometry(305, 110, 300, 24);
  auto* pickButton =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("选科目"), QRect(615, 109, 70, 26));
  auto* queryButton =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("查 询"), QRect(690, 109, 70, 26));
  AddLabel(this, QStringLiteral("透明标签2"), QStringLiteral("科目编码"), QRect(770, 112, 60, 22))
      ->hide();
  // The code box stays hidden; it carries the code between the account combo and the builds.
  codeBox_ = AddEdit(this, QStringLiteral("科目编码框"), QRect(830, 110, 120, 24));
  codeBox_->hide();

  // The detail ledger's header is set up before the tree so that opening the
  // first set's year writes its year into the header.
  DetailLedger::SetUpLedgerGridHeader(grid_, yearBox_->currentText());
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(235, 142, 700, 400);

  chooser_ = new PalvexChooser(
      context_, {tree_, yearBox_, nullptr, nullptr, nullptr, setLabel},
      {{},
       [this](const QString& year) { grid_.setCellText(0, 0, year + QStringLiteral("年")); },
       {}},
      this);

  // The combo's list is filled only when it is about to drop down, so it reflects this window's
  // year at that moment.
  accountBox_->aboutToDropDown = [this] { fillAccountList(); };
  connect(accountBox_, &QComboBox::activated, this, [this] { QueryChosenAccount(); });
  common::OnEnterKey(codeBox_, [this] { QueryDetailLedger(); });
  connect(queryButton, &QPushButton::clicked, this, [this] { QueryDetailLedger(); });
  connect(pickButton, &QPushButton::clicked, this, [this] { OpenAccountPicker(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { RunTemplateExport(); });
  connect(crossYearButton, &QPushButton::clicked, this, [this] { OpenCrossYearLedger(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  chooser_->BuildPalvexAccountSetTree();
  // A hand-over is applied after the tree is built, so its set item can be found and selected.
  if (handOver) takeHandOver(*handOver);
}

void DetailLedgerWindow::takeHandOver(const DetailLedgerHandOver& handOver) {
  // The general ledger's set and year, not whatever this chooser opened first.
  const auto found = tree_->findItems(handOver.setItemText, Qt::MatchExactly | Qt::MatchRecursive);
  // The tree's selection changes only when the handed-over set exists and is not already current.
  if (!found.isEmpty() && tree_->currentItem() != found.first())
    tree_->setCurrentItem(found.first());
  const int year = yearBox_->findText(handOver.year);
  // The year database is reopened only when the handed-over year exists and differs from the
  // current one; an unknown year keeps the current year.
  if (year >= 0 && year != yearBox_->currentIndex()) {
    yearBox_->setCurrentIndex(year);
    chooser_->OpenPalvexYearDatabase();
  }
  codeBox_->setText(handOver.code);
  lookUpAndBuild();
}

void DetailLedgerWindow::fillAccountList() {
  accountBox_->clear();
  if (chooser_->EnsureOwnDatabase())
    accountBox_->addItems(ListPalvexAccountTexts(context_.sharedConnection));
}

void DetailLedgerWindow::QueryDetailLedger() {
  // The code is the combo text's leading number. It is taken before the empty check, so an empty
  // choice also empties the code box.
  codeBox_->setText(text::LeadingNumberText(accountBox_->currentText()));
  if (accountBox_->currentText().isEmpty()) {
    context_.ui.message(QStringLiteral("还没有选要查询的科目"), this);
    return;
  }
  lookUpAndBuild();
}

void DetailLedgerWindow::lookUpAndBuild() {
  // The combo is cleared and, on success, refilled with just the found account, so that account's
  // code and name show as current.
  accountBox_->clear();
  accountBox_->setEditText(QString());
  if (!chooser_->EnsureOwnDatabase()) {
    // With no year open, BuildDetailLedger just cuts the grid to its header.
    BuildDetailLedger();
    return;
  }
  // An empty or unknown code (a general ledger not built yet hands over
  // nothing) would match every line of the year as a prefix: build nothing.
  const auto account =
      codeBox_->text().trimmed().isEmpty()
          ? std::nullopt
          : DetailLedger(context_.sharedConnection).LookupAccount(codeBox_->text());
  if (!account) {
    // For an unknown code the data rows are dropped, so no earlier ledger stays on screen.
    grid_.setRowCount(2);
    context_.ui.message(QStringLiteral("还没有选要查询的科目"), this);
    return;
  }
  accountBox_->addItem(text::AccountText(account->code, account->name));
  accountBox_->setCurrentIndex(0);
  BuildDetailLedger();
}

void DetailLedgerWindow::QueryChosenAccount() {
  // An item picked from the list came from the account table, so it builds without the lookup that
  // lookUpAndBuild does.
  codeBox_->setText(text::LeadingNumberText(accountBox_->currentText()));
  BuildDetailLedger();
}

void DetailLedgerWindow::BuildDetailLedger() {
  if (!chooser_->EnsureOwnDatabase()) {
    grid_.setRowCount(2);
    return;
  }
  // The query's year is the year box's current text.
  DetailLedger(context_.sharedConnection)
      .BuildDetailLedger(codeBox_->text(), yearBox_->currentText(), grid_);
}

void DetailLedgerWindow::OpenAccountPicker() {
  // The picker's edition and caller are set on the shared context before the picker is created.
  // The year is reopened so that the shared connection is on this window's year while the picker
  // runs.
  context_.pickerEdition = QStringLiteral("Palvex");
  context_.pickerCaller = QStringLiteral("明细账");
  chooser_->EnsureOwnDatabase();
  common::AccountPickerDialog picker(context_, this);
  context_.ui.runModal(picker);
}

void DetailLedgerWindow::OpenCrossYearLedger() {
  // Opened modally; control returns here only after that window closes.
  PalvexCrossYearLedgerWindow crossYear(context_);
  context_.ui.runModal(crossYear);
}

void DetailLedgerWindow::RunTemplateExport() {
  // The combo's current text goes to the exporter with the grid; after a build it is the account's
  // code-and-name text.
  common::ExportLedgerToExcel(context_.ui, context_.runDirectory, this,
                              common::TemplateExporter::DetailLedger, grid_,
                              accountBox_->currentText());
}

void DetailLedgerWindow::LayOutMaximised() {
  const QRect screen = ScreenArea(this);
  // The title is centred on the screen's width, not the window's.
  title_->move(screen.width() / 2 - title_->width() / 2, title_->y());
  PlaceOnScreen(this, 2, 15);
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
  // The toolbar stretches to the full screen width.
  toolbar_->resize(screen.width(), toolbar_->height());
}

void DetailLedgerWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutMaximised();
}

void DetailLedgerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayOutMaximised();
}

}  // namespace palvex
