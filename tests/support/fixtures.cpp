/*
 * Turns an Access table into rows by running mdb-export with fixed date and time formats and
 * parsing its CSV output. ExportColumn then picks one column's data values by header name.
 */
#include "support/fixtures.h"

#include <QProcess>

namespace fixtures {
namespace {

// mdb-export's CSV: fields quoted with '"', quotes doubled, newlines allowed
// inside quotes.
std::vector<QStringList> ParseCsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  // any marks that the current line has content, so a last line without a newline is kept, even
  // when it is a lone quoted empty field.
  bool any = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote: "a""b" gives a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row << field;
      field.clear();
    } else if (c == '\n') {
      row << field;
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
    } else if (c != '\r') {
      field += c;
      any = true;
    }
  }
  if (any || !row.isEmpty()) {
    row << field;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::optional<std::vector<QStringList>> ExportTable(const QString& path, const QString& table) {
  QProcess p;
  // -D and -T print dates and datetimes in the same layout, the one the tests compare against.
  p.start("mdb-export", {"-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", path, table});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  return ParseCsv(QString::fromUtf8(p.readAllStandardOutput()));
}

QStringList ExportColumn(const std::vector<QStringList>& table, const QString& column) {
  QStringList values;
  if (table.empty()) return values;
  // The header row locates the column, and an unknown name yields an empty list. value() gives ""
  // for rows shorter than the index.
  const int index = table.front().indexOf(column);
  if (index < 0) return values;
  for (size_t i = 1; i < table.size(); ++i) values << table[i].value(index);
  return values;
}

}  // namespace fixtures
