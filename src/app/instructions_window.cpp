#include "app/instructions_window.h"

#include <QPlainTextEdit>

namespace app {

// The third line begins with an ideographic space (U+3000).
const QString kInstructionsText = QStringLiteral(
    "\r\n   一、为什么科目汇总表已成功导入,旬月报还是取不数?\r\n"
    "   答:由于会计账上的功能收支科目编码比月报/旬报科目编码多了编码前缀,如5012010101,前缀为501,"
    "因此应设置好科目编码前缀。\r\n"
    "\u3000问题解决方法：请在“参数设置--系统参数配置”设置好科目编码前缀。\r\n\r\n"
    "   二、报表取数后，金额前多了人民币符合￥，能复制到旬月报系统中吗？\r\n"
    "   答：报表取数后，在导出Excel表后人民币符合￥自然就消失了,能能复制到旬月报系统中。");

InstructionsWindow::InstructionsWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("InstructionsWindow");
  setWindowTitle("操作说明");
  setFixedSize(458, 457);
  auto* box = new QPlainTextEdit(this);
  box->setObjectName("编辑框1");
  box->setGeometry(4, 4, 449, 422);
  // The edit control keeps "\r\n"; a Qt document breaks lines at "\n".
  box->setPlainText(QString(kInstructionsText).replace("\r\n", "\n"));
  box->setReadOnly(true);
}

}  // namespace app
