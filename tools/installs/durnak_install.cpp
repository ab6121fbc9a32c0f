// Newer-edition install trees: the chart, the account classes and the
// voucher lines, opening entries included, in the package's table shapes.
#include "installs/durnak_install.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

#include "installs/standard_chart.h"
#include "jet/jet_writer.h"

namespace fixtures {
namespace {

using jet::ColumnDef;
using jet::ColumnType;

ColumnDef Text(const char* name, int size) { return {name, ColumnType::Text, size}; }
ColumnDef Number(const char* name, ColumnType type) { return {name, type, 0}; }

// Pads the month to two digits for F_qj, so 3 becomes "03" and 12 stays "12".
QString MonthCode(int month) { return QString("%1").arg(month, 2, 10, QChar('0')); }

}  // namespace

// The default file name has no extension, for example QMERP2012 for the year 2012.
DurnakInstall::Year::Year(QString folderPath, int year)
    : folder_(std::move(folderPath)), year_(year), fileName_(QString("QMERP%1").arg(year)) {}

// Finds an entry by code, or appends one with no name, no type and level 0, which tables() later
// derives from the code. accountIndex_ maps each code to its position, so a code is never stored
// twice. The returned reference points into accounts_ and is valid only until the next call that
// adds an account.
DurnakInstall::Year::Account& DurnakInstall::Year::accountEntry(const QString& code) {
  auto it = accountIndex_.constFind(code);
  if (it != accountIndex_.constEnd()) return accounts_[it.value()];
  accountIndex_.insert(code, accounts_.size());
  accounts_.push_back({code, QString(), QString(), 0});
  return accounts_.back();
}

// Calling this again for a known code overwrites its name, level and type instead of adding a
// second row.
DurnakInstall::Year& DurnakInstall::Year::account(const QString& code, const QString& name,
                                                  int level, const QString& type) {
  Account& a = accountEntry(code);
  a.name = name;
  a.level = level;
  a.type = type;
  return *this;
}

// Fills in standard names only where no name is set yet. An earlier account() call therefore keeps
// its own name, while a later one overwrites the standard name.
DurnakInstall::Year& DurnakInstall::Year::standardChart() {
  for (const auto& a : StandardChart()) {
    Account& entry = accountEntry(a.code);
    if (entry.name.isEmpty()) entry.name = a.name;
  }
  return *this;
}

// Pairs are written in call order, and a single call replaces all five default classes.
DurnakInstall::Year& DurnakInstall::Year::accountClass(const QString& code, int direction) {
  classes_.emplace_back(code, direction);
  return *this;
}

DurnakInstall::Year& DurnakInstall::Year::opening(const QString& code, double debit,
                                                  double credit) {
  // Opening rows count 1, 2, 3 and so on through openingLines_, apart from the voucher numbering.
  // They share F_hao 0 and are always filed under period "01".
  rows_.push_back({"01", 0, ++openingLines_, QDate(), "期初数", code, debit, credit, QString()});
  return *this;
}

DurnakInstall::Year& DurnakInstall::Year::voucher(const Voucher& v) {
  // An undated voucher is filed under month 1.
  const int month = v.date.isValid() ? v.date.month() : 1;
  // An unnumbered voucher takes one more than the highest number yet seen in its month.
  // monthNumbers_ has 13 slots so that months index it directly as 1 to 12.
  const int number = v.number ? *v.number : monthNumbers_[month] + 1;
  // Keeping the maximum means an explicit 2 after an automatic 6 leaves the counter at 6, so the
  // next unnumbered voucher gets 7. Duplicate numbers are not checked.
  monthNumbers_[month] = std::max(monthNumbers_[month], number);
  const QString word = v.category.isEmpty() ? QStringLiteral("记") : v.category;
  int lineNo = 0;
  for (const Line& l : v.lines) {
    // Line numbers restart at 1 for each voucher, and an empty line summary falls back to the
    // voucher's summary.
    rows_.push_back({MonthCode(month), number, ++lineNo, v.date,
                     l.summary.isEmpty() ? v.summary : l.summary, l.account, l.debit, l.credit,
                     word});
  }
  return *this;
}

// Raw rows are stored unchanged and do not advance monthNumbers_.
DurnakInstall::Year& DurnakInstall::Year::row(const VoucherRow& r) {
  rows_.push_back(r);
  return *this;
}

DurnakInstall::Year& DurnakInstall::Year::fileName(const QString& name) {
  fileName_ = name;
  return *this;
}

DurnakInstall::Year& DurnakInstall::Year::edit(
    std::function<void(std::vector<jet::TableData>&)> change) {
  edits_.push_back(std::move(change));
  return *this;
}

QString DurnakInstall::Year::path() const { return folder_ + "/" + fileName_; }

std::vector<jet::TableData> DurnakInstall::Year::tables() const {
  std::vector<QString> codes;
  for (const auto& a : accounts_) codes.push_back(a.code);
  // levels is parallel to accounts_, which is in insertion order, so it is indexed by i and not by
  // sorted position.
  const std::vector<int> levels = AccountLevels(codes);
  std::vector<int> byCode(accounts_.size());
  for (int i = 0; i < int(byCode.size()); ++i) byCode[i] = i;
  // Sorts indexes by code string, so the chart is written in code order whatever order the
  // accounts were added in.
  std::stable_sort(byCode.begin(), byCode.end(), [&](int a, int b) { return codes[a] < codes[b]; });

  jet::TableData chart{
      "T_Pub_ZwKm",
      {Text("F_bm", 40), Text("F_mc", 100), Number("F_js", ColumnType::Long), Text("F_Kmlx", 20)},
      {}};
  for (int i : byCode) {
    const Account& a = accounts_[i];
    // An unset level is taken from the code's structure, and an empty type becomes the code's
    // first character.
    chart.rows.push_back({a.code, a.name, a.level > 0 ? a.level : levels[i],
                          a.type.isEmpty() ? a.code.left(1) : a.type});
  }

  jet::TableData classes{"T_Pub_ZwKmType", {Text("F_bm", 1), Number("F_Fx", ColumnType::Long)}, {}};
  if (classes_.empty()) {
    for (const char* c : {"1", "2", "3", "4", "5"})
      classes.rows.push_back({c, NormalDirectionOf(c) == "借" ? 0 : 2});
  } else {
    for (const auto& [code, direction] : classes_) classes.rows.push_back({code, direction});
  }

  jet::TableData lines{"T_ZW_Pz",
                       {Text("F_qj", 2), Number("F_hao", ColumnType::Long),
                        Number("F_sxh", ColumnType::Long), Number("F_Date", ColumnType::DateTime),
                        Text("F_Zy", 100), Text("F_kmbm", 40), Number("F_jfje", ColumnType::Double),
                        Number("F_dfje", ColumnType::Double), Text("F_zimc", 10)},
                       {}};
  lines.rows.reserve(rows_.size());
  for (const VoucherRow& r : rows_) {
    // An unset number and an invalid date are both written as NULL.
    lines.rows.push_back({r.period, r.number ? QVariant(*r.number) : QVariant(), r.line,
                          r.date.isValid() ? QVariant(r.date) : QVariant(), r.summary, r.account,
                          r.debit, r.credit, r.word});
  }

  std::vector<jet::TableData> all{std::move(chart), std::move(classes), std::move(lines)};
  // Edits run in the order they were added, on every tables() call, after all three tables are
  // built. They may therefore change, add or drop whole tables.
  for (const auto& change : edits_) change(all);
  return all;
}

// temp_ is declared before root_, so the directory exists by the time its path is read.
DurnakInstall::DurnakInstall() : temp_(std::make_unique<QTemporaryDir>()), root_(temp_->path()) {}

// No temporary directory is made here, so the caller owns root and its contents.
DurnakInstall::DurnakInstall(const QString& root) : root_(root) {}

DurnakInstall::~DurnakInstall() = default;

DurnakInstall& DurnakInstall::addAccountSet(const QString& number, const QString& name) {
  sets_.emplace_back(number, name);
  return *this;
}

DurnakInstall::Year& DurnakInstall::addYear(const QString& set, int year) {
  // The year goes under DBServer/Tz plus set, whether or not that set was added with
  // addAccountSet.
  years_.push_back(std::make_unique<Year>(root_ + "/DBServer/Tz" + set, year));
  return *years_.back();
}

// Writes DBServer, each set's folder, QMSYSTEM holding T_Tz, and then each year's database. It
// returns false at the first failure, leaving whatever was already written.
bool DurnakInstall::write(QString* error) {
  QDir dir(root_);
  if (!dir.mkpath("DBServer")) {
    if (error) *error = "cannot create " + root_ + "/DBServer";
    return false;
  }
  jet::TableData sets{"T_Tz", {Text("f_id", 10), Text("f_name", 100)}, {}};
  for (const auto& [number, name] : sets_) {
    sets.rows.push_back({number, name});
    if (!dir.mkpath("DBServer/Tz" + number)) {
      if (error) *error = "cannot create " + root_ + "/DBServer/Tz" + number;
      return false;
    }
  }
  if (!jet::WriteDatabase(root_ + "/DBServer/QMSYSTEM", {sets}, error)) return false;
  for (const auto& y : years_) {
    // The year's folder is created here too, which covers sets never registered with
    // addAccountSet.
    if (!QDir().mkpath(QFileInfo(y->path()).path()) ||
        !jet::WriteDatabase(y->path(), y->tables(), error))
      return false;
  }
  return true;
}

}  // namespace fixtures
