// Test fixtures: install trees of both editions and the tool database, built
// from short C++ tables (see tools/installs), plus an independent reader of
// what was written. A test states only what it checks:
//
//   fixtures::PalvexInstall install;  // in a temporary directory
//   install.addAccountSet("001", "市本级");
//   install.addYear("001", 2013)
//       .standardChart()
//       .opening("10101", 5000)
//       .voucher({.date = QDate(2013, 3, 5), .summary = "收到增值税",
//                 .lines = {{"10101", 300}, {"40110101", 0, 300}}});
//   ASSERT_TRUE(install.write());
//   // install.installDir() is what the program holds as the install directory.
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
