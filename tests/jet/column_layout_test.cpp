// A year file held by column must answer every statement exactly as the
// same file loaded into SQLite's own tables: same rows, same values and
// types, same order where the statement orders. Statements are drawn at
// random over texts that differ only in letter case, sit next to letters
// in byte order, repeat or not, and NULLs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDate>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <random>

#include "jet/column_table.h"
#include "jet/connection.h"
#include "jet/database.h"
#include "jet/jet_store.h"
#include "jet/jet_writer.h"

namespace jet {
namespace {

// Every row of a statement, each value with its SQLite type.
std::vector<std::string> rowsOf(JetStore& store, const std::string& sql, std::string* error) {
  std::vector<std::string> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(store.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(store.db());
    return rows;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      row += std::to_string(sqlite3_column_type(stmt, i)) + ':';
      if (sqlite3_column_type(stmt, i) == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(stmt, i);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        row += std::to_string(bits);
      } else if (const unsigned char* text = sqlite3_column_text(stmt, i)) {
        row.append(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(stmt, i)));
      }
      row += '|';
    }
    rows.push_back(row);
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(store.db());
  sqlite3_finalize(stmt);
  return rows;
}

// Texts that fold together, sort beside letters ('@' '[' '`' '{'), share
// prefixes, or are not ASCII.
const std::vector<QString> kTexts = {"a",  "A",   "ab", "Ab",  "aB",  "abc", "b",   "@",
                                     "@a", "[",   "`",  "z",   "Z",   "za",  "{",   "",
                                     "1",  "10",  "101", "10101", "102", "2", "中", "中国",
                                     "中A", "ß",   "x y", "501", "50101", "5011", "A%b", "a_b",
                                     "01", "1.0", "é", "É", "Éa", "café", "CAFÉ 报销", "ｉｂｍ",
                                     "ＩＢＭ", "AB", "ＡＢ", "\u212A", "k", "Σς", "σΣ", "ǅ", "ǆx"};

class ColumnLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("ZW2013.MDB");
    std::mt19937 random(20261214);
    TableData table{"T",
                    {{"F_TXT", ColumnType::Text, 20},
                     {"F_NUM", ColumnType::Long},
                     {"F_AMT", ColumnType::Double},
                     {"F_DATE", ColumnType::DateTime},
                     {"F_CODE", ColumnType::Text, 30},
                     {"F_FLAG", ColumnType::YesNo},
                     {"F_RATE", ColumnType::Double},
                     {"F_SEQ", ColumnType::Long},
                     {"F_DAY", ColumnType::Text, 10},
                     {"F_QJ", ColumnType::Text, 4},
                     {"F_VCH", ColumnType::Text, 10},
                     {"F_LINE", ColumnType::Long},
                     {"F_BOOK", ColumnType::Text, 10}},
                    {}};
    // Enough rows that a mostly distinct column is kept a value per row.
    for (int r = 0; r < 12000; ++r) {
      std::vector<QVariant> row;
      const auto pick = [&](int n) { return int(random() % unsigned(n)); };
      row.push_back(pick(12) == 0 ? QVariant() : QVariant(kTexts[std::size_t(pick(int(kTexts.size())))]));
      row.push_back(pick(10) == 0 ? QVariant() : QVariant(pick(40) - 5));
      // Amounts in cents, a few billions and a few that are not whole cents;
      // days, a few with a time.
      const int kind = pick(50);
      row.push_back(pick(10) == 0 ? QVariant()
                    : kind == 0   ? QVariant(2.5e10 + pick(1000) / 100.0)
                    : kind == 1   ? QVariant(0.1 + pick(1000) / 100.0)
                                  : QVariant((pick(2000001) - 1000000) / 100.0));
      row.push_back(pick(10) == 0 ? QVariant()
                    : pick(40) == 0
                        ? QVariant(41275.25 + pick(365))
                        : QVariant(QDate(2013, 1, 1).addDays(pick(365))));
      row.push_back(QVariant(QString("%1-%2").arg(pick(3) ? "K" : "k").arg(r * 7919 % 12007)));
      row.push_back(QVariant(pick(2) == 0));
      row.push_back(pick(10) == 0 ? QVariant() : QVariant(pick(1000) / 3.0));
      // Stored in their own order, with ties, as vouchers are.
      row.push_back(QVariant(r / 3));
      row.push_back(QVariant(QString("2013-%1").arg(r / 50, 4, 10, QChar('0'))));
      // Periods in stored order, NULLs first, a period's letter in either case.
      const int period = r / 1000;
      row.push_back(
          r < 30 ? QVariant()
                 : QVariant(QString("%1%2").arg(r % 3 ? "P" : "p").arg(period, 2, 10, QChar('0'))));
      // Vouchers by number, a voucher's lines by line, mostly stored in that
      // order: now and then a line entered late, or without a number; the
      // number's letter in either case.
      const int voucher = r % 4001 == 1000 ? r / 4 - 7 : r / 4;
      row.push_back(r == 0 || r == 6007 ? QVariant()
                                 : QVariant(QString("%1%2").arg(r % 2 ? "v" : "V").arg(
                                       voucher, 5, 10, QChar('0'))));
      row.push_back(r % 211 == 0 ? QVariant() : QVariant(r % 4));
      // Stored in its own order, NULLs first, equal texts in either case.
      row.push_back(r < 30 ? QVariant()
                           : QVariant(QString("%1%2").arg(r % 3 ? "b" : "B").arg(
                                 r / 40, 4, 10, QChar('0'))));
      table.rows.push_back(row);
    }
    ASSERT_TRUE(WriteDatabase(path_, {table}));
    QString error;
    columns_ = JetStore::open(path_, &error, Layout::Columns);
    tables_ = JetStore::open(path_, &error, Layout::Tables);
    ASSERT_TRUE(columns_ && tables_) << error.toStdString();
    ASSERT_TRUE(columns_->table("T") && tables_->table("T"));
    ASSERT_TRUE(columns_->table("T")->columnData) << "not held by column";
    ASSERT_FALSE(tables_->table("T")->columnData);
  }
  void TearDown() override { JetStore::clearCache(); }

  void expectSame(const std::string& sql, bool ordered) {
    std::string e1, e2;
    std::vector<std::string> got = rowsOf(*columns_, sql, &e1);
    std::vector<std::string> want = rowsOf(*tables_, sql, &e2);
    ASSERT_EQ(e1, e2) << sql;
    if (!ordered) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    ASSERT_EQ(got.size(), want.size()) << sql;
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << sql << " (row " << i << ")";
  }

  QTemporaryDir dir_;
  QString path_;
  std::shared_ptr<JetStore> columns_, tables_;
};

