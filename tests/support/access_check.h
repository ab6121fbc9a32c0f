// The strict, independent reader of Access files that shares the test data
// (`access-check`): every row of every table read, every index walked and
// compared with the rows. It needs Java; tests that use it skip when it or
// its runtime is missing.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QString AccessCheckProgram() {
  return QString(ORVESSA_TESTDATA_DIR) + "/../tools/access-check/access-check";
}

// What keeps the reader from running, or "" when nothing does.
inline QString AccessCheckMissing() {
  if (!QFileInfo::exists(AccessCheckProgram())) return AccessCheckProgram();
  if (QStandardPaths::findExecutable("java").isEmpty())
    return "java (openjdk-17-jre-headless, installed by scripts/setup)";
  for (const char* jar : {"commons-lang3", "commons-logging"})
    if (!QFileInfo::exists(QString("/usr/share/java/%1.jar").arg(jar)))
      return QString("/usr/share/java/%1.jar (lib%1-java, installed by scripts/setup)").arg(jar);
  return {};
}

// The reader's report when any file fails, "" when every file passes.
inline QString AccessCheckFailures(const QStringList& files, bool write = false) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(AccessCheckProgram(), (write ? QStringList{"--write"} : QStringList{}) + files);
  if (!process.waitForFinished(300000)) return "access-check did not finish";
  const QString output = QString::fromUtf8(process.readAll());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString()
         : output.isEmpty() ? QString("access-check failed")
                            : output;
}

}  // namespace testsupport
