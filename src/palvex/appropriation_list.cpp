#include "palvex/appropriation_list.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/sql_values.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

struct Column {
  const char* text;
  int width;
};

constexpr Column kDetail[] = {{"拨款号", 70},    {"拨款日期", 70},          {"拨款银行", 250},
                              {"用款单位", 200}, {"摘\u3000\u3000要", 200}, {"金额", 100}};
constexpr Column kBanks[] = {{"拨款银行", 400}, {"拨款金额", 150}};

int AmountColumn(AppropriationMode mode) { return mode == AppropriationMode::Detail ? 5 : 1; }

}  // namespace

void AppropriationList::SetUpAppropriationGrid(AppropriationMode mode, grid::GridModel& grid) {
  const bool detail = mode == AppropriationMode::Detail;
  const Column* columns = detail ? kDetail : kBanks;
  const int count = detail ? int(std::size(kDetail)) : int(std::size(kBanks));
  grid.clear();
  grid.setFixedRows(1);
  grid.setRowCount(1);
  grid.setColumnCount(count);
  for (int c = 0; c < count; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(columns[c].text));
    grid.setColumnWidth(c, columns[c].width);
  }
  grid.alignBlock(0, 0, 0, count - 1, grid::AlignCentre);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
}

std::optional<QString> AppropriationList::MonthClause(int firstMonth, int lastMonth) {
  if (firstMonth == lastMonth)
    return QStringLiteral(" and F_month='") + text::MonthCode(firstMonth) + QLatin1Char('\'');
  if (firstMonth > lastMonth) return std::nullopt;
  QString clause = QStringLiteral(" and (F_month='") + text::MonthCode(firstMonth) + '\'';
  for (int m = firstMonth + 1; m <= lastMonth; ++m)
    clause += QStringLiteral(" or F_month='") + text::MonthCode(m) + '\'';
  return clause + QLatin1Char(')');
}

bool AppropriationList::QueryAppropriations(AppropriationMode mode, const QDate& from,
                                            const QDate& to, bool onlyPosted,
                                            grid::GridModel& grid) {
  if (from.year() != to.year()) return false;
  const QString year = QString::number(from.year());
  const std::optional<QString> months = MonthClause(from.month(), to.month());
  if (!months) {
    // No month lies in the range: nothing is listed.
    fill(mode, {}, grid);
    return true;
  }
  const QString where = QStringLiteral("F_year=") + Quoted(year) + *months;
  const QString posted =
      onlyPosted ? QStringLiteral(" and F_other like ") + PrefixPattern(year) : QString();
  Selection selection{where, where + posted, year, {}};
  for (int m = from.month(); m <= to.month(); ++m) selection.months << text::MonthCode(m);
  fill(mode, selection, grid);
  return true;
}

void AppropriationList::RunAdvancedAppropriationQuery(AppropriationMode mode,
                                                      const QString& firstNumber,
                                                      const QString& lastNumber,
                                                      const QString& bankCode,
                                                      grid::GridModel& grid) {
  const QString where = QStringLiteral("F_bh>=") + Quoted(firstNumber) +
                        QStringLiteral(" and F_bh<=") + Quoted(lastNumber) +
                        QStringLiteral(" and F_xgdwbm like ") +
                        PrefixPattern(QLatin1Char('1') + bankCode);
  fill(mode, {where, where, {}, {}}, grid);
}

QStringList AppropriationList::ListPayingBankItems() {
  QStringList items;
  jet::RecordSet records(connection_);
  if (!records.open(
          QStringLiteral("select f_kmh,f_kmm from t_gakm where f_kmh like '101%' order by f_kmh")))
    return items;
  records.first();
  for (int i = 0; i < records.recordCount(); ++i, records.next())
    items << records.text(0) + QStringLiteral(" [") + records.text(1) + QLatin1Char(']');
  return items;
}

QString AppropriationList::bankText(const QString& bank) {
  jet::RecordSet names(connection_);
  QString name;
  if (names.open(QStringLiteral("select F_KMM from t_gakm where F_KMH=") + Quoted(bank.mid(1))) &&
      names.recordCount() > 0) {
    names.first();
    name = names.text(0);
  }
  return bank + QLatin1Char('-') + name;
}

