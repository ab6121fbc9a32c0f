// Reading files that may be damaged: libmdb trusts every pointer and count
// it finds, so it reads pages through a guarded stream that bounds how many
// pages one read may take, what it walks is checked before it walks it, and
// the reader checks what came back against what the file says it holds.
#pragma once

#include <QString>
#include <memory>

// After the C++ headers: it includes glib inside extern "C".
#include <mdbtools.h>

namespace jet {

// The message for a file that cannot be read whole; `detail` says where.
QString DamagedFileMessage(const QString& path, const QString& detail);

// Whether the file at `path` of `size` bytes can be an Access file at all:
// a known version in its header and a whole number of pages. Sets `error`.
bool CheckFileShape(const QString& path, qint64 size, QString* error);

// The catalog of the file, every object of it, or false with `error`: a
// catalog that holds fewer entries than its table's row count, or whose
// reads ran past what a sound file needs, is damaged.
class PageReadGuard;
bool ReadCatalogWhole(MdbHandle* mdb, PageReadGuard& guard, const QString& path, QString* error);

// Whether libmdb can walk the table's pages: it follows the usage map
// without looking at it first.
bool UsageMapSound(const MdbTableDef* table);

// The catalog entry of the table `name` (any letter case); nullptr when none.
// Forms and reports may share a table's name, so the kind matters.
MdbCatalogEntry* TableEntry(MdbHandle* mdb, const char* name);

// Whether the value libmdb found for `column` in the current row lies within
// its page and, for a long value, names a length the file can hold.
bool ValueFits(MdbHandle* mdb, const MdbColumn* column, qint64 fileSize);

// Whether a memo or OLE value libmdb found for `column` in the current row,
// when kept outside the row, lies on long-value pages: every page its chain
// names is a data page marked as holding long values, with the row named.
// Else `detail` says which page is not; libmdb would read its bytes as the
// value. Call after ValueFits.
bool LongValueSound(MdbHandle* mdb, const MdbColumn* column, qint64 fileSize, QString* detail);

// Takes over the page reads of an open handle. Each guarded operation (the
// catalog, one table) may read a bounded number of pages: a few passes over
// the file plus a few per row read, enough for every sound file, while a
// loop in a damaged page chain runs out and ends as a failed read.
class PageReadGuard {
 public:
  // nullptr when the file cannot be reopened for the guard.
  static std::unique_ptr<PageReadGuard> attach(MdbHandle* mdb, const QString& path);
  ~PageReadGuard();
  PageReadGuard(const PageReadGuard&) = delete;
  PageReadGuard& operator=(const PageReadGuard&) = delete;

  // Starts an operation: its budget of page reads starts afresh.
  void begin(int pagesPerRow);
  // Before the rows of `table`: each may add a page per long value.
  void beginRows(const MdbTableDef* table);
  void rowRead();
  qint64 rowsRead() const;
  // Lets the operation read as if `rows` rows had been read already.
  void allowRows(qint64 rows);
  // What went wrong since begin(), "" when nothing did.
  QString problem() const;

  struct Stream;  // the state the stream's callbacks share with the guard

 private:
  PageReadGuard() = default;
  std::shared_ptr<Stream> stream_;
};

}  // namespace jet
