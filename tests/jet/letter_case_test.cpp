// Letters of every script compare without regard to case, width and all
// else as written: in the folding itself, and in statements on a file held
// by column and in SQLite's own tables alike.
#include "jet/letter_case.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include "jet/database.h"
#include "jet/jet_store.h"
#include "jet/jet_writer.h"

namespace jet {
namespace {

int compare(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return CompareFolded(x.constData(), std::size_t(x.size()), y.constData(), std::size_t(y.size()));
}

std::uint64_t hash(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return FoldedHash(bytes.constData(), std::size_t(bytes.size()));
}

TEST(LetterCaseTest, FoldingIsUnicodeSimpleCaseFolding) {
  // The blocks passed over without a look-up hold no letter that folds.
  for (char32_t c = 0; c < 0x110000; ++c)
    if (c < 0xD800 || c > 0xDFFF) ASSERT_EQ(FoldLetter(c), QChar::toCaseFolded(c)) << unsigned(c);

  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"café", "CAFÉ", 0},
      {"ｉｂｍ", "ＩＢＭ", 0},
      {"ǅ", "ǆ", 0},
      {"Σσς", "σΣσ", 0},         // final sigma folds to sigma
      {"\u212A", "k", 0},        // Kelvin sign, three bytes, folds to one
      {"x\u212Ay", "XkY", 0},
      {"ſ", "S", 0},             // long s
      {"ＡＢ", "AB", 1},         // width stays
      {"ß", "ss", 1},            // simple folding: one character for one
      {"a", "B", -1},
      {"@", "a", -1},            // '@' sorts before the letters, folded or not
      {"[", "a", -1},
      {"中国", "中A", 1},
      {"中", "中国", -1},
      {"é", "f", 1},
      {"", "", 0},
      {"abc", "ABCD", -1},
      {"a\xC3", "a\xC3\xA9", 1},  // a cut sequence reads as U+FFFD
      // Heads of eight bytes and more are passed over a word at a time.
      {"2013010001", "2013010002", -1},
      {"20130100011", "2013010001", 1},
      {"工资管理费用A", "工资管理费用a", 0},
      {"abcdefg中", "abcdefg丰", -1},   // differing inside the character the word cuts
      {"abcdefgÉxyz", "abcdefgéxyz", 0},
  };
  for (const auto& c : cases) {
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    EXPECT_EQ(compare(a, b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare(b, a), -c.order) << c.b << " vs " << c.a;
    if (c.order == 0) {
      EXPECT_EQ(hash(a), hash(b)) << c.a << " vs " << c.b;
      EXPECT_EQ(FoldedText(a), FoldedText(b)) << c.a << " vs " << c.b;
    }
  }
  // Long texts take the eight-byte path for their ASCII runs.
  EXPECT_EQ(hash("Summary of the YEAR \u212Aelvin café"), hash("summary OF the year kelvin CAFÉ"));
  EXPECT_NE(hash("summary of the year"), hash("summary of the yeas"));

  // Only a text whose letters neither fold nor are folded to compares plainly.
  for (const char* text : {"工资", "2013", "（报销）", "中国 123"})
    EXPECT_TRUE(Caseless(QString::fromUtf8(text))) << text;
  for (const char* text : {"a", "工资A", "é", "ß", "k", "ｉ"})
    EXPECT_FALSE(Caseless(QString::fromUtf8(text))) << text;
}

// like() with the connection's rules: wildcards over characters, not bytes.
TEST(LetterCaseTest, LikeMatchesFoldedCharacters) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_TRUE(RegisterLetterCase(db));
  const struct {
    const char* text;
    const char* pattern;
    int match;  // -1: NULL
  } cases[] = {
      {"CAFÉ 报销", "%café%", 1},     {"café", "CAFÉ", 1},        {"ＩＢＭ", "%ｉｂｍ%", 1},
      {"IBM", "%ｉｂｍ%", 0},          {"中文", "__", 1},           {"中文", "_", 0},
      {"é", "_", 1},                   {"abcabd", "%abd", 1},      {"abcab", "%ab_", 0},
      {"aXbXc", "a%b%c", 1},           {"aXbXc", "a%c%b", 0},      {"Kelvin", "%kel%", 1},
      {"ſtop", "stop", 1},             {"Strasse", "%SS%", 1},     {"Straße", "%ss%", 0},
      {"", "%", 1},                    {"", "_", 0},               {"x", "", 0},
      {"50%", "50\\%", 1},           {"501", "50\\%", 0},      {"a_b", "a\\_%", 1},
      {"ab", "ab\\", 0},             {"ref 12", "%REF%", 1},     {"xre", "%ref%", 0},
  };
  for (const auto& c : cases) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select ?1 like ?2 escape '\\'", -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, c.text, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, c.pattern, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), c.match) << c.text << " like " << c.pattern;
    sqlite3_finalize(stmt);
  }
  // Without ESCAPE, and with NULL.
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select 'É\\' like 'é\\', null like 'a', 'x' like 'x' escape 'ab'",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_ERROR);  // an escape of two characters
  sqlite3_finalize(stmt);
  ASSERT_EQ(sqlite3_prepare_v2(db, "select 'É\\' like 'é\\', null like 'a'", -1, &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
  EXPECT_EQ(sqlite3_column_type(stmt, 1), SQLITE_NULL);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// The same statements on a file held by column and on SQLite's own tables,
// each with the rows it must give.
TEST(LetterCaseTest, StatementsIgnoreLetterCaseInBothLayouts) {
  QTemporaryDir dir;
  const QString path = dir.filePath("zw2013.mdb");
  TableData table{"K", {{"F_TXT", ColumnType::Text, 50}, {"F_N", ColumnType::Long}}, {}};
  const char* texts[] = {"café",  "CAFÉ 报销", "ＩＢＭ", "IBM", "É",     "é",     "ＡＢ",
                         "AB",    "ab",       "1É1",   "1é1", "\u212A", "k",     "Σς",
                         "σσ",    "ß",        "ss",    "工资", "",      "Ǆ起",   "ǆ止"};
  int n = 0;
  for (const char* text : texts) table.rows.push_back({QString::fromUtf8(text), ++n});
  for (int i = 0; i < 3; ++i) table.rows.push_back({QVariant(), ++n});
  ASSERT_TRUE(WriteDatabase(path, {table}));

  const struct {
    const char* sql;
    const char* rows;  // the F_N of each row, in the order given
  } cases[] = {
      {"select F_N from K where F_TXT like '%café%' order by F_N", "1,2"},
      {"select F_N from K where F_TXT like '%ｉｂｍ%' order by F_N", "3"},
      {"select F_N from K where F_TXT like '%ibm%' order by F_N", "4"},
      {"select F_N from K where F_TXT like 'caf%' order by F_N", "1,2"},
      {"select F_N from K where F_TXT like 'CAF_ %' order by F_N", "2"},
      {"select F_N from K where F_TXT like 'é%' order by F_N", "5,6"},
      {"select F_N from K where F_TXT like '1é%' order by F_N", "10,11"},
      {"select F_N from K where F_TXT like 'ａ%' order by F_N", "7"},
      {"select F_N from K where F_TXT like 'σ%' order by F_N", "14,15"},
      {"select F_N from K where F_TXT like 'ǅ%' order by F_N", "20,21"},
      {"select F_N from K where F_TXT = 'é' order by F_N", "5,6"},
      {"select F_N from K where F_TXT = 'ab' order by F_N", "8,9"},
      {"select F_N from K where F_TXT = 'K' order by F_N", "12,13"},
      {"select F_N from K where F_TXT = 'ΣΣ' order by F_N", "14,15"},
      {"select F_N from K where F_TXT = 'SS' order by F_N", "17"},
      {"select F_N from K where F_TXT in ('CAFÉ', 'É', 'x') order by F_N", "1,5,6"},
      {"select F_N from K where F_TXT > 'é' and F_TXT < 'ｉ' order by F_N", "7,14,15,18,20,21"},
      {"select F_N from K where F_TXT = '' order by F_N", "19"},
      {"select count(*) from K where F_TXT like '%'", "21"},
      {"select count(*) from K group by F_TXT order by count(*)",
       "1,1,1,1,1,1,1,1,1,1,1,2,2,2,2,2,3"},
      {"select min(F_N) from K group by F_TXT order by min(F_N)",
       "1,2,3,4,5,7,8,10,12,14,16,17,18,19,20,21,22"},
      {"select count(*) from K group by F_TXT having F_TXT = 'é'", "2"},
      {"select F_N from K where F_TXT like '%工资%' order by F_N", "18"},
      {"select F_N from K where F_TXT like '%S%' order by F_N", "17"},
      // Folded texts in code point order, the letters of one text together.
      {"select F_N from K where F_N <= 9 order by F_TXT, F_N", "8,9,1,2,4,5,6,7,3"},
      {"select F_N from K where F_N <= 9 order by F_TXT desc, F_N", "3,7,5,6,4,2,1,8,9"},
  };
  QString error;
  for (FileRole role : {FileRole::Package, FileRole::Tool}) {
    SCOPED_TRACE(role == FileRole::Package ? "held by column" : "SQLite tables");
    auto database = Database::open(path, role, &error);
    ASSERT_TRUE(database) << error.toStdString();
    for (const auto& c : cases) {
      ResultTable result;
      ASSERT_TRUE(database->execute(QString::fromUtf8(c.sql), &result, &error))
          << c.sql << ": " << error.toStdString();
      QStringList rows;
      for (int r = 0; r < result.rows; ++r) {
        ResultTable::Value v;
        ASSERT_TRUE(result.read(r, 0, &v));
        rows << QString::number(v.i);
      }
      EXPECT_EQ(rows.join(',').toStdString(), c.rows) << c.sql;
    }
    JetStore::clearCache();
  }
}

}  // namespace
}  // namespace jet
