#include "app/run_program.h"

#include <QApplication>

namespace app {

int RunProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  return 0;
}

}  // namespace app
