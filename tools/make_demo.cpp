// make-demo <rundir>: writes a demo install of each edition under
// <rundir>/demo and the two settings files beside the program that point
// at them, so a fresh build opens on realistic books.
#include <iconv.h>

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

#include "installs/demo_books.h"

namespace {

// The settings files are in the system's code page, as the program reads them.
QByteArray ToGbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == iconv_t(-1)) return {};
  QByteArray out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.constData());
  size_t inLeft = size_t(utf8.size());
  char* outPtr = out.data();
  size_t outLeft = size_t(out.size());
  const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == size_t(-1)) return {};
  out.resize(out.size() - int(outLeft));
  return out;
}

bool WriteIni(const QString& path, const QString& section, const QString& dir) {
  const QByteArray bytes = ToGbk("[" + section + "]\r\n安装目录=" + dir + "\r\n");
  if (bytes.isEmpty()) return false;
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
