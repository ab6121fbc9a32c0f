// The account-set tree, year box and set label that every newer-edition window
// carries, with the three routines that drive them. Each window supplies its
// controls and its variant steps; the routines are the same everywhere.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QTreeWidget;

namespace common {
struct AppContext;
}

namespace durnak {

class DurnakChooser : public QObject {
 public:
  struct Controls {
    QTreeWidget* tree = nullptr;
    QComboBox* yearBox = nullptr;     // the year that opens (start year)
    QComboBox* endYearBox = nullptr;  // cross-year window only: first year current here,
                                      // last year in this box
    QComboBox* startMonthBox = nullptr;
    QComboBox* endMonthBox = nullptr;
    QLabel* setLabel = nullptr;
  };
  struct Variant {
    std::function<void()> beforeListing;  // e.g. cut the grid to its header
    // The window's extra step once its year database is open.
    std::function<void()> yearOpened;
    // Runs after every open, whether it succeeded or not (the voucher search
    // resets its month boxes here).
    std::function<void(bool opened)> afterOpen;
  };

  DurnakChooser(common::AppContext& context, Controls controls, Variant variant,
                QObject* parent = nullptr);

  // Fills the tree from the set folders alone and makes the first set current,
  // which counts as choosing it: its years are listed and its last year (the
  // first in the cross-year window) opens. False when there is no set.
  bool BuildDurnakAccountSetTree();
  void ListDurnakAccountSetYears();
  // Re-points the shared connection at the chosen year. A failure is told as
  // "连接失败\r\n" + path and leaves the connection closed, so no query of the
  // window reads the file it held before.
  bool OpenDurnakYearDatabase();

  // The tree's current item text: a set folder, or the root's text.
  QString set() const;
  QString yearText() const;

  // Before every query: puts the shared connection back on the file this
  // window last opened, which another window or the picker may have
  // re-pointed. False (and the connection closed) when this window has no
  // open year, so a query then finds nothing rather than another file's figures.
  bool EnsureOwnDatabase();
  // Puts the shared connection on the year the year box shows (the start year
  // in the cross-year window), whatever year a build left it on, without a
  // message and without the window's extra step. False (and the connection
  // closed) when that year does not open.
  bool ReopenChosenYear();
  // A file the window opened itself (the cross-year build's years); "" when
  // its last attempt failed.
  void NoteOpened(const QString& path) { ownPath_ = path; }
  QString ownPath() const { return ownPath_; }

 private:
  common::AppContext& context_;
  Controls controls_;
  Variant variant_;
  QString ownPath_;
};

}  // namespace durnak
