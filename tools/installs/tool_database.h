// Builds the tool's own database with the shipped schema and the rows a test
// states; columns are named, so a row needs only the ones it cares about.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "jet/tool_database_schema.h"

namespace fixtures {

using NamedValues = std::vector<std::pair<QString, QVariant>>;

class ToolDatabase {
 public:
  // No prefixes: `tbl_system` without a row.
  ToolDatabase& prefixes(std::optional<jet::AccountPrefixes> p);
  ToolDatabase& systemRow(const NamedValues& values);       // a further `tbl_system` row
  ToolDatabase& reconciliation(const NamedValues& values);  // a `科目对账表` row
  ToolDatabase& formula(const NamedValues& values);         // a `公式` row

  std::vector<jet::TableData> tables() const;
  bool write(const QString& path, QString* error = nullptr) const;

 private:
  std::optional<jet::AccountPrefixes> prefixes_ = jet::AccountPrefixes{};
  std::vector<std::pair<QString, NamedValues>> rows_;  // table name, values
};

}  // namespace fixtures
