// The reads of a newer-edition year database that several windows share: the
// chart of accounts and the normal direction of an account's class.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace jet {
class Connection;
}

namespace durnak {

struct DurnakAccount {
  QString code;
  QString name;
};

// Every account of T_Pub_ZwKm as "code  name", in code order.
QStringList ListDurnakAccountTexts(jet::Connection& connection);
// Accounts whose code or name contains the text, in code order.
std::vector<DurnakAccount> SearchDurnakAccounts(jet::Connection& connection, const QString& text);

// The account of exactly this code in T_Pub_ZwKm; nothing for an empty code.
std::optional<DurnakAccount> FindDurnakAccount(jet::Connection& connection, const QString& code);

// F_Fx of the class of the code's first character (NULL reads as 0); nothing
// for an empty code or a class without a row.
std::optional<qint64> ReadDurnakClassDirection(jet::Connection& connection, const QString& code);

// The direction words of a run of rows (the accounts of a summary, the years
// of a ledger): a class whose F_Fx is 0 gives "借", 2 gives "贷"; any other
// value, and a class without a row, keep the word of the row before, empty
// at first.
class DirectionWordRun {
 public:
  const QString& next(std::optional<qint64> classDirection);

 private:
  QString word_;
};

}  // namespace durnak
