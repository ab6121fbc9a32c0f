#include "palvex/appropriation_list.h"

#include <QHash>
#include <algorithm>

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

  // Each bank's name is looked up once per listing.
  QHash<QString, QString> banks;
  auto bankCell = [&](const QString& bank) {
    auto it = banks.constFind(bank);
    if (it == banks.constEnd()) it = banks.insert(bank, bankText(bank));
    return it.value();
  };

  const int number = FieldIndex(records, "F_bh"), year = FieldIndex(records, "F_year"),
            month = FieldIndex(records, "F_month"), day = FieldIndex(records, "F_day"),
            bankField = FieldIndex(records, "F_xgdwbm"), payee = FieldIndex(records, "f_dwmc"),
            use = FieldIndex(records, "F_yt"), amountField = FieldIndex(records, "F_je");
  // The rows of the months asked for, known before the grid is sized.
  std::vector<bool> kept(size_t(count), true);
  int keptCount = count;
  if (detail && byMonth) {
    records.first();
    for (int i = 0; i < count; ++i, records.next())
      if (records.text(year) != selection.year || !selection.months.contains(records.text(month))) {
        kept[size_t(i)] = false;
        --keptCount;
      }
  }
  grid.setRowCount(keptCount + 2);
  int row = 0;
  double total = 0;
  // A year's listing is a row per appropriation: the texts are read into
  // the same strings row after row rather than made anew.
  QString cell, part, bank;
  records.first();
  for (int i = 1; i <= count; ++i, records.next()) {
    if (!kept[size_t(i - 1)]) continue;
    ++row;
    double amount = 0;
    if (detail) {
      amount = records.number(amountField);
      records.readText(number, cell);
      grid.setCellText(row, 0, cell);
      records.readText(year, cell);
      for (const int field : {month, day}) {
        records.readText(field, part);
        cell += QLatin1Char('-');
        cell += part;
      }
      grid.setCellText(row, 1, cell);
      records.readText(bankField, bank);
      grid.setCellText(row, 2, bankCell(bank));
      records.readText(payee, cell);
      grid.setCellText(row, 3, cell);
      records.readText(use, cell);
      grid.setCellText(row, 4, cell);
    } else {
      // Each group's own sum, NULL and empty codes included, so the totals
      // row agrees with the detail list's.
      amount = records.number(1);
      grid.setCellText(row, 0, bankCell(records.text(0)));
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
