// Builds a newer-edition install tree: DBServer/QMSYSTEM naming the account
// sets, and one QMERP year database (no extension) per set and year.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "installs/voucher.h"
#include "jet/table_data.h"

class QTemporaryDir;

namespace fixtures {

// A row of T_ZW_Pz as stored, for the cases the voucher form cannot state.
struct VoucherRow {
  QString period;             // F_qj, "01".."12"
  std::optional<int> number;  // F_hao; unset is NULL
  int line = 1;               // F_sxh
  QDate date;                 // F_Date; invalid is NULL
  QString summary;            // F_Zy
  QString account;            // F_kmbm
  double debit = 0;           // F_jfje
  double credit = 0;          // F_dfje
  QString word;               // F_zimc
};

class DurnakInstall {
 public:
  class Year {
   public:
    Year(QString folderPath, int year);

    // A chart entry of T_Pub_ZwKm; level 0 is worked out from the codes.
    Year& account(const QString& code, const QString& name, int level = 0,
                  const QString& type = {});
    Year& standardChart();
    // T_Pub_ZwKmType; without any call the classes 1 to 5 are written with
    // 0 (debit) for 1 and 5 and 2 (credit) for 2, 3 and 4.
    Year& accountClass(const QString& code, int direction);

    // An opening entry: F_hao 0, F_Zy '期初数', period "01", no date.
    Year& opening(const QString& code, double debit, double credit = 0);
    Year& voucher(const Voucher& v);  // F_hao is the number within its month
    Year& row(const VoucherRow& r);

    Year& fileName(const QString& name);  // "QMERP" + year by default
    Year& edit(std::function<void(std::vector<jet::TableData>&)> change);

    int year() const { return year_; }
    QString path() const;
    std::vector<jet::TableData> tables() const;
    int lineCount() const { return int(rows_.size()); }

   private:
    struct Account {
      QString code, name, type;
      int level = 0;
    };
    Account& accountEntry(const QString& code);

    QString folder_;
    int year_;
    QString fileName_;
    std::vector<Account> accounts_;
    QHash<QString, size_t> accountIndex_;
    std::vector<std::pair<QString, int>> classes_;
    std::vector<VoucherRow> rows_;
    std::vector<std::function<void(std::vector<jet::TableData>&)>> edits_;
    int monthNumbers_[13] = {};
    int openingLines_ = 0;
  };

  DurnakInstall();  // in a temporary directory that lives as long as this
  explicit DurnakInstall(const QString& root);
  ~DurnakInstall();
  DurnakInstall(const DurnakInstall&) = delete;
  DurnakInstall& operator=(const DurnakInstall&) = delete;

  QString root() const { return root_; }
  QString installDir() const { return root_ + "/"; }

  // Folder DBServer/"Tz" + number and its T_Tz row (f_id, f_name).
  DurnakInstall& addAccountSet(const QString& number, const QString& name);
  Year& addYear(const QString& set, int year);

  bool write(QString* error = nullptr);

 private:
  std::unique_ptr<QTemporaryDir> temp_;
  QString root_;
  std::vector<std::pair<QString, QString>> sets_;
  std::vector<std::unique_ptr<Year>> years_;
};

}  // namespace fixtures
