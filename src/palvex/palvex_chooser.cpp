/*
 * Drives an older-edition window's set tree and year boxes over the shared connection.
 * BuildPalvexAccountSetTree opens the public database to name each set folder under the install
 * directory, then fills the tree. Making an item current calls ListPalvexAccountSetYears, which
 * refills the year boxes and then opens the chosen year. A user's pick in the year box opens that
 * year as well. ownPath_ keeps the file this window last opened. EnsureOwnDatabase and
 * ReopenChosenYear return to that file, or close the connection, so a query does not read another
 * window's file.
 */
#include "palvex/palvex_chooser.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/ledger_window_parts.h"
#include "palvex/palvex_install.h"
#include "ui/ui_services.h"

namespace palvex {

PalvexChooser::PalvexChooser(common::AppContext& context, Controls controls, Variant variant,
                             QObject* parent)
    : QObject(parent), context_(context), controls_(controls), variant_(std::move(variant)) {
  connect(controls_.tree, &QTreeWidget::currentItemChanged, this,
          [this] { ListPalvexAccountSetYears(); });
  connect(controls_.yearBox, &QComboBox::activated, this, [this] { OpenPalvexYearDatabase(); });
}

void PalvexChooser::BuildPalvexAccountSetTree() {
  jet::Connection& connection = context_.sharedConnection;
  const QString& installDir = context_.palvexInstallDir;
  // The public database only supplies set names; if it fails to open, a message is shown and the
  // tree still lists the folders, unnamed.
  const bool named = connection.open(PalvexPublicDatabasePath(installDir), QString());
  if (!named) {
    const QString why = connection.lastError();
    connection.close();
    context_.ui.message(jet::WithDamageNamed(QStringLiteral("数据库连接失败"), why),
                        controls_.tree->window());
  }
  // The connection now points at the public file rather than one of this window's years, so the
  // own path is forgotten until a year opens.
  ownPath_.clear();

  QTreeWidget* tree = controls_.tree;
  // Blocking signals keeps the clear and each added item from firing currentItemChanged and
  // listing years for intermediate items.
  tree->blockSignals(true);
  tree->clear();
  auto* root = new QTreeWidgetItem(tree, QStringList(QStringLiteral("所有账套")));
  root->setIcon(0, common::SetTreeRootIcon());
  const QIcon setIcon = common::SetTreeSetIcon();
  for (const QString& folder : ListPalvexAccountSetFolders(installDir)) {
    const QString name =
        named ? LookupPalvexSetName(connection, PalvexSetNumber(folder)) : QString();
    auto* item = new QTreeWidgetItem(root, QStringList(PalvexSetItemText(folder, name)));
    item->setIcon(0, setIcon);
  }
  root->setExpanded(true);
  tree->blockSignals(false);
  // Making the first set current counts as choosing it: its last year opens.
  if (root->childCount() > 0) tree->setCurrentItem(root->child(0));
}

void PalvexChooser::ListPalvexAccountSetYears() {
  // For example, the summary window cuts its grid to the header here, before the boxes change.
  if (variant_.beforeListing) variant_.beforeListing();
  const QString setFolder = folder();
  const QStringList years = ListPalvexAccountSetYearTexts(context_.palvexInstallDir, setFolder);
  for (QComboBox* box : {controls_.yearBox, controls_.endYearBox}) {
    if (!box) continue;
    // Keeps the refill from sending the box's change signals to the window's own connections.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(years);
  }
  if (!years.isEmpty()) {
    // With an end-year box, the range spans every listed year, first to last; a single year box
    // takes the last listed year.
    if (controls_.endYearBox) {
      controls_.yearBox->setCurrentIndex(0);
      controls_.endYearBox->setCurrentIndex(years.size() - 1);
    } else {
      controls_.yearBox->setCurrentIndex(years.size() - 1);
    }
  }
  if (controls_.startMonthBox && controls_.startMonthBox->count() > 0)
    controls_.startMonthBox->setCurrentIndex(0);
  // Each month box is reset only when it has enough entries: the first entry for the start, the
  // twelfth for the end.
  if (controls_.endMonthBox && controls_.endMonthBox->count() > 11)
    controls_.endMonthBox->setCurrentIndex(11);
  controls_.setLabel->setText(QStringLiteral("查询账套：") + setItemText());
  // Opened directly, because setting the index in code does not emit QComboBox::activated.
  OpenPalvexYearDatabase();
  if (variant_.afterListing) variant_.afterListing();
}

void PalvexChooser::OpenPalvexYearDatabase() {
  jet::Connection& connection = context_.sharedConnection;
  const QString year = yearText();
  // A window's own routine replaces opening on the shared connection: yearOpened is then not
  // called and ownPath_ is left as it was.
  if (variant_.ownYearRoutine) {
    variant_.ownYearRoutine(folder(), year);
    return;
  }
  const QString path = PalvexYearDatabasePath(context_.palvexInstallDir, folder(), year);
  // A failed open is reported by name, and the connection is closed so that
  // no query of this window reads whatever file it held before.
  if (!year.isEmpty() && connection.open(path, context_.palvexDatabasePassword)) {
    ownPath_ = connection.path();
  } else {
    if (!year.isEmpty()) context_.ui.message(connection.lastError(), controls_.tree->window());
    ownPath_.clear();
    connection.close();
  }
  // Runs after a failed open too, with the year text, which may be empty.
  if (variant_.yearOpened) variant_.yearOpened(year);
}

QString PalvexChooser::folder() const {
  const QTreeWidgetItem* item = controls_.tree->currentItem();
  return item ? FolderOfSetItem(item->text(0)) : QString();
}

QString PalvexChooser::yearText() const { return controls_.yearBox->currentText(); }

QString PalvexChooser::setItemText() const {
  const QTreeWidgetItem* item = controls_.tree->currentItem();
  return item ? item->text(0) : QString();
}

bool PalvexChooser::EnsureOwnDatabase() {
  jet::Connection& connection = context_.sharedConnection;
  // Without a year of its own, the window gets a closed connection, so a query finds nothing.
  if (ownPath_.isEmpty()) {
    connection.close();
    return false;
  }
  // Already on its own file, it is not reopened.
  if (connection.isOpen() && connection.path() == ownPath_) return true;
  // The file is reopened from ownPath_ when another window has re-pointed the connection.
  if (connection.open(ownPath_, context_.palvexDatabasePassword)) return true;
  connection.close();
  return false;
}

void PalvexChooser::NoteOpened(const QString& path) { ownPath_ = path; }

// Unlike OpenPalvexYearDatabase, this opens without a message, without ownYearRoutine and without
// yearOpened.
bool PalvexChooser::ReopenChosenYear() {
  jet::Connection& connection = context_.sharedConnection;
  const QString year = yearText();
  const QString path = PalvexYearDatabasePath(context_.palvexInstallDir, folder(), year);
  if (!year.isEmpty() && connection.open(path, context_.palvexDatabasePassword)) {
    ownPath_ = connection.path();
    return true;
  }
  ownPath_.clear();
  connection.close();
  return false;
}

}  // namespace palvex
