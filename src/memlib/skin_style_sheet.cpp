#include "memlib/skin_style_sheet.h"

namespace memlib {

// A calm light theme with the start window's teal (0, 128, 128) as accent and
// its pale panel (232, 244, 244) for hover. Labels keep their own colours: some
// windows colour them in code to mark the current page.
const QString& SkinStyleSheet() {
  static const QString sheet = QStringLiteral(R"(
QMainWindow, QDialog { background-color: rgb(246, 250, 250); }
QMenuBar { background-color: rgb(246, 250, 250); border-bottom: 1px solid rgb(200, 222, 222); }
QMenuBar::item:selected, QMenu::item:selected {
  background-color: rgb(0, 128, 128); color: white;
}
QMenu { background-color: white; border: 1px solid rgb(170, 204, 204); }
QMenu::item { padding: 4px 22px; }
QPushButton, QToolButton {
  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                    stop:0 rgb(255, 255, 255), stop:1 rgb(226, 240, 240));
  border: 1px solid rgb(120, 176, 176); border-radius: 3px; padding: 3px 12px;
  min-height: 18px;
}
QPushButton:hover, QToolButton:hover { background-color: rgb(232, 244, 244); }
QPushButton:pressed, QToolButton:pressed, QToolButton:checked {
  background-color: rgb(200, 228, 228);
}
QPushButton:default { border: 2px solid rgb(0, 128, 128); }
QPushButton:disabled, QToolButton:disabled {
  color: rgb(150, 160, 160); border-color: rgb(200, 210, 210); background-color: rgb(240, 242, 242);
}
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QPlainTextEdit, QTextEdit {
  background-color: white; border: 1px solid rgb(160, 196, 196); border-radius: 2px;
  padding: 1px 3px; selection-background-color: rgb(0, 128, 128);
}
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus {
  border: 1px solid rgb(0, 128, 128);
}
QComboBox QAbstractItemView {
  background-color: white; selection-background-color: rgb(0, 128, 128);
}
QGroupBox { border: 1px solid rgb(170, 204, 204); border-radius: 3px; margin-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QTabWidget::pane { border: 1px solid rgb(170, 204, 204); background-color: white; }
QTabBar::tab {
  background-color: rgb(226, 240, 240); border: 1px solid rgb(170, 204, 204);
  padding: 4px 14px; margin-right: 1px;
}
QTabBar::tab:selected { background-color: white; border-bottom-color: white; }
QTabBar::tab:hover { background-color: rgb(232, 244, 244); }
QHeaderView::section {
  background-color: rgb(226, 240, 240); border: none;
  border-right: 1px solid rgb(180, 210, 210); border-bottom: 1px solid rgb(180, 210, 210);
  padding: 2px 4px;
}
QTableView, QTreeView, QListView {
  background-color: white; gridline-color: rgb(200, 222, 222);
  selection-background-color: rgb(0, 128, 128); selection-color: white;
}
QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: rgb(226, 240, 240); }
QCalendarWidget QToolButton {
  color: rgb(0, 64, 64); background-color: transparent; border: none; padding: 2px 6px;
}
QCalendarWidget QToolButton:hover { background-color: rgb(200, 228, 228); }
QProgressBar {
  border: 1px solid rgb(160, 196, 196); border-radius: 2px; background-color: white;
  text-align: center;
}
QProgressBar::chunk { background-color: rgb(0, 128, 128); }
QStatusBar { background-color: rgb(232, 244, 244); }
QToolTip { background-color: white; border: 1px solid rgb(0, 128, 128); }
)");
  return sheet;
}

}  // namespace memlib
