// The strict, independent reader of Access files that shares the test data
// (`access-check`): every row of every table read, every index walked and
// compared with the rows. It needs Java; tests that use it skip when it or
// its runtime is missing.
#pragma once

#include <QFile>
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

// How far the reader goes beyond reading: adding and removing a row in
// every table, or deleting every row through its strict writer, which
// rebalances every index page as Access-like writers do.
enum class AccessCheckMode { Read, Write, DeleteAll };

// The reader's report when any file fails, "" when every file passes. The
// writing modes change the files: give them copies.
inline QString AccessCheckFailures(const QStringList& files,
                                   AccessCheckMode mode = AccessCheckMode::Read) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  const QStringList options = mode == AccessCheckMode::Write       ? QStringList{"--write"}
                              : mode == AccessCheckMode::DeleteAll ? QStringList{"--delete-all"}
                                                                   : QStringList{};
  process.start(AccessCheckProgram(), options + files);
  if (!process.waitForFinished(300000)) return "access-check did not finish";
  const QString output = QString::fromUtf8(process.readAll());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString()
         : output.isEmpty() ? QString("access-check failed")
                            : output;
}

// Writes with the same library a file whose work-log table T_GZRZ holds
// `rows` rows under three indexes spanning many pages (see make-indexed);
// false when it cannot run.
inline bool MakeIndexedWorkLog(const QString& file, int rows, const QString& format = "V2000") {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString(ORVESSA_TESTDATA_DIR) + "/../tools/access-check/make-indexed",
                {file, format, QString::number(rows)});
  return process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0 && QFileInfo::exists(file);
}

// The reader's report on `files` as they are and, for each, on a copy beside
// it emptied through the strict writer; "" when all pass.
inline QString AccessCheckWithDeleteAllFailures(const QStringList& files) {
  QStringList copies;
  for (const QString& file : files) {
    const QString copy = file + ".delete-all";
    QFile::remove(copy);
    if (!QFile::copy(file, copy)) return "cannot copy " + file;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    copies << copy;
  }
  const QString read = AccessCheckFailures(files);
  const QString emptied = AccessCheckFailures(copies, AccessCheckMode::DeleteAll);
  for (const QString& copy : copies) QFile::remove(copy);
  return read + emptied;
}

}  // namespace testsupport
