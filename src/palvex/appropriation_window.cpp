/*
 * Builds two dialogs over one shared appropriation list. AppropriationWindow owns the result grid,
 * the seal-use register model and the controls for a date-range query. Its PalvexChooser ties the
 * tree and year box to the account set's databases, and each query first puts the shared
 * connection back on this window's year before AppropriationList fills grid_.
 * AppropriationQueryDialog is a non-modal child that pushes its chosen mode into the window,
 * resets the grid's layout and runs the number-range query through the window. After every fill,
 * ShowTotals writes the listed count and total into the status bar.
 */
#include "palvex/appropriation_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/print_grid.h"
#include "grid/grid_view.h"
#include "grid/table_file.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "platform/paths.h"
#include "text/ledger_text.h"
#include "text/text_between.h"
#include "ui/ui_services.h"

namespace palvex {

namespace {

// Creates a radio button as a child of parent, so Qt's parent ownership deletes it with its
// dialog; radios made under one parent are mutually exclusive by Qt's auto-exclusive default.
QRadioButton* AddRadio(QWidget* parent, const QString& name, const QString& text,
                       const QRect& place) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(name);
  radio->setGeometry(place);
  return radio;
}

// The date box has a calendar popup and shows a four-digit year, then a two-digit month and day,
// joined by dashes.
QDateEdit* AddDateBox(QWidget* parent, const QString& name, const QRect& place) {
  auto* box = new QDateEdit(parent);
  box->setObjectName(name);
  box->setGeometry(place);
  box->setCalendarPopup(true);
  box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  return box;
}

}  // namespace

// ---- AppropriationQueryDialog

AppropriationQueryDialog::AppropriationQueryDialog(common::AppContext& context,
                                                   AppropriationWindow& window)
    : QDialog(&window), window_(window) {
  setObjectName(QStringLiteral("AppropriationQueryDialog"));
  setWindowTitle(QStringLiteral("高级查询"));
  resize(420, 170);

  AddLabel(this, QStringLiteral("标签1"), QStringLiteral("拨款单编号："), QRect(15, 20, 90, 22));
  firstNumber_ = AddEdit(this, QStringLiteral("编辑框1"), QRect(105, 18, 120, 24));
  // The range boxes start filled with fixed appropriation numbers, which the user edits before
  // confirming.
  firstNumber_->setText(QStringLiteral("00000229"));
  AddLabel(this, QStringLiteral("标签2"), QStringLiteral("----"), QRect(232, 20, 30, 22));
  lastNumber_ = AddEdit(this, QStringLiteral("编辑框2"), QRect(265, 18, 120, 24));
  lastNumber_->setText(QStringLiteral("00000265"));

  AddLabel(this, QStringLiteral("标签3"), QStringLiteral("拨款行编号："), QRect(15, 55, 90, 22));
  bankBox_ = new QComboBox(this);
  bankBox_->setObjectName(QStringLiteral("组合框1"));
  bankBox_->setGeometry(105, 53, 280, 24);

  detail_ =
      AddRadio(this, QStringLiteral("单选框1"), QStringLiteral("拨款明细"), QRect(105, 90, 90, 22));
  AddRadio(this, QStringLiteral("单选框2"), QStringLiteral("银行汇总"), QRect(205, 90, 90, 22));
  // Detail is the default. The second radio needs no pointer because Confirm reads only detail_
  // and treats anything else as the bank summary.
  detail_->setChecked(true);

  auto* confirm =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("确认"), QRect(105, 125, 80, 28));
  auto* cancel =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("取消"), QRect(205, 125, 80, 28));
  connect(confirm, &QPushButton::clicked, this, [this] { Confirm(); });
  // Cancel only closes the dialog; the WA_DeleteOnClose that ShowChildWindow sets then deletes it.
  connect(cancel, &QPushButton::clicked, this, [this] { close(); });

  // The banks of the window's own year, whatever the shared connection held.
  if (window_.EnsureOwnYear())
    bankBox_->addItems(AppropriationList(context.sharedConnection).ListPayingBankItems());
  // With index -1 no bank starts selected and the current text is empty. The list also stays empty
  // when the year could not be opened and no items were added.
  bankBox_->setCurrentIndex(-1);
}

void AppropriationQueryDialog::Confirm() {
  // Pushes the dialog's radio choice into the window. setChecked does not emit clicked, so the
  // window's radio handlers do not run here, and the grid layout for the new mode has to be set up
  // explicitly next.
  window_.SetMode(detail_->isChecked() ? AppropriationMode::Detail
                                       : AppropriationMode::BankSummary);
  window_.SetUpAppropriationGrid();
  // The leading '*' gives TextBetween a start marker ahead of the combo text, so the piece taken
  // runs from that marker to the first '['. Spaces are then removed to leave the bank code.
  QString item = QLatin1Char('*') + bankBox_->currentText();
  QString bank = text::TextBetween(item, QStringLiteral("*"), 1, QStringLiteral("["));
  bank.remove(QLatin1Char(' '));
  // The dialog stays open after a query, so the ranges can be changed and confirmed again.
  window_.RunAdvancedAppropriationQuery(firstNumber_->text(), lastNumber_->text(), bank);
}

