// The controls that the account-summary and balance-sheet windows share: a
// heading, the account-set tree, year and end-month boxes, the load, export
// and exit buttons and the result grid, with their full-screen layout and
// the progress shown while a load runs.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace grid {
class GridModel;
class GridView;
}  // namespace grid

namespace common {

class SummaryWindowFrame {
 public:
  using Progress = std::function<void(int position, int maximum)>;

  // What differs between the editions' windows.
  struct Boxes {
    QString yearBoxName = QStringLiteral("组合框2");
    bool twoDigitMonths = false;  // "01".."12" rather than "1".."12"
  };

  // Builds the controls into window; the grid view shows grid.
  SummaryWindowFrame(QDialog* window, const QString& heading, const grid::GridModel& grid,
                     const Boxes& boxes);
  SummaryWindowFrame(QDialog* window, const QString& heading, const grid::GridModel& grid)
      : SummaryWindowFrame(window, heading, grid, Boxes{}) {}

  // The number of the chosen end month, 1 to 12.
  int endMonth() const;

  // Runs a load under the progress window. Until it ends the window's own
  // controls are disabled and user input waits, so neither another load nor
  // another year can start halfway through, while the bar still repaints.
  void RunWithProgress(const std::function<void(const Progress&)>& load);

  // A further button in the row, left of the load button.
  QPushButton* addRowButton(const QString& name, const QString& text, int width);

  void LayOutMaximised();

  QLabel* heading = nullptr;
  QTreeWidget* tree = nullptr;
  QLabel* setLabel = nullptr;
  QComboBox* yearBox = nullptr;
  QComboBox* monthBox = nullptr;
  QPushButton* loadButton = nullptr;
  QPushButton* exportButton = nullptr;
  QPushButton* exitButton = nullptr;
  grid::GridView* gridView = nullptr;

 private:
  // The buttons keep to the window's right edge and the boxes to them, so the
  // row fits the window; the set label takes the room that is left.
  void layOutControlRow();

  QDialog* window_;
  QLabel* yearLabel_ = nullptr;
  QLabel* monthLabel_ = nullptr;
  std::vector<QPushButton*> rowButtons_;  // right to left
};

}  // namespace common
