// tool-database-writer <data.mdb> <statement>...: another running copy of the
// program, for the tests of writes from two copies. Each statement is its own
// write, as a save outside a transaction is.
#include <QCoreApplication>
#include <cstdio>

#include "jet/connection.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: tool-database-writer <data.mdb> <statement>...\n");
    return 2;
  }
  jet::Connection connection;
  if (!connection.openToolDatabase(args[1])) {
    std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
    return 1;
  }
  jet::RecordSet records(connection);
  for (qsizetype i = 2; i < args.size(); ++i) {
    if (!records.open(args[i])) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(args[i]), qPrintable(records.lastError()));
      return 1;
    }
  }
  return 0;
}
