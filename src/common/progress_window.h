// The one "please wait" window: modeless over the window whose handler is
// working through a long list; the caller sets the maximum, advances it once
// per step and destroys it when done.
#pragma once

#include <QDialog>

class QProgressBar;

namespace common {

class ProgressWindow : public QDialog {
 public:
  // Shows itself at once over owner; the position starts at 0.
  explicit ProgressWindow(QWidget* owner, const QString& title = {});

  void setMaximum(int maximum);
  void setPosition(int position);
  void advance() { setPosition(position() + 1); }
  int position() const;
  int maximum() const;

 private:
  QProgressBar* bar_;
  int maximum_ = 0;
};

}  // namespace common