std::string quotedText(const QString& text) {
  std::string out = "'";
  for (char c : text.toStdString()) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

TEST_F(ColumnLayoutTest, StatementsGiveWhatSqliteTablesGive) {
  const std::vector<std::string> fixed = {
      "select * from T where F_TXT like 'a%' order by rowid",
      "select * from T where F_TXT like '@%' order by rowid",
      "select * from T where F_TXT like 'z%' order by rowid",
      "select * from T where F_TXT like 'Z%' order by rowid",
      "select * from T where F_TXT like '中%' order by rowid",
      "select * from T where F_TXT like '10%' order by rowid",
      "select * from T where F_TXT like '501%' or F_TXT like '10%' order by rowid",
      "select * from T where F_TXT like 'a_' order by rowid",
      "select * from T where F_TXT like 'a' order by rowid",
      "select * from T where F_TXT like '%b' order by rowid",
      "select * from T where F_TXT like 'A%b' order by rowid",
      "select * from T where F_TXT = 'ab' order by rowid",
      "select * from T where F_TXT = 10 order by rowid",
      "select * from T where F_NUM = '12' order by rowid",
      "select * from T where F_NUM = 12.0 order by rowid",
      "select * from T where F_NUM between 3 and 7 order by rowid",
      "select * from T where F_NUM in (1, 2, 30) order by rowid",
      "select * from T where F_TXT in ('a', 'B', 'zz') order by rowid",
      "select * from T where (F_TXT = 'a' or F_TXT = '中国' or F_TXT = 'Z') order by F_NUM, rowid",
      "select * from T where F_TXT in (1, 10, 101.0, null, x'61') order by rowid",
      "select * from T where F_TXT = x'61' or F_TXT = 2 order by rowid",
      "select * from T where F_TXT in (select F_TXT from T where F_NUM = 3) and F_NUM > 30",
      // A subquery's numbers compare with the texts as numbers: '01' and '1.0' equal 1.
      "select * from T where F_TXT in (select F_NUM from T where F_NUM between 0 and 12) "
      "order by rowid",
      "select * from T where F_TXT = (select F_NUM from T where F_NUM = 1) order by rowid",
      "select * from T where F_TXT in (select F_AMT from T where F_AMT between 0 and 3) "
      "order by rowid",
      "select * from T where F_TXT like 'é%' or F_TXT like 'Σ%' order by rowid",
      "select * from T where F_TXT = 'CAFÉ' or F_TXT = 'k' order by F_NUM, rowid",
      "select * from T where F_TXT in ('ǆ', 'σς', 'ａｂ') order by rowid",
      "select * from T where F_TXT >= 'é' and F_TXT < 'ｉ' order by rowid",
      // Which row of a group gives its text ("a" or "A") is up to the plan.
      "select upper(F_TXT), count(*) from T where F_TXT in ('a', 'b', '@') and F_NUM between 1 "
      "and 9 group by F_TXT order by F_TXT",
      "select * from T where F_TXT > 'Z' and F_TXT <= '中' order by rowid",
      "select * from T where F_TXT >= 'a' collate binary order by rowid",
      "select * from T where F_TXT = null order by rowid",
      "select * from T where F_TXT is null order by rowid",
      "select * from T where F_NUM is null and F_TXT like 'a%' order by rowid",
      "select count(*), sum(F_AMT) from T where F_DATE is null or F_NUM = 3",
      "select * from T where F_DATE >= 41300 and F_DATE < 41330.5 order by rowid",
      "select * from T where F_CODE = 'k-7919' order by rowid",
      "select * from T where F_CODE like 'K-1%' order by rowid",
      "select * from T where rowid = 5 or rowid = 11999",
      "select * from T where rowid in (1, 3, 12000, 12001, 0)",
      "select * from T order by F_TXT",
      "select * from T order by F_TXT desc, F_NUM, F_AMT desc",
      "select * from T order by F_NUM desc",
      "select * from T order by F_CODE, rowid",
      "select * from T order by F_SEQ",
      "select * from T order by F_DAY, F_SEQ",
      "select * from T order by F_SEQ, F_NUM",
      "select * from T order by F_SEQ desc",
      "select * from T where F_TXT = 'a' order by F_DAY, F_SEQ",
      "select upper(F_TXT), count(*), sum(F_AMT), min(F_DATE), max(F_NUM) from T group by F_TXT",
      "select F_NUM, F_FLAG, sum(F_AMT) from T where F_TXT like 'a%' group by F_NUM, F_FLAG",
      "select F_NUM, count(*) from T where F_TXT in ('ab', 'B', '10') group by F_NUM",
      "select distinct F_TXT from T order by F_TXT",
      "select count(*), sum(F_AMT), typeof(F_DATE) from T where F_DATE = 41275",
      "select F_DATE, typeof(F_DATE), F_AMT, F_RATE from T where F_AMT > 1e10 or F_DATE > 41275 and F_DATE < 41276",
      "select sum(F_AMT), sum(F_RATE), max(F_DATE), min(F_AMT) from T",
  };
  for (const std::string& sql : fixed) expectSame(sql, sql.find("order by") != std::string::npos);

  // Random filters and orders over every column.
  const char* columns[] = {"F_TXT", "F_NUM", "F_AMT", "F_DATE", "F_CODE", "F_FLAG", "F_RATE"};
  std::mt19937 random(7);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const auto text = [&] {
    return quotedText(kTexts[std::size_t(pick(int(kTexts.size())))]);
  };
  const auto term = [&]() -> std::string {
    switch (pick(10)) {
      case 0:
        return "F_TXT " + std::string(pick(2) ? "=" : pick(2) ? "<" : ">=") + ' ' + text();
      case 1: {
        QString prefix = kTexts[std::size_t(pick(int(kTexts.size())))].left(1 + pick(2));
        return "F_TXT like " + quotedText(prefix + (pick(4) ? "%" : "_%"));
      }
      case 2:
        return "F_NUM " + std::string(pick(2) ? "=" : pick(2) ? "<=" : ">") + ' ' +
               std::to_string(pick(40) - 5);
      case 3:
        return "F_NUM between " + std::to_string(pick(20)) + " and " + std::to_string(pick(40));
      case 4:
        return "F_TXT in (" + text() + ',' + text() + ')';
      case 5:
        return "F_DATE " + std::string(pick(2) ? "<" : ">=") + ' ' +
               std::to_string(41275 + pick(365)) + (pick(2) ? ".5" : "");
      case 6:
        return pick(3) ? "F_AMT > " + std::to_string(pick(20000) - 10000)
                       : "F_RATE between " + std::to_string(pick(300)) + " and " +
                             std::to_string(pick(300));
      case 7:
        return "F_CODE like 'k-" + std::to_string(pick(20)) + "%'";
      case 8:
        return std::string(columns[pick(7)]) + (pick(4) ? " is null" : " is not null");
      default:
        return "F_FLAG = " + std::string(pick(2) ? "-1" : "0");
    }
  };
  for (int i = 0; i < 300; ++i) {
    std::string sql = "select *, rowid from T where " + term();
    for (int more = pick(3); more > 0; --more) sql += (pick(4) ? " and " : " or ") + term();
    bool ordered = false;
    if (pick(3)) {
      ordered = true;
      sql += " order by ";
      for (int k = 1 + pick(3); k > 0; --k)
        sql += std::string(columns[pick(7)]) + (pick(3) ? "" : " desc") + ", ";
      sql += "rowid";
    }
    expectSame(sql, ordered);
    if (HasFatalFailure()) return;
  }
}

// Every value of a result as a reader sees it, with its type.
// Each row's values, of its first `columns` columns (-1: all).
std::vector<std::string> valuesOf(const ResultTable& result, int columns = -1) {
  std::vector<std::string> rows;
  for (int r = 0; r < result.rows; ++r) {
    std::string row;
    for (int c = 0; c < (columns < 0 ? result.columns : columns); ++c) {
      ResultTable::Value v;
      if (!result.read(r, c, &v)) return {"unreadable"};
      row += std::to_string(int(v.type)) + ':';
      if (v.type == ResultTable::Cell::Integer) row += std::to_string(v.i);
      if (v.type == ResultTable::Cell::Real) row += std::to_string(v.d);
      if (v.type == ResultTable::Cell::Text || v.type == ResultTable::Cell::Bytes)
        row.append(v.data, v.length);
      row += '|';
    }
    rows.push_back(row);
  }
  return rows;
}

// A range of repeated texts beside bounds on a column stored in order, or
// beside an equality on repeated texts stored in their order (a code's
// prefix within a month of a year's lines), is walked by the stored order,
// each text decided once, before the texts' own order is ever built: run
// first in a fresh store, with deleted rows, then after the order exists.
TEST_F(ColumnLayoutTest, TextRangesWithinStoredOrderGiveWhatSqliteTablesGive) {
  std::string error;
  ASSERT_EQ(rowsOf(*columns_, "delete from T where rowid % 97 = 5", &error).size(), 0u);
  ASSERT_EQ(rowsOf(*tables_, "delete from T where rowid % 97 = 5", &error).size(), 0u);
  ASSERT_EQ(error, "");
  const char* texts[] = {"F_TXT like 'ab%'", "F_TXT like 'A%'",  "F_TXT like '中%'",
                         "F_TXT like '10%'", "F_TXT like 'é%'",  "F_TXT like 'σ%'",
                         "F_TXT like 'a_%'", "F_TXT >= 'z' and F_TXT < '{'",
                         "F_TXT > 'Ab' and F_TXT <= 'b'", "F_TXT = 'aB'",
                         "F_TXT like 'ab%' and F_TXT >= 'AB'", "F_TXT like null",
                         "F_TXT >= 10 and F_TXT < 11"};
  const char* bounds[] = {"F_SEQ between 100 and 3800",
                          "F_SEQ > 10 and F_SEQ <= 3999.5",
                          "F_SEQ between 4000 and 10",
                          "F_QJ = 'p03'",
                          "F_QJ = 'P00' and F_NUM > 3",
                          "F_QJ in ('P01', 'p07', 'P07', 'x')",
                          "F_QJ = 'P99'",
                          "F_QJ = null",
                          "F_QJ = 5",
                          "F_QJ = 'P05' and F_SEQ between 1600 and 1700"};
  const char* orders[] = {"F_SEQ, rowid", "F_DAY desc, F_SEQ", "rowid", "F_NUM, F_TXT"};
  expectSame("select * from T where F_TXT like '中%' and F_QJ = 'P04' order by F_SEQ", true);
  EXPECT_FALSE(columns_->table("T")->columnData->hasOrder(0)) << "the texts' order was built";
  for (int round = 0; round < 2; ++round) {
    for (const char* text : texts)
      for (const char* bound : bounds)
        for (const char* order : orders) {
          expectSame(std::string("select *, rowid from T where ") + text + " and " + bound +
                         " order by " + order,
                     true);
          if (HasFatalFailure()) return;
        }
    // The texts' order built, the same statements walk it instead.
    expectSame("select * from T where F_TXT like 'b%' and F_DATE > 41300 order by F_SEQ", true);
  }
}

// A range's rows put in the order asked for by themselves: few, mostly in
// that order as stored, or out of it throughout; among a few texts of a
// large dictionary or many of a small one; and many, by the table's order.
// Run with deleted rows, before and after the columns' own orders exist.
// Columns stored in their own order (F_SEQ, F_DAY, F_BOOK), or but for a few
// rows (F_VCH), take it as they lie.
TEST_F(ColumnLayoutTest, RangesInTheirOwnOrderGiveWhatSqliteTablesGive) {
  std::string error;
  ASSERT_EQ(rowsOf(*columns_, "delete from T where rowid % 89 = 7", &error).size(), 0u);
  ASSERT_EQ(rowsOf(*tables_, "delete from T where rowid % 89 = 7", &error).size(), 0u);
  ASSERT_EQ(error, "");
  const char* ranges[] = {"F_SEQ between 100 and 300", "F_SEQ > 1000 and F_SEQ <= 1400",
                          "F_SEQ between 1000 and 1900", "F_SEQ < 40", "F_SEQ between 4000 and 10",
                          "F_BOOK >= 'B0100' and F_BOOK < 'b0131'"};
  const char* orders[] = {"F_VCH, F_LINE",        "F_VCH desc, F_LINE",   "F_LINE, F_VCH, rowid",
                          "F_DATE, F_VCH",        "F_NUM desc, F_VCH, F_LINE desc",
                          "F_TXT, F_LINE",        "F_CODE desc",          "F_AMT, F_CODE",
                          "F_SEQ desc, F_LINE",   "F_BOOK desc, F_VCH",   "F_DAY, F_LINE desc"};
  for (int round = 0; round < 2; ++round) {
    for (const char* range : ranges)
      for (const char* order : orders) {
        expectSame(std::string("select *, rowid from T where ") + range + " order by " + order,
                   true);
        if (HasFatalFailure()) return;
      }
    for (const char* sql : {"select * from T order by F_BOOK, F_LINE desc",
                            "select rowid, F_BOOK from T where F_BOOK is null",
                            "select * from T where F_DAY > '2013-0100' order by F_DAY desc, F_NUM",
                            "select * from T order by F_VCH, F_LINE"})
      expectSame(sql, true);
  }
}

// Prefix matches in the Access dialect, which a file held by column answers
// as a range of texts, against the same statements on SQLite's own tables.
TEST_F(ColumnLayoutTest, PrefixMatchesGiveWhatLikeGives) {
  QString error;
  auto byColumn = Database::open(path_, FileRole::Package, &error);
  auto byTable = Database::open(path_, FileRole::Tool, &error);
  ASSERT_TRUE(byColumn && byTable) << error.toStdString();
  const char* prefixes[] = {"a", "A", "ab", "aB", "@", "Z", "z", "[", "`", "中", "中A", "10",
                            "101", "5011", "A%b", "x y", "ß", "K-1", "k-1", "'", "é", "É",
                            "caf", "CAFÉ", "ｉ", "Ｉ", "σ", "ǅ", "\u212A"};
  for (const char* prefix : prefixes)
    for (const char* form : {"F_TXT like '%1%'", "F_TXT like '%1*'",
                             "(F_TXT like '%1%' or F_CODE like '%1%') and F_NUM > 3",
                             "(F_TXT like '%1%' or F_TXT like 'B%' or F_TXT like '10%') and F_NUM > 3",
                             "F_NUM < 9 and (F_CODE like 'K-1%' or F_CODE like '%1%')"}) {
      QString condition = QString::fromLatin1(form).arg(QString::fromUtf8(prefix).replace("'", "''"));
      const QString sql = "select F_TXT, F_CODE, F_NUM from T where " + condition + " order by F_CODE";
      ResultTable got, want;
      const bool ok1 = byColumn->execute(sql, &got, &error);
      const bool ok2 = byTable->execute(sql, &want, &error);
      ASSERT_EQ(ok1, ok2) << sql.toStdString();
      ASSERT_EQ(got.rows, want.rows) << sql.toStdString();
      ASSERT_EQ(valuesOf(got), valuesOf(want)) << sql.toStdString();
    }
}

// A select of every column, or of columns by name, reads its values where
// the table holds them; one that groups, joins, combines selects or computes
// a column keeps SQLite's own rows. Each is run twice, the second time
// through the prepared statement kept for its shape.
TEST_F(ColumnLayoutTest, SelectsOfTheTablesColumnsGiveWhatSqliteGives) {
  QString error;
  auto byColumn = Database::open(path_, FileRole::Package, &error);
  auto byTable = Database::open(path_, FileRole::Tool, &error);
  ASSERT_TRUE(byColumn && byTable) << error.toStdString();
  const struct {
    const char* sql;
    bool inPlace;
  } cases[] = {
      {"select * from T", true},
      {"select * from t where F_DATE between #2013-2-1# and #2013-3-31# order by F_DATE,F_SEQ", true},
      {"select * from T where F_TXT = 'a' or F_TXT='中' order by F_TXT desc, F_SEQ", true},
      {"select * from T where F_CODE like 'k-1%' order by F_AMT", true},
      {"select * from T where F_NUM in (select F_NUM from T where F_SEQ < 9)", false},
      {"select * from T where F_NUM = 3 group by F_TXT", false},
      {"select * from T where F_NUM = 3 union select * from T where F_NUM = 4", false},
      {"select *, F_NUM from T where F_NUM = 3", false},
      {"select T.* from T where F_NUM = 3", false},
      {"select * from T a where a.F_NUM = 3", false},
      {"select * from T where F_TXT = 'select' order by F_SEQ", true},
      // A range whose rows are stored by another bounded column.
      {"select * from T where F_TXT >= 'a' and F_TXT < 'b' and F_SEQ between 100 and 2000", true},
      // ... whose runs of one value hold texts of other letter case.
      {"select * from T where F_TXT like 'a%' and F_SEQ between 100 and 3000 order by F_SEQ,F_NUM",
       true},
      {"select * from T where F_CODE like 'k-1%' and F_SEQ > 3000 and F_SEQ <= 3500 order by F_DATE",
       true},
      // Columns by name: some, in another order, one twice.
      {"select F_CODE, F_AMT, F_TXT, F_DATE from T where F_NUM between 2 and 5 order by F_AMT", true},
      {"select F_TXT, F_day, F_TXT from T where F_TXT like 'a%' and F_SEQ between 10 and 900", true},
      {"select F_SEQ from t", true},
      {"select F_NUM + 1, F_TXT from T where F_NUM = 3", false},
      {"select count(*) from T", false},
      {"select distinct F_TXT from T", false},
      {"select T.F_TXT, F_NUM from T where F_NUM = 3", false},
      {"select F_TXT as x from T where F_NUM = 3", false},
  };
  for (const auto& c : cases)
    for (int round = 0; round < 2; ++round) {
      ResultTable got, want;
      const QString sql = QString::fromUtf8(c.sql);
      ASSERT_TRUE(byColumn->execute(sql, &got, &error)) << c.sql << error.toStdString();
      ASSERT_TRUE(byTable->execute(sql, &want, &error)) << c.sql << error.toStdString();
      EXPECT_EQ(got.source != nullptr, c.inPlace) << c.sql;
      EXPECT_EQ(got.names, want.names) << c.sql;
      EXPECT_EQ(got.isDate, want.isDate) << c.sql;
      // Ties fall as each layout walks its rows; a column more, computed,
      // on the same file takes the same walk and keeps SQLite's rows.
      std::vector<std::string> inPlace = valuesOf(got), plain = valuesOf(want);
      std::sort(inPlace.begin(), inPlace.end());
      std::sort(plain.begin(), plain.end());
      ASSERT_EQ(inPlace, plain) << c.sql;
      if (!c.inPlace) continue;
      QString more = sql;
      more.replace(more.indexOf(QLatin1String(" from ")), 6, QStringLiteral(", F_NUM + 0 from "));
      ResultTable copied;
      ASSERT_TRUE(byColumn->execute(more, &copied, &error)) << c.sql << error.toStdString();
      ASSERT_FALSE(copied.source) << c.sql;
      ASSERT_EQ(valuesOf(got), valuesOf(copied, got.columns)) << c.sql;
    }
}

// What a result showed stays, whatever later statements delete and whether
// the store is still cached.
TEST_F(ColumnLayoutTest, ReadInPlaceResultOutlivesDeletesAndTheStore) {
  QString error;
  auto db = Database::open(path_, FileRole::Package, &error);
  ASSERT_TRUE(db) << error.toStdString();
  ResultTable before;
  ASSERT_TRUE(db->execute("select * from T where F_NUM = 7 order by F_SEQ", &before, &error));
  ASSERT_TRUE(before.source);
  const std::vector<std::string> shown = valuesOf(before);
  ASSERT_FALSE(shown.empty());
  ASSERT_TRUE(db->execute("delete from T where F_NUM = 7", nullptr, &error)) << error.toStdString();
  ResultTable after;
  ASSERT_TRUE(db->execute("select * from T where F_NUM = 7 order by F_SEQ", &after, &error));
  EXPECT_EQ(after.rows, 0);
  ResultTable every, count;
  ASSERT_TRUE(db->execute("select * from T", &every, &error));
  ASSERT_TRUE(db->execute("select count(*) from T", &count, &error));
  ASSERT_TRUE(every.source);
  EXPECT_EQ(every.rows, count.cells[0].i);
  db.reset();
  JetStore::clearCache();
  columns_.reset();
  EXPECT_EQ(valuesOf(before), shown);
}

// A table's version changes with its rows and only with them.
TEST_F(ColumnLayoutTest, TableVersionFollowsTheRows) {
  Connection c;
  ASSERT_TRUE(c.open(path_));
  const std::uint64_t first = c.tableVersion("t");
  ASSERT_NE(first, 0u);
  RecordSet r(c);
  ASSERT_TRUE(r.open("select * from T where F_NUM = 7"));
  EXPECT_EQ(c.tableVersion("T"), first);
  ASSERT_TRUE(c.beginTransaction());
  ASSERT_TRUE(r.open("delete from T where F_NUM = 7")) << r.lastError().toStdString();
  const std::uint64_t deleted = c.tableVersion("T");
  EXPECT_NE(deleted, first);
  ASSERT_TRUE(c.rollbackTransaction());
  const std::uint64_t restored = c.tableVersion("T");
  EXPECT_NE(restored, first);
  EXPECT_NE(restored, deleted);
  EXPECT_EQ(c.tableVersion("no such table"), 0u);
  Connection none;
  EXPECT_EQ(none.tableVersion("T"), 0u);
}

TEST_F(ColumnLayoutTest, DeletedRowsStayGoneUnlessRolledBack) {
  auto run = [&](JetStore& s, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(s.db(), sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK;
  };
  for (JetStore* s : {columns_.get(), tables_.get()}) {
    ASSERT_TRUE(run(*s, "delete from T where rowid in (select rowid from T where F_NUM = 3)"));
    ASSERT_TRUE(run(*s, "begin"));
    ASSERT_TRUE(run(*s, "delete from T where rowid in (select rowid from T where F_TXT like 'a%')"));
    ASSERT_TRUE(run(*s, "savepoint p"));
    ASSERT_TRUE(run(*s, "delete from T where rowid in (select rowid from T where F_NUM = 4)"));
    ASSERT_TRUE(run(*s, "rollback to p"));
    ASSERT_TRUE(run(*s, "rollback"));
    ASSERT_TRUE(run(*s, "delete from T where rowid = 7"));
  }
  expectSame("select rowid, * from T order by F_TXT, rowid", true);
  expectSame("select count(*), sum(F_AMT) from T where F_NUM between 2 and 5", true);
  expectSame("select rowid from T where F_TXT like 'A%'", false);
  // A year file takes no other write.
  EXPECT_FALSE(run(*columns_, "update T set F_NUM = 1"));
  EXPECT_FALSE(run(*columns_, "insert into T(F_NUM) values (1)"));
}

// Narrowed integers read back exactly at each width's edges, negatives and
// the extremes included.
TEST(NarrowIntsTest, ValuesReadBackAtEveryWidth) {
  const std::vector<std::pair<std::vector<std::int32_t>, int>> cases = {
      {{-5, 0, 250}, 1},        // a range of 255
      {{7, 263}, 2},            // 256
      {{-40000, 25535, 0}, 2},  // 65535
      {{0, 65536}, 3},          // three bytes: 65536
      {{-8, 0xFFFFF7, 5}, 3},   // 0xFFFFFF
      {{-9, 0xFFFFF7}, 4},      // kept whole
      {{INT32_MIN, 0, INT32_MAX}, 4},
      {{INT32_MAX - 3, INT32_MAX, INT32_MAX}, 1},  // near the top
      {{INT32_MIN, INT32_MIN + 65535}, 2},         // near the bottom
  };
  for (const auto& [values, width] : cases) {
    NarrowInts<std::int32_t> ints;
    for (std::int32_t v : values) ints.push_back(v);
    ints.narrow();
    ASSERT_EQ(ints.size(), values.size());
    EXPECT_EQ(ints.width(), width) << values.front();
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(ints[i], values[i]) << i;
  }
  NarrowInts<std::uint32_t> ids;
  for (std::uint32_t v : {4000000000u, 4000065535u, 4000000001u}) ids.push_back(v);
  ids.narrow();
  EXPECT_EQ(ids.width(), 2);
  EXPECT_EQ(ids[0], 4000000000u);
  EXPECT_EQ(ids[1], 4000065535u);
  EXPECT_EQ(ids[2], 4000000001u);
  // A narrower type narrows only to fewer bytes than its own.
  for (const auto& [values, width] :
       std::vector<std::pair<std::vector<std::uint16_t>, int>>{{{3, 258}, 1}, {{0, 300}, 2}}) {
    NarrowInts<std::uint16_t> places;
    for (std::uint16_t v : values) places.push_back(v);
    places.narrow();
    EXPECT_EQ(places.width(), width);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(places[i], values[i]);
  }
}

}  // namespace
}  // namespace jet
