/*
 * A modal account picker. It loads the chart of the edition in AppContext::pickerEdition into a
 * grid, searches the names, and on confirm writes the chosen account into the window that asked
 * for it. That window is found by pickerEdition and pickerCaller, and it receives the account
 * through its children named 组合框1 and 科目编码框. The first load is put off by a 1 ms single-shot timer
 * so that the dialog is on screen first. The search position is kept in context.pickerLastHit,
 * which lets 查找 and 下一条 step through matches.
 */
#include "common/account_picker_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "common/account_picker.h"
#include "common/app_context.h"
#include "common/enter_key.h"
#include "grid/grid_view.h"
#include "text/ledger_text.h"

namespace common {

namespace {

// Creates a label with its object name and fixed position.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromUtf8(name));
  l->setGeometry(place);
  return l;
}

// Auto-default is turned off so that Enter in the search box runs FindAccount through OnEnterKey
// instead of pressing one of these buttons.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(place);
  b->setAutoDefault(false);
  return b;
}

// The window that receives a pick, by the hand-shake's edition and caller.
QString receiverName(const QString& edition, const QString& caller) {
  if (edition == QStringLiteral("Durnak")) return QStringLiteral("DurnakCrossYearLedgerWindow");
  if (edition != QStringLiteral("Palvex")) return {};
  if (caller == QStringLiteral("跨年度明细账"))
    return QStringLiteral("PalvexCrossYearLedgerWindow");
  if (caller == QStringLiteral("明细账")) return QStringLiteral("DetailLedgerWindow");
  if (caller == QStringLiteral("总账")) return QStringLiteral("GeneralLedgerWindow");
  return {};
}

}  // namespace

AccountPickerDialog::AccountPickerDialog(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("AccountPickerDialog"));
  setWindowTitle(QStringLiteral("会计科目"));
  resize(552, 658);

  AccountPicker::SetUpPickerGrid(grid_);
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(10, 45, 351, 574);

  label(this, "透明标签1", QStringLiteral("查找："), QRect(10, 12, 40, 22));
  searchField_ = new QComboBox(this);
  searchField_->setObjectName(QStringLiteral("组合框1"));
  searchField_->addItems({QStringLiteral("编码"), QStringLiteral("名称")});
  searchField_->setGeometry(50, 10, 70, 24);
  label(this, "透明标签3", QStringLiteral("包含"), QRect(125, 12, 35, 22));
  searchText_ = new QLineEdit(this);
  searchText_->setObjectName(QStringLiteral("编辑框1"));
  searchText_->setGeometry(160, 10, 200, 24);

  auto* find = button(this, "高级查询按钮", QStringLiteral("查 找"), QRect(375, 9, 75, 26));
  auto* next = button(this, "显示所有按钮", QStringLiteral("下一条"), QRect(455, 9, 75, 26));
  auto* confirm = button(this, "按钮1", QStringLiteral("确  定"), QRect(380, 60, 150, 32));
  auto* expand = button(this, "按钮2", QStringLiteral("展  开"), QRect(380, 100, 150, 32));
  auto* back = button(this, "按钮3", QStringLiteral("返  回"), QRect(380, 140, 150, 32));
  auto* hint = label(this, "透明标签2",
                     QStringLiteral("重要提示:\r\n\r\n    窗口默认仅显示到三级科目；\r\n\r\n"
                                    "　　单击展开可显示所有科目。"),
                     QRect(380, 190, 160, 140));
  hint->setWordWrap(true);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("进度条1"));
  progress_->setGeometry(10, 628, 426, 12);
  progress_->setTextVisible(false);
  progress_->hide();

  connect(find, &QPushButton::clicked, this, [this] { FindAccount(); });
  OnEnterKey(searchText_, [this] { FindAccount(); });
  connect(next, &QPushButton::clicked, this, [this] { FindNextAccount(); });
  connect(confirm, &QPushButton::clicked, this, [this] { ConfirmAccount(); });
  connect(expand, &QPushButton::clicked, this, [this] { ReloadPickerAccounts(); });
  connect(back, &QPushButton::clicked, this, [this] { reject(); });

  // InitAccountPicker: the search looks at names; the first load starts once
  // the dialog is on screen.
  searchField_->setCurrentIndex(1);
  searchText_->setFocus();
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("时钟1"));
  // A 1 ms single-shot timer lets the constructor return and the dialog show before the load,
  // which runs without the event loop, begins.
  timer_->setInterval(1);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { LoadPickerAccounts(); });
  timer_->start();
}

