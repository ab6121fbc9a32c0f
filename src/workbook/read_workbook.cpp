/*
 * Turns a workbook path or its bytes into a ReadResult. ReadWorkbook opens and size-checks the
 * file, then hands all its bytes to ReadWorkbookBytes, which chooses the xlsx or xls reader by the
 * leading signature and otherwise builds a user-facing error. ReadWorkbook prefixes any failure
 * with the file's native path.
 */
#include "workbook/read_workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/paths.h"

#include "workbook/xls_reader.h"
#include "workbook/xlsx_reader.h"

namespace workbook {

QString FindUserWorkbook(const QString& folder, const QString& fileName) {
  // For "tl_zz.XLT" the second candidate is "tl_zz.xlsx"; a name already ending in .xlsx is simply
  // tried twice.
  const QString base = QFileInfo(fileName).completeBaseName();
  for (const QString& name : {fileName, base + QStringLiteral(".xlsx")}) {
    const QString path = platform::resolve(folder + QLatin1Char('/') + name);
    if (QFileInfo(path).isFile()) return path;
  }
  // Empty only when neither candidate is an existing regular file.
  return {};
}

QString TooLargeMessage() { return QStringLiteral("工作表过大，无法读取"); }

ReadResult ReadWorkbookBytes(const QByteArray& bytes) {
  static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Either of the two zip signatures selects the xlsx reader.
  if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06")) return ReadXlsx(bytes);
  if (bytes.startsWith(compoundFile)) return ReadXls(bytes);
  ReadResult result;
  // Excel 2.x to 4.x kept a bare BIFF stream, without the compound file.
  const bool oldBiff = bytes.size() >= 4 && bytes[0] == '\x09' &&
                       (bytes[1] == '\x00' || bytes[1] == '\x02' || bytes[1] == '\x04');
  if (oldBiff) {
    result.error = QStringLiteral(
        "这是Excel 2.x至4.x格式的工作簿，无法读取；请在Excel中另存为Excel 97-2003或更新的格式");
    return result;
  }
  result.error = bytes.isEmpty() ? QStringLiteral("文件是空的")
                                 : QStringLiteral("文件不是可识别的Excel工作簿（.xls 或 .xlsx）");
  return result;
}

ReadResult ReadWorkbook(const QString& path) {
  ReadResult result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = QStringLiteral("无法打开文件“%1”：%2")
                       .arg(QDir::toNativeSeparators(path), file.errorString());
    return result;
  }
  // Workbooks of this kind are a few megabytes; a far larger file is not one.
  if (file.size() > qint64(1) << 30) {
    result.error =
        QStringLiteral("“%1”：文件过大，不是可读取的工作簿").arg(QDir::toNativeSeparators(path));
    return result;
  }
  result = ReadWorkbookBytes(file.readAll());
  if (!result.ok())
    result.error = QStringLiteral("“%1”：%2").arg(QDir::toNativeSeparators(path), result.error);
  return result;
}

}  // namespace workbook
