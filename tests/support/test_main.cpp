// Every test executable runs inside a QApplication so that window tests and
// model tests share one main. Tests default to the offscreen platform, whose
// screen is made 1024 x 768, the smallest the full-screen windows are laid
// out for, and, like the program, speak Simplified Chinese whatever the
// machine's locale.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/chinese_locale.h"

int main(int argc, char** argv) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" ORVESSA_SOURCE_DIR "/tests/support/offscreen_screen.json");
  ui::ChooseChineseSystemLocale();
  QApplication app(argc, argv);
  ui::UseChineseLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