namespace {

// A field's position in the result, -1 (read as "") when it has none.
int FieldIndex(const jet::RecordSet& records, const char* name) {
  for (int c = 0; c < records.fieldCount(); ++c)
    if (records.fieldName(c).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return c;
  return -1;
}

// What a field's text gives, made once for each distinct text: a year's
// appropriations repeat their banks, payees, purposes and dates down the
// listing, and decoding them row after row costs more than the rest of it.
// Keyed by the bytes the result holds; any other field type (NULL among
// them) is made from its text every time.
template <typename T>
class PerText {
 public:
  PerText(const jet::RecordSet& records, int field, std::function<T(const QString&)> make)
      : records_(records), field_(field), make_(std::move(make)) {}

  // For the current record; valid while the result is open.
  const T& operator()() {
    const std::optional<QByteArrayView> bytes = records_.utf8(field_);
    if (!bytes) return other_ = make_(records_.text(field_));
    // The bytes at the same place as the last row's are the same text: a
    // listing repeats its year and months, and the result keeps one copy of
    // a text for many rows.
    if (last_ && bytes->data() == lastBytes_.data() && bytes->size() == lastBytes_.size())
      return *last_;
    const std::string_view key(bytes->data(), std::size_t(bytes->size()));
    auto hit = made_.find(key);
    if (hit == made_.end()) hit = made_.emplace(key, make_(records_.text(field_))).first;
    lastBytes_ = *bytes;
    last_ = &hit->second;
    return *last_;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const {
      return std::hash<std::string_view>()(bytes);
    }
  };
  const jet::RecordSet& records_;
  int field_;
  std::function<T(const QString&)> make_;
  // The stored keys own their bytes: the result's go when it closes.
  std::unordered_map<std::string, T, Hash, std::equal_to<>> made_;
  QByteArrayView lastBytes_;
  const T* last_ = nullptr;
  T other_{};
};

QString Same(const QString& text) { return text; }

}  // namespace

void AppropriationList::fill(AppropriationMode mode, const Selection& selection,
                             grid::GridModel& grid) {
  SetUpAppropriationGrid(mode, grid);
  const bool detail = mode == AppropriationMode::Detail;
  const int amountColumn = AmountColumn(mode);
  const bool byMonth = !selection.months.isEmpty();
  jet::RecordSet records(connection_);
  bool listed = false;
  if (!selection.where.isEmpty()) {
    // A year's months are most of the table: one plain sorted read, whose
    // rows are chosen here, is cheaper than the engine's walk of the months.
    // The banks come with their totals from one grouped read, the bank's own
    // rows only (a bank whose code begins with another's is not counted twice).
    const QString where = byMonth ? QString() : QStringLiteral(" where ") + selection.where;
    listed = detail ? records.open(QStringLiteral("select * from T_bkpz") + where +
                                   QStringLiteral(" order by F_bh"))
                    : records.open(QStringLiteral("select F_xgdwbm,sum(F_je) from T_bkpz where ") +
                                   selection.summaryWhere +
                                   QStringLiteral(" group by F_xgdwbm order by F_xgdwbm"));
  }
  const int count = listed ? records.recordCount() : 0;

  const int number = FieldIndex(records, "F_bh"), year = FieldIndex(records, "F_year"),
            month = FieldIndex(records, "F_month"), day = FieldIndex(records, "F_day"),
            bankField = FieldIndex(records, "F_xgdwbm"), payee = FieldIndex(records, "f_dwmc"),
            use = FieldIndex(records, "F_yt"), amountField = FieldIndex(records, "F_je");
  // Each bank's name is looked up once per listing.
  PerText<QString> bankCell(records, detail ? bankField : 0,
                            [this](const QString& bank) { return bankText(bank); });
  PerText<QString> years(records, year, Same), months(records, month, Same),
      days(records, day, Same), payees(records, payee, Same), uses(records, use, Same);
  // The rows of the months asked for, known before the grid is sized.
  std::vector<bool> kept(size_t(count), true);
  int keptCount = count;
  if (detail && byMonth) {
    PerText<bool> yearKept(records, year,
                           [&](const QString& text) { return text == selection.year; });
    PerText<bool> monthKept(records, month, [&](const QString& text) {
      return selection.months.contains(text);
    });
    records.first();
    for (int i = 0; i < count; ++i, records.next())
      if (!yearKept() || !monthKept()) {
        kept[size_t(i)] = false;
        --keptCount;
      }
  }
  grid.setRowCount(keptCount + 2);
  int row = 0;
  double total = 0;
  // A year's listing is a row per appropriation: the texts are read into
  // the same strings row after row rather than made anew.
  QString cell;
  records.first();
  for (int i = 1; i <= count; ++i, records.next()) {
    if (!kept[size_t(i - 1)]) continue;
    ++row;
    double amount = 0;
    if (detail) {
      amount = records.number(amountField);
      records.readText(number, cell);
      grid.setCellText(row, 0, cell);
      cell.resize(0);
      cell += years();
      cell += QLatin1Char('-');
      cell += months();
      cell += QLatin1Char('-');
      cell += days();
      grid.setCellText(row, 1, cell);
      grid.setCellText(row, 2, bankCell());
      grid.setCellText(row, 3, payees());
      grid.setCellText(row, 4, uses());
    } else {
      // Each group's own sum, NULL and empty codes included, so the totals
      // row agrees with the detail list's.
      amount = records.number(1);
      grid.setCellText(row, 0, bankCell());
    }
    total += amount;
    grid.setCellText(row, amountColumn, text::GroupedAmountText(amount));
  }
  const int last = row + 1;
  grid.setCellText(last, 0, QStringLiteral("合    计"));
  grid.setCellText(last, amountColumn, text::GroupedAmountText(total));
  grid.alignBlock(1, 0, last, amountColumn - 1, grid::AlignLeft);
  grid.alignBlock(1, amountColumn, last, amountColumn, grid::AlignRight);
}

int AppropriationList::ListedCount(const grid::GridModel& grid) {
  return std::max(0, grid.rowCount() - 2);
}

QString AppropriationList::TotalText(const grid::GridModel& grid) {
  if (grid.rowCount() < 2) return text::GroupedAmountText(0);
  return grid.cellText(grid.rowCount() - 1, grid.columnCount() - 1);
}

}  // namespace palvex
