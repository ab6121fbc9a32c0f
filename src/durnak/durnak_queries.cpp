/*
 * Reads the chart of accounts and the class directions of a newer-edition year database through a
 * jet record set, one statement per call. Each reader returns an empty list or nothing when its
 * statement fails to open, so a closed or wrong database shows up as no data rather than as an
 * error. DirectionWordRun turns the class direction read for each row into the word shown,
 * carrying the last word over.
 */
#include "durnak/durnak_queries.h"

#include "jet/connection.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace durnak {

QStringList ListDurnakAccountTexts(jet::Connection& connection) {
  jet::RecordSet records(connection);
  QStringList texts;
  if (!records.open(QStringLiteral("select F_bm,F_mc from T_Pub_ZwKm order by F_bm"))) return texts;
  for (records.first(); !records.atEnd(); records.next())
    texts << text::AccountText(records.text(QStringLiteral("F_bm")),
                               records.text(QStringLiteral("F_mc")));
  return texts;
}

std::vector<DurnakAccount> SearchDurnakAccounts(jet::Connection& connection, const QString& text) {
  // One quoted pattern serves both columns, so an account whose code and name both match is still
  // listed once.
  const QString pattern = QStringLiteral("'%") + text::likeLiteral(text) + QStringLiteral("%'");
  jet::RecordSet records(connection);
  std::vector<DurnakAccount> hits;
  if (!records.open(QStringLiteral("select F_bm,F_mc from T_Pub_ZwKm where (F_bm like ") + pattern +
                    QStringLiteral(" or F_mc like ") + pattern + QStringLiteral(") order by F_bm")))
    return hits;
  for (records.first(); !records.atEnd(); records.next())
    hits.push_back({records.text(QStringLiteral("F_bm")), records.text(QStringLiteral("F_mc"))});
  return hits;
}

std::optional<DurnakAccount> FindDurnakAccount(jet::Connection& connection, const QString& code) {
  jet::RecordSet records(connection);
  if (code.isEmpty() ||
      !records.open(QStringLiteral("select F_bm,F_mc from T_Pub_ZwKm where F_bm=") +
                    text::sqlQuote(code)))
    return std::nullopt;
  // When the chart repeats a code, only the first row counts.
  records.first();
  if (records.atEnd()) return std::nullopt;
  return DurnakAccount{records.text(QStringLiteral("F_bm")), records.text(QStringLiteral("F_mc"))};
}

std::optional<qint64> ReadDurnakClassDirection(jet::Connection& connection, const QString& code) {
  jet::RecordSet records(connection);
  // The class is the code's first character, so code "1001" reads the row of class "1".
  if (code.isEmpty() ||
      !records.open(QStringLiteral("select * from T_Pub_ZwKmType where F_bm=") +
                    text::sqlQuote(code.left(1))) ||
      records.recordCount() < 1)
    return std::nullopt;
  records.first();
  return records.integer(QStringLiteral("F_Fx"));
}

const QString& DirectionWordRun::next(std::optional<qint64> classDirection) {
  // An absent direction compares unequal to both values, so the word is kept: directions 0, none,
  // 2 give "借", "借", "贷".
  if (classDirection == 0) word_ = QStringLiteral("借");
  if (classDirection == 2) word_ = QStringLiteral("贷");
  return word_;
}

}  // namespace durnak
