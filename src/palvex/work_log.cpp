#include "palvex/work_log.h"

#include <QDateTime>
#include <cmath>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/day_number.h"
#include "palvex/sql_values.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

constexpr int kColumns = 8;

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
  const QTime time = jet::DateTimeOfDayNumber(dayNumber).time();
  // Whole seconds: a stored time a hair below the second must not show the one before.
  const int seconds = int(std::lround(time.msecsSinceStartOfDay() / 1000.0)) % 86400;
  const int h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
  if (h == 0 && s == 0) return {};
  return QStringLiteral("%1:%2:%3").arg(h).arg(mi).arg(s);
}

QString WorkLog::WorkLogCountText(const grid::GridModel& grid) {
  return QStringLiteral("查询到 %1 条凭证记录！").arg(grid.rowCount() - 1);
}

QString WorkLog::DeleteQuestion(const grid::GridModel& grid, int row) {
  return grid.cellText(row, 4) + QStringLiteral("：") + grid.cellText(row, 2) +
         QStringLiteral("\r\n\r\n你真的要删除选中的这行记录吗？");
}

bool WorkLog::LoadWorkLog(const QString& path, const QString& password, grid::GridModel& grid) {
  // A file that does not open leaves the object closed, so the query below
  // fails rather than reading the year loaded before.
  database_.open(path, password);
  const int query = database_.query(
      QStringLiteral("select * from T_GZRZ order by F_JRDATE,F_JRTIME,F_TCDATE,F_TCTIME"));
  grid.setRowCount(1);
  if (!query) return false;

  int r = 0;
  for (database_.first(query); !database_.atEnd(query); database_.next(query)) {
    grid.setRowCount(++r + 1);
    grid.setCellText(r, 1, database_.read(query, QStringLiteral("F_YH")));
    grid.setCellText(r, 2, database_.read(query, QStringLiteral("F_CZNR")));
    grid.setCellText(r, 3, database_.read(query, QStringLiteral("F_JQM")));
    grid.setCellText(r, 4, database_.read(query, QStringLiteral("F_JRDATE")));
    grid.setCellText(r, 5, WorkLogTimeText(database_.readDate(query, QStringLiteral("F_JRTIME"))));
    grid.setCellText(r, 6, database_.read(query, QStringLiteral("F_TCDATE")));
    grid.setCellText(r, 7, WorkLogTimeText(database_.readDate(query, QStringLiteral("F_TCTIME"))));
  }
  if (grid.rowCount() > 1)
    grid.alignBlock(1, 0, grid.rowCount() - 1, kColumns - 1, grid::AlignLeft);
  return true;
}

int WorkLog::countEntries(const QString& where) {
  const int handle = database_.query(QStringLiteral("select count(*) as n from T_GZRZ") + where);
  if (!handle) return -1;
  database_.first(handle);
  const int n = database_.read(handle, QStringLiteral("n")).toInt();
  database_.close(handle);
  return n;
}

bool WorkLog::DeleteWorkLogEntries(const QString& path, const QString& password,
                                   const QString& entryDateText, const QString& content) {
  const std::optional<double> day = jet::ParseJetDate(entryDateText.trimmed());
  if (!day) return false;
  // Opened afresh, so that the rows go from the file as it is now, should it
  // have changed since the listing (an unchanged file is not read again).
  if (!database_.open(path, password)) return false;
  const QDate d = jet::DateTimeOfDayNumber(*day).date();
  const QString literal = text::AccessDateLiteral(d.year(), d.month(), d.day());
  const QString where = QStringLiteral(" where F_JRDATE between ") + literal +
                        QStringLiteral(" and ") + literal + QStringLiteral(" and F_CZNR=") +
                        Quoted(content);
  // Success is what the file shows afterwards: entries were there, the
  // statement ran, and none of them is left.
  if (countEntries(where) < 1) return false;
  if (!database_.execute(QStringLiteral("DELETE * from T_GZRZ") + where)) return false;
  return countEntries(where) == 0;
}

}  // namespace palvex