// ---- AppropriationWindow

AppropriationWindow::AppropriationWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("AppropriationWindow"));
  setWindowTitle(QStringLiteral("拨款情况【Palvex】"));

  title_ = AddTitle(this, QStringLiteral("标签5"), QStringLiteral("拨  款  统  计  查  询"),
                    QRect(0, 5, 800, 36));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(5, 48, 220, 400);

  auto* setLabel = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                            QRect(235, 48, 250, 22));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(490, 48, 70, 22));
  yearBox_ = new QComboBox(this);
  yearBox_->setObjectName(QStringLiteral("组合框2"));
  yearBox_->setGeometry(560, 46, 90, 24);

  fromBox_ = AddDateBox(this, QStringLiteral("日期框1"), QRect(235, 78, 110, 24));
  AddLabel(this, QStringLiteral("透明标签1"), QStringLiteral("至"), QRect(350, 80, 20, 22));
  toBox_ = AddDateBox(this, QStringLiteral("日期框2"), QRect(372, 78, 110, 24));
  detail_ =
      AddRadio(this, QStringLiteral("单选框1"), QStringLiteral("拨款明细"), QRect(495, 79, 85, 22));
  banks_ =
      AddRadio(this, QStringLiteral("单选框2"), QStringLiteral("银行汇总"), QRect(582, 79, 85, 22));
  onlyPosted_ = new QCheckBox(QStringLiteral("仅转凭证后"), this);
  onlyPosted_->setObjectName(QStringLiteral("选择框1"));
  onlyPosted_->setGeometry(670, 79, 95, 22);
  // The buttons share the year's row, so both rows fit a screen 1024 wide.
  auto* queryButton =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("查询"), QRect(665, 45, 60, 26));
  auto* advancedButton =
      AddButton(this, QStringLiteral("按钮3"), QStringLiteral("高级查询"), QRect(730, 45, 80, 26));
  auto* printButton =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("打印"), QRect(815, 45, 60, 26));
  auto* registerButton = AddButton(this, QStringLiteral("按钮4"), QStringLiteral("用印登记表"),
                                   QRect(880, 45, 95, 26));

  // The view only displays grid_; every query and set-up writes into the model.
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(235, 110, 700, 400);

  // The register is held and printed, never shown.
  auto* registerView = new grid::GridView(this);
  registerView->setModel(register_);
  registerView->setObjectName(QStringLiteral("表格2"));
  registerView->hide();

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("状态条1"));
  statusBar_->setSizeGripEnabled(false);
  // Creates four status parts. ShowTotals fills parts 1 and 3 with the count and the amount, and
  // the last part gets stretch 1 so it takes the bar's spare width.
  for (int i = 0; i < 4; ++i) {
    statusParts_[i] = new QLabel(statusBar_);
    statusBar_->addWidget(statusParts_[i], i == 3 ? 1 : 0);
  }

  // The radio is checked before the first grid set-up, so mode() reports Detail and the status bar
  // starts with the empty grid's count and total.
  detail_->setChecked(true);
  SetUpAppropriationGrid();

  // The chooser drives the tree, the year box and the set label. Of its four callback slots only
  // the second is filled; it receives a year's text.
  chooser_ = new PalvexChooser(context_, {tree_, yearBox_, nullptr, nullptr, nullptr, setLabel},
                               {{},
                                [this](const QString& year) {
                                  // Sets the range to the whole of that year, January 1 to
                                  // December 31, which also passes QueryAppropriations' same-year
                                  // check.
                                  const int y = year.toInt();
                                  fromBox_->setDate(QDate(y, 1, 1));
                                  toBox_->setDate(QDate(y, 12, 31));
                                },
                                {},
                                {}},
                               this);

  // Clicking either radio re-applies the grid layout for the new mode and refreshes the totals; it
  // does not rerun the query.
  connect(detail_, &QRadioButton::clicked, this, [this] { SetUpAppropriationGrid(); });
  connect(banks_, &QRadioButton::clicked, this, [this] { SetUpAppropriationGrid(); });
  connect(queryButton, &QPushButton::clicked, this, [this] { QueryAppropriations(); });
  connect(advancedButton, &QPushButton::clicked, this, [this] { ShowChildWindow(); });
  connect(printButton, &QPushButton::clicked, this, [this] { PrintGrid(); });
  connect(registerButton, &QPushButton::clicked, this, [this] { PrintSealRegister(); });

  // The tree is built last, so the chooser's callbacks find every widget already created.
  chooser_->BuildPalvexAccountSetTree();
}

QString AppropriationWindow::statusText(int part) const {
  // Parts outside 0 to 3 give an empty string instead of indexing past statusParts_.
  return part >= 0 && part < 4 ? statusParts_[part]->text() : QString();
}

