#include "app/run_program.h"

#include <QApplication>

#include "app/start_window.h"
#include "common/app_context.h"
#include "memlib/embedded_skin.h"
#include "ui/qt_ui_services.h"

namespace app {
namespace {

// Runs ReleaseAtExit once, after every window and the context are gone.
struct ExitRoutine {
  ~ExitRoutine() { ReleaseAtExit(); }
};

}  // namespace

void ReleaseAtExit() { memlib::UnloadSkinLibrary(); }

int RunProgram(int argc, char** argv) {
  QApplication application(argc, argv);
  ExitRoutine exitRoutine;
  memlib::LoadSkinLibrary();  // its result is not needed: the look is optional

  ui::LoadQtTranslations();  // without them Qt's own buttons read in English
  ui::QtUiServices ui(ProductName());
  common::AppContext context(ui);
  context.runDirectory = QCoreApplication::applicationDirPath() + "/";

  StartWindow window(context);
  window.show();
  application.exec();
  return 0;
}

}  // namespace app
