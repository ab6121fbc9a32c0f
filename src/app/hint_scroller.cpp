/*
 * Builds each tick's status-bar hint text by shrinking the leading blanks as the caller's counter
 * grows.
 */
#include "app/hint_scroller.h"

#include <algorithm>

namespace app {

const QString kHintText = QStringLiteral(
    "欢迎使用Orvessa增强工具！首次使用请先在“参数设置”中设置Palvex和Durnak的安装目录。");

std::optional<QString> HintScroller(int& counter, const QString& hint) {
  if (counter >= 150) {
    counter = 0;
    return std::nullopt;
  }
  ++counter;
  return QString(std::max(40 - counter, 0), ' ') + hint;
}

}  // namespace app
