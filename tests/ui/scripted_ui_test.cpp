/*
 * Checks that ScriptedUi answers questions, file choices and modal dialogs from queues filled
 * beforehand. Once a queue runs dry it gives false, an empty name or Rejected. It records the
 * questions, messages, file filters, URLs and dialogs it saw.
 */
#include "support/scripted_ui.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

using testsupport::ScriptedUi;

TEST(ScriptedUi, AnswersFromQueuesThenCancels) {
  ScriptedUi ui;
  ui.answer(true);
  ui.chooseFile("/tmp/a.xls");
  ui.chooseDirectory("/tmp");
  EXPECT_TRUE(ui.question("继续?"));
  // Only one answer was queued, so the second question gets false.
  EXPECT_FALSE(ui.question("再来?"));
  EXPECT_EQ(ui.openFileName(nullptr, "打开", {}, "*.xls"), "/tmp/a.xls");
  EXPECT_EQ(ui.saveFileName(nullptr, "保存", {}, {}, "xlsx"), "");
  EXPECT_EQ(ui.directory(nullptr, {}, {}), "/tmp");
  EXPECT_EQ(ui.directory(nullptr, {}, {}), "");
  ui.message("完成");
  ui.openUrl("http://example.invalid/");
  EXPECT_EQ(ui.questions, QStringList({"继续?", "再来?"}));
  EXPECT_EQ(ui.messages, QStringList({"完成"}));
  EXPECT_EQ(ui.fileDialogFilters.first(), "*.xls");
  EXPECT_EQ(ui.openedUrls.size(), 1);
}

TEST(ScriptedUi, ModalActionWorksTheDialog) {
  ScriptedUi ui;
  QDialog dialog;
  dialog.setObjectName("d");
  auto* ok = new QPushButton("确定", &dialog);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  ui.onModal([ok](QDialog&) {
    ok->click();
    return QDialog::Rejected;  // the click decides, not this value
  });
  EXPECT_EQ(ui.runModal(dialog), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());

  QDialog plain;
  ui.modalResult(7);
  EXPECT_EQ(ui.runModal(plain), 7);
  EXPECT_EQ(ui.runModal(plain), QDialog::Rejected);  // empty queue
  // Three runModal calls were made: the one answered by the click and the two on plain.
  EXPECT_EQ(ui.modalDialogs.size(), 3);
}
