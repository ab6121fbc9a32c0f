// The account-set tree, year box and set label that every older-edition window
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

namespace palvex {

class PalvexChooser : public QObject {
 public:
  struct Controls {
    QTreeWidget* tree = nullptr;
    QComboBox* yearBox = nullptr;     // the year every query uses (start year)
    QComboBox* endYearBox = nullptr;  // cross-year window only
    QComboBox* startMonthBox = nullptr;
    QComboBox* endMonthBox = nullptr;
    QLabel* setLabel = nullptr;
  };
  struct Variant {
    std::function<void()> beforeListing;                  // e.g. cut the grid to its header
    std::function<void(const QString& year)> yearOpened;  // the window's extra step
    std::function<void()> afterListing;                   // follow-up after the year opened
    // Windows that open the year on database objects of their own instead of
    // the shared connection (the voucher search, the work log).
    std::function<void(const QString& folder, const QString& year)> ownYearRoutine;
  };

  PalvexChooser(common::AppContext& context, Controls controls, Variant variant,
                QObject* parent = nullptr);

  void BuildPalvexAccountSetTree();
  void ListPalvexAccountSetYears();
  void OpenPalvexYearDatabase();

  // The set folder of the tree's current item ("" for the root or none).
  QString folder() const;
  QString yearText() const;
  // The chosen set's name as the tree shows it.
  QString setItemText() const;

  // Before every query: puts the shared connection back on the file this
  // window last opened, which a child window may have re-pointed. False (and
  // the connection closed) when this window has no open year, so a query
  // then finds nothing rather than another year's figures.
  bool EnsureOwnDatabase();
  // Puts the shared connection on the year the year box shows (the start year
  // in the cross-year window), whatever year a build left it on, without a
  // message and without the window's extra step. False (and the connection
  // closed) when that year does not open.
  bool ReopenChosenYear();
  // A file this window opened itself (the cross-year build's years).
  void NoteOpened(const QString& path);
  QString ownPath() const { return ownPath_; }

 private:
  common::AppContext& context_;
  Controls controls_;
  Variant variant_;
  QString ownPath_;
};

}  // namespace palvex
