// The older edition's work-log window: the log of the chosen account set and
// year, read through a database object of its own, with deletion of entries,
// printing and export.
#pragma once

#include <QDialog>
#include <vector>

#include "grid/grid_model.h"
#include "jet/connection.h"

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QTreeWidget;

namespace grid {
class GridView;
}
namespace common {
struct AppContext;
}

namespace palvex {

class PalvexChooser;

class WorkLogWindow : public QDialog {
 public:
  explicit WorkLogWindow(common::AppContext& context, QWidget* parent = nullptr);

  grid::GridModel& grid() { return grid_; }
  QMenu* popupMenu() const { return menu_; }

  void InitWorkLogWindow();
  void LoadWorkLog(const QString& folder, const QString& year);
  // Deletes the current row's entry; the button then lists the log anew,
  // the menu item starts the window over.
  void DeleteWorkLogRow(bool startOver);
  void RunGridExport();
  void PrintGrid();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void LayOutMaximised();
  // Lists the log of `logPath_` anew.
  void ListLog();

  common::AppContext& context_;
  grid::GridModel grid_;
  jet::ExternalDatabase logDatabase_;  // 外部数据库1
  QString logPath_;                    // the year file it was opened on
  std::vector<qint64> entryIds_;       // each listed entry's identity, by grid row - 1
  PalvexChooser* chooser_ = nullptr;
  QFrame* toolbar_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* setLabel_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  grid::GridView* gridView_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace palvex