// A load always starts from a header-only grid and resets the search field to 名称. An edition other
// than the two known ones leaves the grid empty apart from the header.
void AccountPickerDialog::loadEditionAccounts() {
  grid_.setRowCount(1);
  searchField_->setCurrentIndex(1);
  searchText_->setFocus();
  const auto step = [this](int filled, int total) {
    progress_->setMaximum(total);
    progress_->setValue(filled);
    // The load runs without the event loop; let the bar move now and then.
    if (filled % 256 == 0 || filled == total) progress_->repaint();
  };
  progress_->setValue(0);
  progress_->show();
  if (context_.pickerEdition == QStringLiteral("Durnak"))
    AccountPicker::LoadDurnakAccounts(context_.sharedConnection, grid_, step);
  else if (context_.pickerEdition == QStringLiteral("Palvex"))
    AccountPicker::LoadPalvexAccounts(context_.sharedConnection, grid_, step);
  progress_->hide();
}

void AccountPickerDialog::LoadPickerAccounts() {
  timer_->stop();
  loadEditionAccounts();
}

// 展开 reruns the same load as the first one.
void AccountPickerDialog::ReloadPickerAccounts() { loadEditionAccounts(); }

// Always searches from row 1 and records the hit, so 下一条 continues after it. When nothing matches,
// the cursor and pickerLastHit are left unchanged.
void AccountPickerDialog::FindAccount() {
  const int row = AccountPicker::FindAccount(grid_, searchText_->text(), 1);
  if (row < 0) return;
  grid_.setCursor(row, 1);
  context_.pickerLastHit = row;
}

// Continues from the row after the last hit. When no later row matches, the cursor stays where it
// was and nothing wraps back to the top.
void AccountPickerDialog::FindNextAccount() {
  const int row =
      AccountPicker::FindAccount(grid_, searchText_->text(), context_.pickerLastHit + 1);
  if (row < 0) return;
  grid_.setCursor(row, 1);
  context_.pickerLastHit = row;
}

// The parent's own top-level window is preferred when its object name matches. Otherwise the
// top-level widgets are scanned from the end of the list, so a matching window later in the list
// wins over an earlier one.
QWidget* AccountPickerDialog::receivingWindow() const {
  const QString name = receiverName(context_.pickerEdition, context_.pickerCaller);
  if (name.isEmpty()) return nullptr;
  if (parentWidget() && parentWidget()->window()->objectName() == name)
    return parentWidget()->window();
  const auto windows = QApplication::topLevelWidgets();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->objectName() == name) return *it;
  }
  return nullptr;
}

// The dialog is accepted whether or not an account was handed back.
void AccountPickerDialog::ConfirmAccount() {
  const int row = grid_.cursorRow();
  // No account under the cursor (nothing loaded, or the header): nothing to hand back.
  if (row >= 1 && row < grid_.rowCount()) {
    const QString pick = text::AccountText(grid_.cellText(row, 0), grid_.cellText(row, 1));
    if (QWidget* window = receivingWindow()) {
      // For an editable combo, setting the edit text shows the pick even when it is not in the
      // list. A non-editable combo can only select a matching item.
      if (auto* combo = window->findChild<QComboBox*>(QStringLiteral("组合框1"))) {
        if (combo->isEditable())
          combo->setEditText(pick);
        else
          combo->setCurrentText(pick);
      }
      // The code box receives only the leading number of the pick's text.
      if (auto* code = window->findChild<QLineEdit*>(QStringLiteral("科目编码框")))
        code->setText(text::LeadingNumberText(pick));
    }
  }
  accept();
}

}  // namespace common
