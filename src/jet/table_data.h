// Tables as plain data: what the writer turns into a new Access file, what
// fixtures are described with, and where each stored row lies in its file.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace jet {

enum class ColumnType {
  Text,      // up to 255 characters; `size` is the length in characters
  Memo,
  Byte,
  Integer,   // 16-bit
  Long,      // 32-bit
  Double,
  Currency,
  DateTime,  // values are OLE automation day numbers (double) or QDate/QDateTime
  YesNo,
};

struct ColumnDef {
  QString name;
  ColumnType type = ColumnType::Text;
  int size = 255;
  bool autoNumber = false;  // Long only
};

// A row is one QVariant per column; an invalid QVariant is NULL.
struct TableData {
  QString name;
  std::vector<ColumnDef> columns;
  std::vector<std::vector<QVariant>> rows;
};

// Where a stored row lies in its file: the data page and the row's slot on it.
struct RowLocation {
  std::uint32_t page = 0;
  std::uint16_t row = 0;
};

}  // namespace jet
