// The short operating instructions of the help page.
#pragma once

#include <QDialog>

namespace app {

extern const QString kInstructionsText;

class InstructionsWindow : public QDialog {
 public:
  explicit InstructionsWindow(QWidget* parent = nullptr);
};

}  // namespace app
