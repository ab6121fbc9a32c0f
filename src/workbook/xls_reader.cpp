#include "workbook/xls_reader.h"

namespace workbook {

ReadResult ReadXls(const QByteArray&) {
  ReadResult r;
  r.error = QStringLiteral("not yet");
  return r;
}

}  // namespace workbook
