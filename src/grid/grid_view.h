// Draws a GridModel: header rows and columns stay put while the body scrolls.
// Only the visible cells are painted, so ledgers of tens of thousands of rows
// scroll as fast as short ones.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <algorithm>
#include <climits>
#include <vector>

#include "grid/column_fit.h"
#include "grid/grid_model.h"

namespace grid {

class GridView : public QAbstractScrollArea, private GridObserver {
  Q_OBJECT

 public:
  explicit GridView(QWidget* parent = nullptr);
  ~GridView() override;

  // The model shown; windows and logic units fill it through this reference.
  GridModel& model() { return model_; }
  const GridModel& model() const { return model_; }
  // Shows another model's data (GridModel copies share their data).
  void setModel(const GridModel& model);

  // The cell under a viewport point, or (-1, -1).
  std::pair<int, int> cellAt(const QPoint& point) const;
  // A cell's rectangle in viewport coordinates (its merged block's for merged cells).
  QRect cellRect(int row, int column) const;
  // The width a column is shown with: its own, grown as the grid's content
  // changes so that no amount or date is cut, or the width the user dragged
  // its header border to since the content last changed.
  int shownColumnWidth(int column) const;

 signals:
  void cellDoubleClicked(int row, int column);
  // A right-button press; a body cell under the mouse becomes current first,
  // so a pop-up menu acts on the row the user pointed at.
  void rightButtonPressed(int row, int column, const QPoint& globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void cellsChanging(const Block& cells) override { fit_.cellsChanging(cells); }
  void cellsChanged(const Block& cells) override { fit_.cellsChanged(cells); }
  void cellsReset() override { fit_.reset(); }
  void rowsMoved(int row) override { rowsMovedFrom_ = std::min(rowsMovedFrom_, row); }
  void changed() override { modelChanged(); }
  void modelChanged();
  void relayout();
  void ensureLayout() const;
  void updateScrollBars();
  void scrollToCell(int row, int column);
  int rowAtY(int y) const;     // content coordinates; -1 when none
  int columnAtX(int x) const;  // content coordinates; -1 when none
  QRect contentRect(int row, int column) const;
  QRect blockContentRect(const Block& block) const;
  QPoint toViewport(const QRect& content, int row, int column) const;
  void moveCursor(int row, int column);
  // The column whose right border in the header lies under a viewport point, or -1.
  int borderAt(const QPoint& point) const;

  GridModel model_;
  // Fitted as cells are written; a layout only combines what it kept.
  mutable ColumnFit fit_{model_};
  // Paints the cells, keeping their texts laid out from one paint to the next.
  GridCellPainter cells_{model_};
  mutable bool layoutDirty_ = true;
  bool relayoutQueued_ = false;
  int seenCursorRow_ = -1;
  int seenCursorColumn_ = -1;
  // A change of content, not a move of the current cell alone (which is what
  // most changes of a shown grid are), gives up the widths the user dragged.
  mutable bool contentChanged_ = true;
  int changedCursorRow_ = -1;
  int changedCursorColumn_ = -1;
  mutable std::vector<int> fitted_;
  mutable QHash<int, int> dragged_;  // column -> width the user gave it
  int dragColumn_ = -1;
  // Left or top edge of each column or row, in content pixels, with one extra
  // entry for the far edge. Row edges are laid out again only from the first
  // row that moved, so appending to a long list costs what it appends.
  mutable std::vector<qint64> columnX_;
  mutable std::vector<qint64> rowY_;
  mutable int rowsMovedFrom_ = 0;
};

}  // namespace grid
