// Copies a general-ledger summary workbook (one line per account: opening,
// month, year-to-date and closing figures, debit and credit) into
// `科目对账表`, netting each pair in the account's normal sense. The whole
// import is one transaction: the table is emptied and refilled, or left as it was.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace jet {
class Connection;
}
namespace workbook {
class SheetDocument;
}

namespace reports {

// Workbook columns from 0; -1 for a letter that names none.
struct ImportColumns {
  int code = 0, openDebit = 2, openCredit = 3, monthDebit = 4, monthCredit = 5;
  int toDateDebit = 6, toDateCredit = 7, closeDebit = 8, closeCredit = 9;
  // From the nine letters of the import dialog; missing letters name no column.
  static ImportColumns FromLetters(const QStringList& letters);
};

struct LedgerSummaryLine {
  QString code, name;
  double openDebit = 0, openCredit = 0, monthDebit = 0, monthCredit = 0;
  double toDateDebit = 0, toDateCredit = 0, closeDebit = 0, closeCredit = 0;
  double opening = 0, month = 0, cumulative = 0;  // netted
};

// Row `row` of the current sheet: the name stands right of the code; a code
// of no debit- or credit-normal class takes its opening figure from three
// columns right of the code.
LedgerSummaryLine ReadLedgerSummaryLine(const workbook::SheetDocument& sheet, int row,
                                        const ImportColumns& columns);

// A number as plain decimal text, as it is stored: 1234.5, -700, 0.
QString PlainNumberText(double number);

class LedgerSummaryImport {
 public:
  explicit LedgerSummaryImport(jet::Connection& connection) : connection_(connection) {}

  // Starts the transaction and empties the table; false (nothing changed),
  // with the reason in error, when either fails.
  bool Begin(QString* error = nullptr);
  enum class Outcome { Skipped, Inserted, Failed };
  // Lines whose code is not above 100 (headers, totals, class lines) and
  // codes already imported are skipped. statement receives the insert, error
  // the reason it failed.
  Outcome ImportLine(const LedgerSummaryLine& line, QString* statement = nullptr,
                     QString* error = nullptr);
  // Commits; on failure rolls back, leaving the table as it was before Begin.
  bool Finish(QString* error = nullptr);
  void Abandon();

 private:
  jet::Connection& connection_;
  QSet<QString> imported_;
};

}  // namespace reports
