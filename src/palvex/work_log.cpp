#include "palvex/work_log.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/day_number.h"

namespace palvex {

namespace {

constexpr int kColumns = 8;
const QString kTable = QStringLiteral("T_GZRZ");

}  // namespace

void WorkLog::SetUpWorkLogGrid(grid::GridModel& grid) {
  static const struct {
    const char* text;
    int width;
  } header[kColumns] = {{"", 0},           {"操作员", 60},    {"操作内容", 200}, {"终端名", 80},
                        {"进入日期", 100}, {"进入时间", 100}, {"退出日期", 100}, {"退出时间", 100}};
  grid.clear();
  grid.setFixedRows(1);
  grid.setColumnCount(kColumns);
  grid.setRowCount(1);
  for (int c = 0; c < kColumns; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(header[c].text));
    grid.setColumnWidth(c, header[c].width);
  }
  grid.alignBlock(0, 0, 0, kColumns - 1, grid::AlignCentre);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
  grid.setPrintTitle(QStringLiteral("工作日志"), QStringLiteral("宋体"), 12, 1);
}

QString WorkLog::WorkLogTimeText(double dayNumber) {
  // Whole seconds: a stored time a hair below the second must not show the one before.
  const int seconds = int(std::lround(jet::MsecsOfDayNumber(dayNumber) / 1000.0)) % 86400;
  const int h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
  if (h == 0 && s == 0) return {};
  return QString::number(h) + QLatin1Char(':') + QString::number(mi) + QLatin1Char(':') +
         QString::number(s);
}

QString WorkLog::WorkLogCountText(const grid::GridModel& grid) {
  return QStringLiteral("查询到 %1 条凭证记录！").arg(grid.rowCount() - 1);
}

QString WorkLog::DeleteQuestion(const grid::GridModel& grid, int row) {
  return grid.cellText(row, 4) + QStringLiteral("：") + grid.cellText(row, 2) +
         QStringLiteral("\r\n\r\n你真的要删除选中的这行记录吗？");
}

namespace {

// Columns 1 to 7 of a grid row for the current record.
QStringList RowTexts(jet::ExternalDatabase& database, int query) {
  return {database.read(query, QStringLiteral("F_YH")),
          database.read(query, QStringLiteral("F_CZNR")),
          database.read(query, QStringLiteral("F_JQM")),
          database.read(query, QStringLiteral("F_JRDATE")),
          WorkLog::WorkLogTimeText(database.readDate(query, QStringLiteral("F_JRTIME"))),
          database.read(query, QStringLiteral("F_TCDATE")),
          WorkLog::WorkLogTimeText(database.readDate(query, QStringLiteral("F_TCTIME")))};
}

}  // namespace

bool WorkLog::LoadWorkLog(const QString& path, const QString& password, grid::GridModel& grid,
                          std::vector<qint64>* entryIds, QString* error) {
  // A file that does not open leaves the object closed, so the query below
  // fails rather than reading the year loaded before.
  const bool opened = database_.open(path, password);
  const QString openError = database_.lastError();
  const int query = database_.query(QStringLiteral(
      "select rowid as entry_id, * from T_GZRZ order by F_JRDATE,F_JRTIME,F_TCDATE,F_TCTIME"));
  grid.setRowCount(1);
  if (entryIds) entryIds->clear();
  if (!query) {
    if (error) *error = opened ? database_.lastError() : openError;
    return false;
  }

  // The rows at once, written in one batch: the view fits its columns once.
  const jet::RecordSet* records = database_.records(query);
  grid.setRowCount(1 + (records ? records->recordCount() : 0));
  grid::GridModel::RowWriter rows(grid);
  int r = 0;
  for (database_.first(query); !database_.atEnd(query) && r + 1 < grid.rowCount();
       database_.next(query)) {
    const QStringList texts = RowTexts(database_, query);
    ++r;
    for (int c = 1; c < kColumns; ++c) rows.setText(r, c, texts[c - 1]);
    if (entryIds)
      entryIds->push_back(qint64(database_.readNumber(query, QStringLiteral("entry_id"))));
  }
  rows.flush();
  grid.setRowCount(r + 1);
  if (grid.rowCount() > 1)
    grid.alignBlock(1, 0, grid.rowCount() - 1, kColumns - 1, grid::AlignLeft);
  return true;
}

std::optional<QStringList> WorkLog::listedEntry(qint64 entryId) {
  const int handle = database_.query(QStringLiteral("select * from T_GZRZ where rowid=") +
                                     QString::number(entryId));
  if (!handle) return std::nullopt;
  database_.first(handle);
  QStringList texts;
  if (!database_.atEnd(handle)) texts = RowTexts(database_, handle);
  database_.close(handle);
  return texts;
}

bool WorkLog::DeleteWorkLogEntry(const QString& path, const QString& password, qint64 entryId,
                                 const grid::GridModel& grid, int row, QString* error,
                                 bool* listStale) {
  if (listStale) *listStale = false;
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  auto stale = [&](const QString& why) {
    if (listStale) *listStale = true;
    return fail(why);
  };
  // Read anew from the disk: the entry goes from the file as it is now,
  // whatever copy is held, since another program may change an entry and
  // keep the file's size and times. The entry is the row at the place it
  // was listed from, and only while the file still shows it as listed;
  // entries of the same date and content, by other users or at other
  // times, stay.
  const std::optional<jet::RowLocation> place = database_.rowLocation(kTable, entryId);
  if (!database_.openAsOnDisk(path, password)) return fail(database_.lastError());
  const std::optional<qint64> now = place ? database_.rowAt(kTable, *place) : std::nullopt;
  if (!now && !database_.lastError().isEmpty()) return fail(database_.lastError());
  QStringList listed;
  for (int c = 1; c < kColumns; ++c) listed << grid.cellText(row, c);
  const std::optional<QStringList> held = now ? listedEntry(*now) : QStringList();
  if (!held) return fail(database_.lastError());
  if (held->isEmpty()) return stale(QStringLiteral("工作日志中已没有这条记录，已重新列出工作日志"));
  if (*held != listed)
    return stale(
        QStringLiteral("这条记录已被其他程序修改，未删除；已重新列出工作日志，请核对后再删除"));
  if (!database_.execute(QStringLiteral("DELETE * from T_GZRZ where rowid=") +
                         QString::number(*now)))
    return fail(database_.lastError());
  const std::optional<QStringList> after = listedEntry(*now);
  if (!after || !after->isEmpty()) return fail(QStringLiteral("记录未能删除"));
  return true;
}

}  // namespace palvex
