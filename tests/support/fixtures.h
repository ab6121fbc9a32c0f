// Test fixtures: install trees of both editions and the tool database, built
// from short C++ tables (see tools/installs), plus an independent reader of
// what was written.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "installs/demo_books.h"
#include "installs/durnak_install.h"
#include "installs/palvex_install.h"
#include "installs/standard_chart.h"
#include "installs/tool_database.h"

namespace fixtures {

// A table as `mdb-export` prints it: the header row first, then one list per
// row; dates as "yyyy-MM-dd HH:mm:ss". Nothing when mdb-export fails.
std::optional<std::vector<QStringList>> ExportTable(const QString& path, const QString& table);

// Column `column` of every data row of an exported table.
QStringList ExportColumn(const std::vector<QStringList>& table, const QString& column);

}  // namespace fixtures
