// The one "please wait" window: modeless over the window whose handler is
// working through a long list; the caller sets the maximum, advances it once
// per step and destroys it when done.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QProgressBar;

namespace common {

class ProgressWindow : public QDialog {
 public:
  // Shows itself at once over owner; the position starts at 0.
  explicit ProgressWindow(QWidget* owner, const QString& title = {});

  void setMaximum(int maximum);
  void setPosition(int position);
  void advance() { setPosition(position() + 1); }
  // setPosition, and the windows repaint when some time has passed since they
  // last did; the user's input waits until the work is done.
  void setPositionAndPaint(int position);
  int position() const;
  int maximum() const;

 private:
  QProgressBar* bar_;
  int maximum_ = 0;
  QElapsedTimer sincePaint_;
};

}  // namespace common
