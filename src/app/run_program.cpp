#include "app/run_program.h"

#include <QApplication>

#include "app/start_window.h"
#include "common/app_context.h"
#include "memlib/embedded_skin.h"
#include "ui/chinese_locale.h"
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
  ui::ChooseChineseSystemLocale();
  QApplication application(argc, argv);
  ui::UseChineseLocale();  // without it Qt's own buttons and calendars read in English
  ExitRoutine exitRoutine;
  memlib::LoadSkinLibrary();  // its result is not needed: the look is optional

  ui::QtUiServices ui(ProductName());
  common::AppContext context(ui);
  context.runDirectory = QCoreApplication::applicationDirPath() + "/";

  StartWindow window(context);
  window.show();
  application.exec();
  return 0;
}

}  // namespace app
