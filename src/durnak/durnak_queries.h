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

// "借" or "贷" from F_Fx (0 or 2; NULL reads as 0) of the class of the code's
// first character; "" for any other value, an empty code or a class without a row.
QString ReadDurnakDirectionWord(jet::Connection& connection, const QString& code);

}  // namespace durnak
