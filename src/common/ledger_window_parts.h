// Building blocks the ledger windows of both editions share: named controls at
// fixed places, the toolbar with its picture buttons, and the full-screen
// placement their size-change handlers apply.
#pragma once

#include <QIcon>
#include <QRect>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace grid {
class GridModel;
}
namespace ui {
class UiServices;
}

namespace common {

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place);
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& text,
                       const QRect& place);
// A button with an optional hover hint.
QPushButton* AddPictureButton(QWidget* parent, const QString& name, const QString& text,
                              const QString& hint, const QRect& place);
QLineEdit* AddEdit(QWidget* parent, const QString& name, const QRect& place);
// A window title: large bold text.
QLabel* AddTitle(QWidget* parent, const QString& name, const QString& text, const QRect& place);
// The account-set tree's pictures: a drive for its root, a folder for each
// set. Drawn rather than taken from the style, whose pictures are image files
// decoded at three sizes each as every window with a tree opens.
QIcon SetTreeRootIcon();
QIcon SetTreeSetIcon();
// The toolbar panel across the top, and a vertical separator on it.
QFrame* AddToolbar(QWidget* parent);
QFrame* AddSeparator(QFrame* toolbar, const QString& name, int x);

// The screen the window is on: its width and height.
QRect ScreenArea(const QWidget* window);
// Places the window at 0,0, sized to the screen less the given margins.
void PlaceOnScreen(QWidget* window, int widthLess, int heightLess);

// Keeps a hint at the window's right edge, centred on its row: on one line
// where that leaves the controls left of `leftLimit` free, else wrapped into
// the room right of them.
void PlaceHintAtRightEdge(QLabel* hint, int leftLimit, int rowCentre);

// The search windows' panes follow the window's size: the grid fills it above
// the bottom group, the tree runs down beside both groups.
void LayOutSearchPanes(const QWidget* window, QWidget* tree, QWidget* topGroup,
                       QWidget* bottomGroup, QWidget* gridView);
// Writes the grid to a spreadsheet file the user names and opens it.
void QuickExportGrid(ui::UiServices& ui, const grid::GridModel& grid, QWidget* parent);
// Takes the account under the cursor of an account search list into the
// account and code boxes and hides the list.
void PickAccountSearchHit(ui::UiServices& ui, const grid::GridModel& searchGrid,
                          QComboBox* accountBox, QLineEdit* codeBox, QWidget* searchView,
                          QWidget* parent);

// The code a query button builds: the code box's, unless the user typed into
// the account combo after the code box was last set; then the code box takes
// the number that leads the typed text, or "" when the text has none, so a
// typed name never builds the account chosen before it.
void WatchTypedAccount(QComboBox* accountBox, QLineEdit* codeBox);
QString QueryCode(QComboBox* accountBox, QLineEdit* codeBox);

}  // namespace common