AppropriationMode AppropriationWindow::mode() const {
  // Only banks_ is tested, so any state where it is unchecked counts as Detail.
  return banks_->isChecked() ? AppropriationMode::BankSummary : AppropriationMode::Detail;
}

void AppropriationWindow::SetMode(AppropriationMode mode) {
  (mode == AppropriationMode::Detail ? detail_ : banks_)->setChecked(true);
}

// Returns false when no year database could be opened; the dialog uses this to skip listing banks.
bool AppropriationWindow::EnsureOwnYear() { return chooser_->EnsureOwnDatabase(); }

void AppropriationWindow::SetUpAppropriationGrid() {
  // Lays out grid_ for the current mode, then recounts, so the status bar never shows figures from
  // the previous layout.
  AppropriationList::SetUpAppropriationGrid(mode(), grid_);
  ShowTotals();
}

void AppropriationWindow::QueryAppropriations() {
  // Both ends must fall in one year. A range from December to the next January is refused with a
  // message, and the grid is left as it was.
  if (fromBox_->date().year() != toBox_->date().year()) {
    context_.ui.message(QStringLiteral("不能跨年度查询！"), this);
    return;
  }
  // Without its own year open the window lists nothing rather than
  // another year's appropriations.
  EnsureOwnYear();
  // A temporary AppropriationList on the shared connection fills grid_ for the mode, the range and
  // the posted-only flag.
  AppropriationList(context_.sharedConnection)
      .QueryAppropriations(mode(), fromBox_->date(), toBox_->date(), onlyPosted_->isChecked(),
                           grid_);
  ShowTotals();
}

void AppropriationWindow::RunAdvancedAppropriationQuery(const QString& firstNumber,
                                                        const QString& lastNumber,
                                                        const QString& bankCode) {
  EnsureOwnYear();
  AppropriationList(context_.sharedConnection)
      .RunAdvancedAppropriationQuery(mode(), firstNumber, lastNumber, bankCode, grid_);
  ShowTotals();
}

void AppropriationWindow::ShowTotals() {
  // Count and total are read back from the grid itself. For example, 12 listed rows give "12 笔" in
  // part 1, and part 3 gets the total text plus " 元".
  statusParts_[1]->setText(QString::number(AppropriationList::ListedCount(grid_)) +
                           QStringLiteral(" 笔"));
  statusParts_[3]->setText(AppropriationList::TotalText(grid_) + QStringLiteral(" 元"));
}

void AppropriationWindow::PrintGrid() { common::PrintGrid(context_.ui, grid_, this); }

void AppropriationWindow::PrintSealRegister() {
  // The register template is read from the run directory; platform::resolve maps the joined path
  // before it is opened.
  const QString path = platform::resolve(context_.runDirectory + QStringLiteral("SYYZ.grd"));
  // A failed load shows an error but carries on; the row check at the end keeps an empty register
  // from being printed.
  if (!grid::LoadTableFile(path, register_))
    context_.ui.message(QStringLiteral("出错,无法打开印章审批登记模块！"), this,
                        QStringLiteral("错误"));
  // Row 3 column 4 gets today's date in short form. Row 5 column 2 gets the count and total of the
  // current list, so the register describes what grid_ holds now.
  register_.setCellText(3, 4, text::ShortDateText(QDate::currentDate()));
  register_.setCellText(5, 2,
                        QStringLiteral("资金拨付 ") +
                            QString::number(AppropriationList::ListedCount(grid_)) +
                            QStringLiteral(" 笔  金额合计 ") + AppropriationList::TotalText(grid_) +
                            QStringLiteral(" 元"));
  // A register that did not load holds nothing to print.
  if (register_.rowCount() > 0) common::PrintGrid(context_.ui, register_, this);
}

void AppropriationWindow::ShowChildWindow() {
  // dialog_ is a QPointer. Once the dialog has been closed and deleted through WA_DeleteOnClose it
  // reads null here, and a new one is made with fresh defaults; otherwise the open one is reused.
  if (!dialog_) {
    dialog_ = new AppropriationQueryDialog(context_, *this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
  }
  dialog_->show();
  // raise brings an already open dialog to the front instead of opening a second copy.
  dialog_->raise();
}

void AppropriationWindow::LayOutMaximised() {
  // Places the window on screen first, so the sizes below use its new width and height.
  PlaceOnScreen(this, 2, 40);
  const QRect screen = ScreenArea(this);
  // The title stretches to the screen's full width.
  title_->setGeometry(0, title_->y(), screen.width(), title_->height());
  // The grid takes the width right of the tree less a 15-pixel gap, and the height below its top
  // less 70 pixels kept for the status bar and margin. The tree keeps its width and gets the same
  // bottom margin.
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
  // The status bar occupies the bottom 24 pixels across the full width.
  statusBar_->setGeometry(0, height() - 24, width(), 24);
}

void AppropriationWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Layout runs on every resize and again on show, so the first display already has the
  // screen-sized geometry.
  LayOutMaximised();
}

void AppropriationWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayOutMaximised();
}

}  // namespace palvex
