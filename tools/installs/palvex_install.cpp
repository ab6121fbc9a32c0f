// Older-edition install trees. T_KMHZ is derived here, children before
// parents, so that a parent's row carries its sub-accounts as the package's
// own month-end posting leaves it.
#include "installs/palvex_install.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <array>

#include "installs/standard_chart.h"
#include "jet/jet_writer.h"

namespace fixtures {
namespace {

using jet::ColumnDef;
using jet::ColumnType;

ColumnDef Text(const char* name, int size) { return {name, ColumnType::Text, size}; }
ColumnDef Number(const char* name, ColumnType type) { return {name, type, 0}; }

// Returns the time as a fraction of a day, so 18:00 gives 64800000 / 86400000 = 0.75. An invalid
// time gives 0.
double TimeOfDay(const QDateTime& t) {
  return t.isValid() ? t.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
}

// Only the date part is kept, because the time of day goes to a separate column.
QVariant DateOrNull(const QDateTime& t) { return t.isValid() ? QVariant(t.date()) : QVariant(); }

}  // namespace

// The default file name is ZW plus the year plus .MDB, for example ZW2012.MDB.
PalvexInstall::Year::Year(QString folderPath, int year)
    : folder_(std::move(folderPath)), year_(year), fileName_(QString("ZW%1.MDB").arg(year)) {}

PalvexInstall::Year::AccountRow& PalvexInstall::Year::accountRow(const QString& code) {
  auto it = accountIndex_.constFind(code);
  if (it != accountIndex_.constEnd()) return accounts_[it.value()];
  accountIndex_.insert(code, accounts_.size());
  // A new row starts with the normal direction for its code and no opening of its own. It is
  // written to T_KMHZ and has no explicit month totals.
  accounts_.push_back({code, QString(), NormalDirectionOf(code), std::nullopt, true, {}});
  return accounts_.back();
}

// An empty direction keeps the current one, and an unset opening keeps any earlier one.
PalvexInstall::Year& PalvexInstall::Year::account(const QString& code, const QString& name,
                                                  const QString& direction,
                                                  std::optional<double> opening) {
  AccountRow& a = accountRow(code);
  a.name = name;
  if (!direction.isEmpty()) a.direction = direction;
  if (opening) a.opening = opening;
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::standardChart() {
  for (const auto& a : StandardChart()) {
    AccountRow& row = accountRow(a.code);
    if (row.name.isEmpty()) row.name = a.name;
  }
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::opening(const QString& code, double value) {
  // An explicit opening replaces the sum that tables() would otherwise derive from the children.
  accountRow(code).opening = value;
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::monthTotals(const QString& code, int month, double debit,
                                                      double credit) {
  // These values replace the computed totals for that month. They also stop children from adding
  // to this account in that month.
  accountRow(code).explicitTotals[month] = {debit, credit};
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::withoutTotalsRow(const QString& code) {
  // The account stays in t_gakm and still adds to its parent, but it gets no T_KMHZ row.
  accountRow(code).totalsRow = false;
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::voucher(const Voucher& v) {
  const int month = v.date.isValid() ? v.date.month() : 1;
  const int number = v.number ? *v.number : monthNumbers_[month] + 1;
  monthNumbers_[month] = std::max(monthNumbers_[month], number);
  // The id is the four-digit year, two-digit month and four-digit number, so voucher 7 of March
  // 2012 becomes "2012030007".
  const QString id = !v.id.isEmpty() ? v.id
                                     : QString("%1%2%3")
                                           .arg(v.date.year(), 4, 10, QChar('0'))
                                           .arg(month, 2, 10, QChar('0'))
                                           .arg(number, 4, 10, QChar('0'));
  QString category = v.category;
  // The fallback reads categories_ at this moment, so category() must be called before voucher()
  // to take effect. Without any category, "01" matches the default T_PZLB row.
  if (category.isEmpty()) category = categories_.empty() ? "01" : categories_.front().code;
  heads_.emplace_back(id, category);
  int lineNo = 0;
  for (const Line& l : v.lines) {
    // F_XH restarts at 1 for each voucher.
    lines_.push_back({l.account, id, l.summary.isEmpty() ? v.summary : l.summary, v.date, ++lineNo,
                      l.debit, l.credit});
  }
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::category(const QString& code, const QString& word,
                                                   bool selected) {
  // A single call replaces the default "01"/记 row in T_PZLB.
  categories_.push_back({code, word, selected});
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::appropriation(const Appropriation& a) {
  appropriations_.push_back(a);
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::payee(const Payee& p) {
  payees_.push_back(p);
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::workLog(const WorkLogEntry& e) {
  workLog_.push_back(e);
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::fileName(const QString& name) {
  fileName_ = name;
  return *this;
}

PalvexInstall::Year& PalvexInstall::Year::edit(
    std::function<void(std::vector<jet::TableData>&)> change) {
  edits_.push_back(std::move(change));
  return *this;
}

QString PalvexInstall::Year::path() const { return folder_ + "/" + fileName_; }

std::vector<jet::TableData> PalvexInstall::Year::tables() const {
  std::vector<QString> codes;
  codes.reserve(accounts_.size());
  for (const auto& a : accounts_) codes.push_back(a.code);
  // parents[i] is the parent's index, or negative for a top-level code.
  const std::vector<int> parents = ParentIndexes(codes);
  const std::vector<int> levels = AccountLevels(codes);

  // Deepest codes first, so every child is final before it adds to its parent.
  std::vector<int> order(accounts_.size());
  for (int i = 0; i < int(order.size()); ++i) order[i] = i;
  // Sorts by level descending, and the stable sort keeps insertion order within a level.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return levels[a] > levels[b]; });

  QHash<QString, int> indexOf;
  for (int i = 0; i < int(codes.size()); ++i) indexOf.insert(codes[i], i);
  std::vector<double> opening(accounts_.size(), 0.0);
  std::vector<std::array<double, 13>> debit(accounts_.size()), credit(accounts_.size());
  for (auto& d : debit) d.fill(0);
  for (auto& c : credit) c.fill(0);
  for (const LineRow& l : lines_) {
    auto it = indexOf.constFind(l.account);
    // Lines for unknown accounts or with no date are left out of the totals but are still written
    // to T_GAPD1.
    if (it == indexOf.constEnd() || !l.date.isValid()) continue;
    // Month-indexed arrays use slots 1 to 12, and slot 0 stays 0.
    debit[it.value()][l.date.month()] += l.debit;
    credit[it.value()][l.date.month()] += l.credit;
  }
  std::vector<double> childOpening(accounts_.size(), 0.0);
  for (int i : order) {
    const AccountRow& a = accounts_[i];
    // Because children come first, childOpening[i] is already complete here. Example: children 101
    // and 102 with openings 100 and 50 give parent 10 an opening of 150 unless 10 has its own.
    opening[i] = a.opening ? *a.opening : childOpening[i];
    // A child's explicit months are applied before it adds to its parent, so they do propagate
    // upward.
    for (auto it = a.explicitTotals.begin(); it != a.explicitTotals.end(); ++it) {
      debit[i][it.key()] = it.value().first;
      credit[i][it.key()] = it.value().second;
    }
    const int p = parents[i];
    if (p < 0) continue;
    // Only the opening is signed. Under a 借 parent, a 借 child of 100 and a 贷 child of 30 give 70.
    // Debit and credit totals add up unsigned.
    const double sign = accounts_[p].direction == a.direction ? 1.0 : -1.0;
    childOpening[p] += sign * opening[i];
    for (int m = 1; m <= 12; ++m) {
      // A parent month set through monthTotals keeps its given values and ignores its children.
      if (!accounts_[p].explicitTotals.contains(m)) {
        debit[p][m] += debit[i][m];
        credit[p][m] += credit[i][m];
      }
    }
  }

  jet::TableData chart{"t_gakm",
                       {Text("F_KMH", 30), Text("F_KMM", 100), Number("F_KMJS", ColumnType::Long),
                        Text("F_KMLXDM", 10)},
                       {}};
  jet::TableData totals{
      "T_KMHZ", {Text("F_KMH", 30), Text("F_NCFH", 2), Number("F_NCY", ColumnType::Double)}, {}};
  // Adds debit columns F_JHJ1 to F_JHJ12, then credit columns F_DHJ1 to F_DHJ12, after the first
  // three columns, for 27 in all.
  for (int m = 1; m <= 12; ++m)
    totals.columns.push_back({QString("F_JHJ%1").arg(m), ColumnType::Double, 0});
  for (int m = 1; m <= 12; ++m)
    totals.columns.push_back({QString("F_DHJ%1").arg(m), ColumnType::Double, 0});
  // The package keeps both tables in code order.
  std::vector<int> byCode(accounts_.size());
  for (int i = 0; i < int(byCode.size()); ++i) byCode[i] = i;
  std::stable_sort(byCode.begin(), byCode.end(), [&](int a, int b) { return codes[a] < codes[b]; });
  for (int i : byCode) {
    const AccountRow& a = accounts_[i];
    // The level here is always derived from the code, and the type is the code's first character.
    chart.rows.push_back({a.code, a.name, levels[i], a.code.left(1)});
    // Rows turned off with withoutTotalsRow are skipped only here, after they have already added
    // to their parent.
    if (!a.totalsRow) continue;
    std::vector<QVariant> row{a.code, a.direction, opening[i]};
    for (int m = 1; m <= 12; ++m) row.push_back(debit[i][m]);
    for (int m = 1; m <= 12; ++m) row.push_back(credit[i][m]);
    totals.rows.push_back(std::move(row));
  }

  jet::TableData lines{"T_GAPD1",
                       {Text("F_KMH", 30), Number("F_FDATE", ColumnType::DateTime),
                        Text("F_ZH", 20), Number("F_XH", ColumnType::Long), Text("f_zy", 100),
                        Number("F_JIE", ColumnType::Double), Number("F_DAI", ColumnType::Double)},
                       {}};
  lines.rows.reserve(lines_.size());
  for (const LineRow& l : lines_)
    lines.rows.push_back({l.account, l.date.isValid() ? QVariant(l.date) : QVariant(), l.id,
                          l.number, l.summary, l.debit, l.credit});

  jet::TableData heads{"T_GAPD", {Text("F_ZH", 20), Text("F_ZI", 10)}, {}};
  for (const auto& [id, category] : heads_) heads.rows.push_back({id, category});

  jet::TableData categories{
      "T_PZLB", {Text("F_LBH", 10), Text("F_PZLB", 20), Number("F_xuanze", ColumnType::YesNo)}, {}};
  // With no categories registered, a single selected "01"/记 row is written.
  if (categories_.empty()) {
    categories.rows.push_back({"01", "记", true});
  } else {
    for (const auto& c : categories_) categories.rows.push_back({c.code, c.word, c.selected});
  }

  jet::TableData appropriations{
      "T_bkpz",
      {Text("F_bh", 20), Text("F_year", 4), Text("F_month", 2), Text("F_day", 2),
       Text("F_xgdwbm", 30), Text("f_dwmc", 100), Text("F_yt", 100),
       Number("F_je", ColumnType::Double), Text("F_other", 50)},
      {}};
  for (const Appropriation& a : appropriations_) {
    // The date is split into text columns, with month and day padded to two digits, so 2012-03-05
    // gives "2012", "03" and "05".
    appropriations.rows.push_back({a.number, QString::number(a.date.year()),
                                   QString("%1").arg(a.date.month(), 2, 10, QChar('0')),
                                   QString("%1").arg(a.date.day(), 2, 10, QChar('0')), a.bank,
                                   a.unit, a.purpose, a.amount, a.other});
  }

  jet::TableData payees{
      "T_dwk",
      {Text("F_dwh", 20), Text("F_dwm", 100), Text("F_dwkhh", 100), Text("F_dwzhh", 50)},
      {}};
  for (const Payee& p : payees_) payees.rows.push_back({p.number, p.name, p.bank, p.account});

  jet::TableData log{
      "T_GZRZ",
      {Text("F_YH", 20), Text("F_CZNR", 100), Text("F_JQM", 50),
       Number("F_JRDATE", ColumnType::DateTime), Number("F_JRTIME", ColumnType::DateTime),
       Number("F_TCDATE", ColumnType::DateTime), Number("F_TCTIME", ColumnType::DateTime)},
      {}};
  for (const WorkLogEntry& e : workLog_) {
    // Entry and exit each take a date column and a time-of-day column, and both are NULL when the
    // time is invalid.
    log.rows.push_back({e.user, e.content, e.terminal, DateOrNull(e.entered),
                        e.entered.isValid() ? QVariant(TimeOfDay(e.entered)) : QVariant(),
                        DateOrNull(e.left),
                        e.left.isValid() ? QVariant(TimeOfDay(e.left)) : QVariant()});
  }

  std::vector<jet::TableData> all{
      std::move(chart),      std::move(totals),         std::move(lines),  std::move(heads),
      std::move(categories), std::move(appropriations), std::move(payees), std::move(log)};
  // Edits run in the order they were added, over all eight tables, on every tables() call.
  for (const auto& change : edits_) change(all);
  return all;
}

// temp_ is declared before root_, so the directory exists by the time its path is read.
PalvexInstall::PalvexInstall() : temp_(std::make_unique<QTemporaryDir>()), root_(temp_->path()) {}

PalvexInstall::PalvexInstall(const QString& root) : root_(root) {}

PalvexInstall::~PalvexInstall() = default;

PalvexInstall& PalvexInstall::addAccountSet(const QString& number, const QString& name) {
  sets_.emplace_back(number, name);
  return *this;
}

PalvexInstall::Year& PalvexInstall::addYear(const QString& set, int year) {
  // The year goes under TZ plus set, directly in the root.
  years_.push_back(std::make_unique<Year>(root_ + "/TZ" + set, year));
  return *years_.back();
}

// Writes PUBLIC, each TZ folder, PUBLIC/PUBLIC.mdb holding T_TZ, and then each year's database. It
// returns false at the first failure, leaving earlier files in place.
bool PalvexInstall::write(QString* error) {
  QDir dir(root_);
  if (!dir.mkpath("PUBLIC")) {
    if (error) *error = "cannot create " + root_ + "/PUBLIC";
    return false;
  }
  jet::TableData sets{"T_TZ", {Text("F_TZH", 3), Text("F_TZM", 100)}, {}};
  for (const auto& [number, name] : sets_) {
    sets.rows.push_back({number, name});
    if (!dir.mkpath("TZ" + number)) {
      if (error) *error = "cannot create " + root_ + "/TZ" + number;
      return false;
    }
  }
  if (!jet::WriteDatabase(root_ + "/PUBLIC/PUBLIC.mdb", {sets}, error)) return false;
  for (const auto& y : years_) {
    if (!QDir().mkpath(QFileInfo(y->path()).path()) ||
        !jet::WriteDatabase(y->path(), y->tables(), error))
      return false;
  }
  return true;
}

}  // namespace fixtures
