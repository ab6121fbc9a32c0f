// Build step: writes the tool database as shipped to the path given.
#include <QString>
#include <cstdio>

#include "jet/tool_database_schema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data.mdb>\n", argv[0]);
    return 2;
  }
  QString error;
  if (!jet::WriteToolDatabase(QString::fromLocal8Bit(argv[1]), &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
