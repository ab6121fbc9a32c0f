// The OLE2 compound file that holds an .xls workbook's streams. Only reading:
// every sector number and chain is checked against the file, chains that run
// in circles or off the end are reported, never followed.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace workbook {

class CompoundFile {
 public:
  // Empty with *error set when the header or the sector tables are unusable.
  static std::optional<CompoundFile> open(const QByteArray& bytes, QString* error);

  // The contents of the first stream of that name (compared without case);
  // empty with *error set when it is missing or damaged.
  std::optional<QByteArray> stream(const QString& name, QString* error) const;
  bool hasStream(const QString& name) const;

 private:
  struct Entry {
    QString name;
    int type = 0;  // 1 storage, 2 stream, 5 root
    quint32 start = 0;
    quint64 size = 0;
  };
  explicit CompoundFile(const QByteArray& bytes) : bytes_(bytes) {}
  // The sectors of a chain; `limit` is the number of sectors that exist.
  bool chain(const std::vector<quint32>& table, quint64 limit, quint32 start,
             std::vector<quint32>& out, QString* error) const;
  bool readBig(quint32 start, quint64 size, QByteArray& out, QString* error) const;
  const Entry* find(const QString& name) const;

  QByteArray bytes_;
  int sectorSize_ = 512;
  quint64 sectorsInFile_ = 0;
  int miniSectorSize_ = 64;
  quint32 miniCutoff_ = 4096;
  std::vector<quint32> fat_;
  std::vector<quint32> miniFat_;
  std::vector<Entry> entries_;
  QByteArray miniStream_;
};

}  // namespace workbook
