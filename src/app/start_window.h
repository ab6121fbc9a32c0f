// The window that stays open for the whole run: it reads the program-wide
// settings, owns the shared connection and opens every tool window from the
// buttons of its four navigation pages.
#pragma once

#include <QMainWindow>
#include <array>

class QLabel;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace common {
struct AppContext;
}

namespace app {

// The program's name: the start window's title, the tray icon's tip and the
// title of every message box given none.
QString ProductName();

class StartWindow : public QMainWindow {
 public:
  // Builds the controls and runs InitStartWindow.
  explicit StartWindow(common::AppContext& context, QWidget* parent = nullptr);
  ~StartWindow() override;

  // Reads the settings and opens the tool database; safe to run again on the
  // open window (the install-directory dialogs do after a save).
  void InitStartWindow();
  // Makes navigation label index (0..3) red, the others teal, and shows its page.
  void NavigationLabels(int index);
  // A page button's click: opens the window registered for it, if any.
  void OpenWindowOf(const QString& controlName);

  QString statusHint() const;
  int hintCounter() const { return hintCounter_; }
  void tickHint();  // one tick of 时钟2

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildBanner();
  void buildPages();
  void readPrefixes();

  common::AppContext& context_;
  QLabel* versionLabel_ = nullptr;
  std::array<QLabel*, 4> navigationLabels_{};
  QTabWidget* pages_ = nullptr;
  QLabel* hintPart_ = nullptr;
  QTimer* hintTimer_ = nullptr;
  QSystemTrayIcon* trayIcon_ = nullptr;
  int hintCounter_ = 0;
};

}  // namespace app
