// make-demo <rundir>: writes a demo install of each edition under
// <rundir>/demo and the two settings files beside the program that point
// at them, so a fresh build opens on realistic books.
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

#include "installs/demo_books.h"
#include "platform/gbk.h"

namespace {

// The settings files are in GB18030, as the program reads and writes them:
// a run directory whose path GBK cannot hold still round-trips.
bool WriteIni(const QString& path, const QString& section, const QString& dir) {
  const QByteArray bytes = platform::toGb18030("[" + section + "]\r\n安装目录=" + dir + "\r\n");
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo <rundir>\n");
    return 2;
  }
  const QDir run(QString::fromLocal8Bit(argv[1]));
  const QString palvex = QDir::cleanPath(run.absoluteFilePath("demo/palvex"));
  const QString durnak = QDir::cleanPath(run.absoluteFilePath("demo/durnak"));
  QString error;
  if (!QDir().mkpath(palvex) || !fixtures::WriteDemoPalvex(palvex, &error)) {
    std::fprintf(stderr, "make-demo: %s\n", qPrintable(error.isEmpty() ? palvex : error));
    return 1;
  }
  if (!QDir().mkpath(durnak) || !fixtures::WriteDemoDurnak(durnak, &error)) {
    std::fprintf(stderr, "make-demo: %s\n", qPrintable(error.isEmpty() ? durnak : error));
    return 1;
  }
  if (!WriteIni(run.absoluteFilePath("palvex.ini"), "Orvessa安装目录设置", palvex) ||
      !WriteIni(run.absoluteFilePath("durnak.ini"), "VantoroDurnak安装目录设置", durnak)) {
    std::fprintf(stderr, "make-demo: cannot write the settings files in %s\n",
                 qPrintable(run.absolutePath()));
    return 1;
  }
  std::printf("demo installs written under %s\n", qPrintable(run.absoluteFilePath("demo")));
  return 0;
}
