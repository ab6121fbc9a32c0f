// The tool's about box.
#pragma once

#include <QDialog>

namespace app {

class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace app
