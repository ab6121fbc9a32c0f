/*
 * Builds the shared summary controls at fixed positions into a dialog, reads the chosen end month,
 * runs a load with the controls disabled under a progress window, and stretches the heading, grid
 * and tree when the window is laid out full screen. The constructor fills the public control
 * pointers that RunWithProgress and LayOutMaximised then use, so it must run before either.
 */
#include "common/summary_window_frame.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "common/fill_progress.h"
#include "common/ledger_window_parts.h"
#include "grid/grid_view.h"

namespace common {

SummaryWindowFrame::SummaryWindowFrame(QDialog* window, const QString& headingText,
                                       const grid::GridModel& grid, const Boxes& boxes)
    : window_(window) {
  heading = AddTitle(window, QStringLiteral("标签5"), headingText, QRect(0, 5, 800, 36));
  tree = new QTreeWidget(window);
  tree->setObjectName(QStringLiteral("树型框"));
  tree->setHeaderHidden(true);
  tree->setGeometry(5, 50, 220, 400);

  setLabel = AddLabel(window, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                      QRect(235, 52, 300, 22));
  AddLabel(window, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(545, 52, 70, 22));
  yearBox = new QComboBox(window);
  yearBox->setObjectName(boxes.yearBoxName);
  yearBox->setGeometry(615, 50, 80, 24);
  AddLabel(window, QStringLiteral("标签2"), QStringLiteral("截止月份："), QRect(705, 52, 70, 22));
  monthBox = new QComboBox(window);
  monthBox->setObjectName(QStringLiteral("组合框1"));
  monthBox->setGeometry(775, 50, 60, 24);
  // Twelve entries, 1 to 12; with twoDigitMonths month 3 reads "03", otherwise "3".
  for (int m = 1; m <= 12; ++m)
    monthBox->addItem(boxes.twoDigitMonths ? QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))
                                           : QString::number(m));
  // Index 11 is the twelfth entry, so the end month starts at 12.
  monthBox->setCurrentIndex(11);

  loadButton =
      AddButton(window, QStringLiteral("按钮3"), QStringLiteral("取 数"), QRect(845, 49, 70, 26));
  exportButton =
      AddButton(window, QStringLiteral("按钮4"), QStringLiteral("导 出"), QRect(920, 49, 70, 26));
  exitButton =
      AddButton(window, QStringLiteral("按钮5"), QStringLiteral("退 出"), QRect(995, 49, 70, 26));

  gridView = new grid::GridView(window);
  gridView->setModel(grid);
  gridView->setObjectName(QStringLiteral("表格1"));
  gridView->setGeometry(235, 82, 700, 400);
}

// Reads the shown text as a number, so "03" and "3" both give 3.
int SummaryWindowFrame::endMonth() const { return monthBox->currentText().toInt(); }

void SummaryWindowFrame::RunWithProgress(const std::function<void(const Progress&)>& load) {
  // The tree, both boxes and all three buttons are disabled during the load, so no other load,
  // year or exit can start from them.
  QWidget* const controls[] = {tree, yearBox, monthBox, loadButton, exportButton, exitButton};
  for (QWidget* control : controls) control->setEnabled(false);
  {
    FillProgress progress(window_, QStringLiteral("正在导入数据...请等候!"));
    progress.open();
    // load receives the progress window's step callback and reports position and maximum through
    // it.
    load(progress.steps());
  }
  for (QWidget* control : controls) control->setEnabled(true);
}

void SummaryWindowFrame::LayOutMaximised() {
  PlaceOnScreen(window_, 2, 15);
  const QRect screen = ScreenArea(window_);
  // The heading spans the screen's width, keeping its own top and height.
  heading->setGeometry(0, heading->y(), screen.width(), heading->height());
  // The grid takes the width beside the tree less 15 pixels and the height below its top less 70;
  // e.g. a 1280-wide window with the 220-wide tree gives 1045.
  gridView->resize(window_->width() - tree->width() - 15, window_->height() - gridView->y() - 70);
  tree->resize(tree->width(), window_->height() - tree->y() - 70);
}

}  // namespace common
