/*
 * Drives the set tree, year boxes and set label that each newer-edition window hands in, and
 * points the application's shared connection at the chosen year. Building the tree makes its first
 * set current, which lists that set's years and opens one of them; a user's later tree change or
 * year pick repeats that path. ownPath_ records the file this window last opened, so
 * EnsureOwnDatabase can take the shared connection back after another window has moved it. The
 * Variant callbacks let each window clear its grid before listing, add a step after a successful
 * open and react to every open.
 */
#include "durnak/durnak_chooser.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/ledger_window_parts.h"
#include "durnak/durnak_install.h"
#include "ui/ui_services.h"

namespace durnak {

DurnakChooser::DurnakChooser(common::AppContext& context, Controls controls, Variant variant,
                             QObject* parent)
    : QObject(parent), context_(context), controls_(controls), variant_(std::move(variant)) {
  // A new current set relists the years and reopens; a user's pick in the year box only reopens.
  connect(controls_.tree, &QTreeWidget::currentItemChanged, this,
          [this] { ListDurnakAccountSetYears(); });
  connect(controls_.yearBox, &QComboBox::activated, this, [this] { OpenDurnakYearDatabase(); });
}

bool DurnakChooser::BuildDurnakAccountSetTree() {
  // Until a year of this tree opens, EnsureOwnDatabase closes the connection rather than reopening
  // a file from the previous tree.
  ownPath_.clear();
  QTreeWidget* tree = controls_.tree;
  // Signals stay off while items are added, so the years are listed once, from the setCurrentItem
  // below, and not for each intermediate current item.
  tree->blockSignals(true);
  tree->clear();
  auto* root = new QTreeWidgetItem(tree, QStringList(QStringLiteral("所有账套")));
  root->setIcon(0, common::SetTreeRootIcon());
  const QIcon setIcon = common::SetTreeSetIcon();
  for (const QString& folder : ListDurnakAccountSetFolders(context_.durnakInstallDir)) {
    auto* item = new QTreeWidgetItem(root, QStringList(folder));
    item->setIcon(0, setIcon);
  }
  root->setExpanded(true);
  tree->blockSignals(false);
  if (root->childCount() == 0) return false;
  tree->setCurrentItem(root->child(0));
  return true;
}

void DurnakChooser::ListDurnakAccountSetYears() {
  if (variant_.beforeListing) variant_.beforeListing();
  const QStringList years = ListDurnakAccountSetYearTexts(context_.durnakInstallDir, set());
  for (QComboBox* box : {controls_.yearBox, controls_.endYearBox}) {
    if (!box) continue;
    // The boxes are refilled quietly; the one open this routine needs comes at its end.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(years);
  }
  if (!years.isEmpty()) {
    // With years "2019", "2020" and "2021", the cross-year window gets 2019 as start and 2021 as
    // end; a single-year window gets 2021.
    if (controls_.endYearBox) {
      controls_.yearBox->setCurrentIndex(0);
      controls_.endYearBox->setCurrentIndex(years.size() - 1);
    } else {
      controls_.yearBox->setCurrentIndex(years.size() - 1);
    }
  }
  if (controls_.startMonthBox && controls_.startMonthBox->count() > 0)
    controls_.startMonthBox->setCurrentIndex(0);
  // A count above 11 means a twelfth entry exists; with boxes filled 1 to 12, index 11 picks month
  // 12.
  if (controls_.endMonthBox && controls_.endMonthBox->count() > 11)
    controls_.endMonthBox->setCurrentIndex(11);
  controls_.setLabel->setText(QStringLiteral("查询账套：") + set());
  OpenDurnakYearDatabase();
}

bool DurnakChooser::OpenDurnakYearDatabase() {
  jet::Connection& connection = context_.sharedConnection;
  const QString path =
      DurnakYearDatabasePath(context_.durnakInstallDir, set(), DurnakYearNumber(yearText()));
  // The connection lives on the shared context, so this open replaces whatever file any other
  // window had on it.
  const bool opened = connection.open(path, QString());
  if (opened) {
    ownPath_ = connection.path();
    if (variant_.yearOpened) variant_.yearOpened();
  } else {
    // A damaged file says what is wrong with it on a line of its own.
    const QString why = connection.lastError();
    // Clearing ownPath_ makes later queries find nothing instead of reopening the year that was
    // current before.
    ownPath_.clear();
    connection.close();
    context_.ui.message(jet::WithDamageNamed(QStringLiteral("连接失败\r\n") + path, why),
                        controls_.tree->window());
  }
  // Runs on both branches, after any yearOpened step or failure message.
  if (variant_.afterOpen) variant_.afterOpen(opened);
  return opened;
}

QString DurnakChooser::set() const {
  const QTreeWidgetItem* item = controls_.tree->currentItem();
  return item ? item->text(0) : QString();
}

QString DurnakChooser::yearText() const { return controls_.yearBox->currentText(); }

bool DurnakChooser::EnsureOwnDatabase() {
  jet::Connection& connection = context_.sharedConnection;
  if (ownPath_.isEmpty()) {
    connection.close();
    return false;
  }
  // Already on this window's file: no reopen is needed.
  if (connection.isOpen() && connection.path() == ownPath_) return true;
  if (connection.open(ownPath_, QString())) return true;
  connection.close();
  return false;
}

bool DurnakChooser::ReopenChosenYear() {
  jet::Connection& connection = context_.sharedConnection;
  const QString path =
      DurnakYearDatabasePath(context_.durnakInstallDir, set(), DurnakYearNumber(yearText()));
  // Same path as OpenDurnakYearDatabase, but a failure is silent and neither variant step runs.
  if (connection.open(path, QString())) {
    ownPath_ = connection.path();
    return true;
  }
  ownPath_.clear();
  connection.close();
  return false;
}

}  // namespace durnak
