// Runs one of the independent reader scripts beside these tests with Debian's
// python and returns the JSON it prints.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace workbook_test {

inline QJsonObject RunPythonReader(const QString& script, const QString& path, QString* error) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/") + script, path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    *error = QString::fromUtf8(p.readAllStandardError());
    return {};
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
  if (parse.error != QJsonParseError::NoError) *error = parse.errorString();
  return doc.object();
}

}  // namespace workbook_test
