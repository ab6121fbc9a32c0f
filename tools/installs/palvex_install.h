// Builds an older-edition install tree: PUBLIC/PUBLIC.mdb naming the account
// sets, and one year database per set and year, from short C++ statements.
// Columns a test does not mention get plain defaults; month totals and
// opening balances of parent accounts follow from their sub-accounts and
// the voucher lines unless a test sets them.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "installs/voucher.h"
#include "jet/table_data.h"

class QTemporaryDir;

namespace fixtures {

struct Appropriation {  // a row of T_bkpz
  QString number;       // F_bh, e.g. "00000229"
  QDate date;           // F_year, F_month ("01".."12"), F_day
  QString bank;         // F_xgdwbm: "1" + the bank's account code
  QString unit;         // f_dwmc
  QString purpose;      // F_yt
  double amount = 0;    // F_je
  QString other;        // F_other: the voucher reference once posted
};

struct Payee {  // a row of T_dwk
  QString number;
  QString name;
  QString bank;
  QString account;
};

struct WorkLogEntry {  // a row of T_GZRZ
  QString user;
  QString content;
  QString terminal;
  QDateTime entered;
  QDateTime left;
};

class PalvexInstall {
 public:
  class Year {
   public:
    Year(QString folderPath, int year);

    // An account of the chart with its T_KMHZ row. An empty direction takes
    // the class's normal one; no opening means the sum of the sub-accounts'.
    Year& account(const QString& code, const QString& name, const QString& direction = {},
                  std::optional<double> opening = {});
    Year& standardChart();
    Year& opening(const QString& code, double value);
    // Stored as given instead of the sum of lines and sub-accounts.
    Year& monthTotals(const QString& code, int month, double debit, double credit);
    Year& withoutTotalsRow(const QString& code);

    Year& voucher(const Voucher& v);
    Year& category(const QString& code, const QString& word, bool selected = true);
    Year& appropriation(const Appropriation& a);
    Year& payee(const Payee& p);
    Year& workLog(const WorkLogEntry& e);

    // The year file's name; "ZW" + year + ".MDB" by default.
    Year& fileName(const QString& name);
    // Last say over the tables before they are written.
    Year& edit(std::function<void(std::vector<jet::TableData>&)> change);

    int year() const { return year_; }
    QString path() const;
    std::vector<jet::TableData> tables() const;
    int lineCount() const { return int(lines_.size()); }

   private:
    struct AccountRow {
      QString code, name, direction;
      std::optional<double> opening;
      bool totalsRow = true;
      QMap<int, std::pair<double, double>> explicitTotals;
    };
    struct LineRow {
      QString account, id, summary;
      QDate date;
      int number = 0;
      double debit = 0, credit = 0;
    };
    struct Category {
      QString code, word;
      bool selected = true;
    };
    AccountRow& accountRow(const QString& code);

    QString folder_;
    int year_;
    QString fileName_;
    std::vector<AccountRow> accounts_;
    QHash<QString, size_t> accountIndex_;
    std::vector<LineRow> lines_;
    std::vector<std::pair<QString, QString>> heads_;  // F_ZH, F_ZI
    std::vector<Category> categories_;
    std::vector<Appropriation> appropriations_;
    std::vector<Payee> payees_;
    std::vector<WorkLogEntry> workLog_;
    std::vector<std::function<void(std::vector<jet::TableData>&)>> edits_;
    int monthNumbers_[13] = {};
  };

  PalvexInstall();  // in a temporary directory that lives as long as this
  explicit PalvexInstall(const QString& root);
  ~PalvexInstall();
  PalvexInstall(const PalvexInstall&) = delete;
  PalvexInstall& operator=(const PalvexInstall&) = delete;

  QString root() const { return root_; }
  QString installDir() const { return root_ + "/"; }  // as the program holds it

  // Folder "TZ" + number and its T_TZ row.
  PalvexInstall& addAccountSet(const QString& number, const QString& name);
  Year& addYear(const QString& set, int year);

  // Writes PUBLIC/PUBLIC.mdb and every year database; false with a message
  // when a file cannot be written.
  bool write(QString* error = nullptr);

 private:
  std::unique_ptr<QTemporaryDir> temp_;
  QString root_;
  std::vector<std::pair<QString, QString>> sets_;
  std::vector<std::unique_ptr<Year>> years_;
};

}  // namespace fixtures
