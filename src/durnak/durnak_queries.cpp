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
  records.first();
  if (records.atEnd()) return std::nullopt;
  return DurnakAccount{records.text(QStringLiteral("F_bm")), records.text(QStringLiteral("F_mc"))};
}

QString ReadDurnakDirectionWord(jet::Connection& connection, const QString& code) {
  jet::RecordSet records(connection);
  if (code.isEmpty() ||
      !records.open(QStringLiteral("select * from T_Pub_ZwKmType where F_bm=") +
                    text::sqlQuote(code.left(1))) ||
      records.recordCount() < 1)
    return {};
  records.first();
  // A NULL reads as 0, "借", as in the account summary.
  switch (records.integer(QStringLiteral("F_Fx"))) {
    case 0:
      return QStringLiteral("借");
    case 2:
      return QStringLiteral("贷");
    default:
      return {};
  }
}

}  // namespace durnak
