// Every test executable runs inside a QApplication so that window tests and
// model tests share one main; tests default to the offscreen platform and,
// like the program, speak Simplified Chinese whatever the machine's locale.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/chinese_locale.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::ChooseChineseSystemLocale();
  QApplication app(argc, argv);
  ui::UseChineseLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
