/*
 * A fixed-size about box that shows the tool's name, version and what the tool does, laid out at
 * absolute positions, with one button that closes it. Building it only creates child widgets;
 * showing it and deleting it are left to the caller.
 */
#include "app/about_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace app {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutDialog");
  setWindowTitle("关于...");
  setFixedSize(440, 312);

  // The name is drawn six points larger than the default font, in bold.
  auto* name = new QLabel("Orvessa增强工具", this);
  name->setObjectName("产品名称");
  name->setGeometry(30, 30, 380, 36);
  QFont font = name->font();
  font.setPointSize(font.pointSize() + 6);
  font.setBold(true);
  name->setFont(font);

  auto* version = new QLabel("版本号:V20170522", this);
  version->setObjectName("版本号");
  version->setGeometry(30, 76, 380, 22);

  auto* description = new QLabel(
      "本工具直接读取Palvex和Durnak的账套数据库，查询总账、明细账、跨年度明细账、"
      "科目汇总表、资产负债表和记账凭证，查询结果均可导出Excel表格；并可从科目汇总表"
      "或财政一体化导出的Excel文件取数，自动填报财政月报、旬报和库存现金流量表。",
      this);
  description->setObjectName("功能说明");
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description->setGeometry(30, 110, 380, 120);

  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("确定按钮");
  ok->setGeometry(330, 262, 80, 28);
  // As the default button, Enter anywhere in the box accepts it.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace app
