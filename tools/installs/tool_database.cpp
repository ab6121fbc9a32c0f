/*
 * Setters queue rows by table name, and tables() merges them into the schema from
 * jet::ToolDatabaseTables, built with the current prefixes_, each time it is called; write() hands
 * that result to jet::WriteDatabase.
 */
#include "installs/tool_database.h"

#include <QDir>
#include <QFileInfo>

#include "jet/jet_writer.h"

namespace fixtures {

ToolDatabase& ToolDatabase::prefixes(std::optional<jet::AccountPrefixes> p) {
  prefixes_ = std::move(p);
  return *this;
}

ToolDatabase& ToolDatabase::systemRow(const NamedValues& values) {
  rows_.emplace_back("tbl_system", values);
  return *this;
}

ToolDatabase& ToolDatabase::reconciliation(const NamedValues& values) {
  rows_.emplace_back("科目对账表", values);
  return *this;
}

ToolDatabase& ToolDatabase::formula(const NamedValues& values) {
  rows_.emplace_back("公式", values);
  return *this;
}

std::vector<jet::TableData> ToolDatabase::tables() const {
  std::vector<jet::TableData> all = jet::ToolDatabaseTables(prefixes_);
  // Each queued row is added, in call order, to any table whose name matches exactly. Column names
  // match case-insensitively, and a name that matches no column is dropped. Columns the row does
  // not name stay as null QVariants.
  for (const auto& [table, values] : rows_) {
    for (auto& t : all) {
      if (t.name != table) continue;
      std::vector<QVariant> row(t.columns.size());
      for (const auto& [column, value] : values) {
        for (size_t i = 0; i < t.columns.size(); ++i)
          if (t.columns[i].name.compare(column, Qt::CaseInsensitive) == 0) row[i] = value;
      }
      t.rows.push_back(std::move(row));
    }
  }
  return all;
}

bool ToolDatabase::write(const QString& path, QString* error) const {
  // Creates the parent folder first, so the path may lead into a folder that does not exist yet.
  QDir().mkpath(QFileInfo(path).path());
  return jet::WriteDatabase(path, tables(), error);
}

}  // namespace fixtures
