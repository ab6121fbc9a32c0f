// How a window stays painted through a long fill (a whole-year search, a
// ledger over several years, a summary of the chart) and shows how far it
// has got. The fill reports its steps here; about ten times a second the
// progress shown is brought up to date and the pending events other than
// the user's input are processed, so the window and the growing grid paint
// (the grid lays out only what came since). Input waits until the fill is
// done: the fill's controls are not pressed again, nor its window closed,
// halfway through.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QWidget;

namespace common {

class ProgressWindow;

class FillProgress {
 public:
  using Show = std::function<void(int position, int maximum)>;

  // Shows the steps through `show`.
  explicit FillProgress(Show show);
  // Shows the steps in the ProgressWindow titled `title` over `owner`, opened
  // at the first step and closed when this goes.
  FillProgress(QWidget* owner, const QString& title);
  // Shows the steps on a bar of the window itself and the latest status in a
  // label beside it, both shown while this lives.
  FillProgress(QProgressBar* bar, QLabel* label);
  ~FillProgress();
  FillProgress(const FillProgress&) = delete;
  FillProgress& operator=(const FillProgress&) = delete;

  // Opens the ProgressWindow before the first step.
  void open();
  // Closes the ProgressWindow before what follows the work is said.
  void close();
  // `position` of `maximum` steps done; a status that is not empty replaces
  // the one shown in the label.
  void step(int position, int maximum, const QString& status = {});
  // The same, in the form the logic units take.
  std::function<void(int, int)> steps() {
    return [this](int position, int maximum) { step(position, maximum); };
  }

 private:
  Show show_;
  QWidget* owner_ = nullptr;
  QString title_;
  std::unique_ptr<ProgressWindow> window_;
  QProgressBar* bar_ = nullptr;
  QLabel* label_ = nullptr;
  QString status_;
  QElapsedTimer sinceShown_;
};

}  // namespace common
