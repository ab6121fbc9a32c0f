// bench: generates one large year of each edition and times, side by side,
// mdb-export dumping the tables a window reads and the engine opening the
// file and running that window's statements. Each operation runs in a fresh
// child process so that no table is already loaded; the child then repeats
// the statements on the opened year to time them warm.
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "durnak/durnak_account_summary.h"
#include "durnak/durnak_voucher_search.h"
#include "grid/grid_model.h"
#include "installs/demo_books.h"
#include "jet/connection.h"
#include "palvex/palvex_voucher_search.h"

namespace {

constexpr int kYear = 2013;
const QString kTopAccount = "501";
const QString kKeyword = "教育";

struct Timing {
  double total = 0;    // ms, all statements
  double slowest = 0;  // ms, the slowest single statement
  int statements = 0;
  long rows = 0;
};

// Runs one statement the way the windows do: open, walk every record and
// read each field, close.
class Session {
 public:
  explicit Session(jet::Connection& c) : connection_(c) {}

  long query(const QString& sql, const std::function<void(jet::RecordSet&)>& each = {}) {
    QElapsedTimer t;
    t.start();
    jet::RecordSet rs(connection_);
    long n = 0;
    if (rs.open(sql)) {
      const int fields = rs.fieldCount();
      for (rs.first(); !rs.atEnd(); rs.next(), ++n) {
        for (int f = 0; f < fields; ++f) (void)rs.text(f);
        if (each) each(rs);
      }
    } else {
      std::fprintf(stderr, "statement failed: %s\n  %s\n", qPrintable(sql),
                   qPrintable(rs.lastError()));
    }
    rs.close();
    note(t.nsecsElapsed() / 1e6, n);
    return n;
  }

  void note(double ms, long rows) {
    timing_.total += ms;
    timing_.slowest = std::max(timing_.slowest, ms);
    ++timing_.statements;
    timing_.rows += rows;
  }

  Timing timing() const { return timing_; }

 private:
  jet::Connection& connection_;
  Timing timing_;
};

QString Sums(const char* field, int m) {
  QStringList terms;
  for (int i = 1; i <= m; ++i) terms << QString("%1%2").arg(field).arg(i);
  return terms.join(" + ");
}

void CumulativeTotals(Session& s, const QString& code) {
  for (int m = 1; m <= 12; ++m)
    s.query("select " + Sums("F_JHJ", m) + "," + Sums("F_DHJ", m) + " from T_KMHZ where F_KMH='" +
            code + "' order by F_KMH");
}

void GeneralLedger(Session& s) {
  s.query("select F_KMH,F_KMM from t_gakm where F_KMH like '" + kTopAccount + "%' order by F_KMH");
  s.query("select * from T_KMHZ where F_KMH like '" + kTopAccount + "%' order by F_KMH");
  CumulativeTotals(s, kTopAccount);
}

void DetailLedger(Session& s) {
  s.query("select * from T_KMHZ where F_KMH='" + kTopAccount + "' order by F_KMH");
  for (int m = 1; m <= 12; ++m) {
    const int last = QDate(kYear, m, 1).daysInMonth();
    s.query(QString("select * from T_GAPD1 where F_KMH like '%1%' and F_FDATE between "
                    "#%2-%3-1# and #%2-%3-%4# order by F_FDATE,F_ZH,F_XH")
                .arg(kTopAccount)
                .arg(kYear)
                .arg(m)
                .arg(last),
            [&](jet::RecordSet& line) {
              QString category;
              s.query("select F_ZI from T_GAPD where F_ZH='" + line.text("F_ZH") + "'",
                      [&](jet::RecordSet& head) { category = head.text("F_ZI"); });
              s.query("select F_PZLB from T_PZLB where F_xuanze=-1 and F_LBH='" + category + "'");
            });
  }
  CumulativeTotals(s, kTopAccount);
}

void VoucherSearch(jet::ExternalDatabase& lines, jet::ExternalDatabase& names, Session& s) {
  auto timed = [&](const std::function<int()>& run) {
    QElapsedTimer t;
    t.start();
    const int handle = run();
    s.note(t.nsecsElapsed() / 1e6, 0);
    return handle;
  };
  const int h = timed([&] {
    return lines.query(QString("select * from T_GAPD1 where F_FDATE between #%1-1-1# and "
                               "#%1-12-31# and f_zy like'%%2%' order by F_FDATE")
                           .arg(kYear)
                           .arg(kKeyword));
  });
  int name = 0;
  for (lines.first(h); !lines.atEnd(h); lines.next(h)) {
    for (const char* f : {"F_FDATE", "f_zy", "F_KMH", "F_JIE", "F_DAI", "F_ZH", "F_XH"})
      (void)lines.read(h, f);
    if (name) names.close(name);
    name = timed([&] {
      const int n =
          names.query("select * from t_gakm where F_KMH='" + lines.read(h, "F_KMH") + "'");
      if (n) (void)names.read(n, "F_KMM");
      return n;
    });
  }
  if (name) names.close(name);
  lines.close(h);
}

void AccountSummary(Session& s) {
  QStringList codes;
  s.query("select F_bm,F_mc from T_Pub_ZwKm order by F_bm",
          [&](jet::RecordSet& rs) { codes << rs.text("F_bm"); });
  QString periods;
  for (int m = 1; m <= 12; ++m)
    periods +=
        (m == 1 ? " and (F_qj='" : " or F_qj='") + QString("%1").arg(m, 2, 10, QChar('0')) + "'";
  periods += ")";
  for (const QString& c : codes) {
    s.query("select * from T_Pub_ZwKmType where F_bm='" + c.left(1) + "'");
    s.query(
        "select sum(F_jfje)-sum(F_dfje) as 金额 from T_ZW_Pz where (F_hao=0 or "
        "F_Zy='期初数') and F_kmbm like '" +
        c + "%'");
    s.query("select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=1 and F_kmbm like '" + c +
            "%'" + periods);
    s.query(
        "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=1 and F_qj='12' and "
        "F_kmbm like '" +
        c + "%'");
  }
}

// One year of the newer edition's cross-year ledger: the class, the opening
// balance, then the lines of each period.
void DurnakCrossYearLedger(Session& s) {
  const QString account = " and F_kmbm like '" + kTopAccount + "%'";
  s.query("select * from T_Pub_ZwKmType where F_bm='" + kTopAccount.left(1) + "'");
  s.query("select count(F_jfje) from T_ZW_Pz where F_Zy='期初数'" + account);
  s.query("select sum(F_jfje)-sum(F_dfje) as 金额 from T_ZW_Pz where (F_hao=0 or F_Zy='期初数')" +
          account);
  for (int m = 1; m <= 12; ++m)
    s.query("select * from T_ZW_Pz where F_hao>0" + account + " and F_QJ='" +
            QString("%1").arg(m, 2, 10, QChar('0')) + "' order by F_Date,F_hao,F_sxh");
}

// The older edition's summary: the chart, then one T_KMHZ row per account.
void PalvexAccountSummary(Session& s) {
  QStringList codes;
  s.query("select F_KMH,F_KMM from t_gakm order by F_KMH",
          [&](jet::RecordSet& rs) { codes << rs.text("F_KMH"); });
  for (const QString& c : codes)
    s.query("select * from T_KMHZ where F_KMH='" + c + "' order by F_KMH");
}

// The balance sheet: two counts, the five classes, then one T_KMHZ row per account.
void BalanceSheet(Session& s) {
  s.query("select * from t_gakm where (F_KMH like '1%' or F_KMH like '5%') order by F_KMH");
  s.query(
      "select * from t_gakm where (F_KMH like '2%' or F_KMH like '3%' or F_KMH like '4%') "
      "order by F_KMH");
  QStringList codes;
  for (const char* digit : {"1", "5", "2", "3", "4"})
    s.query(
        QString("select F_KMH,F_KMM from t_gakm where F_KMH like '%1%' order by F_KMH").arg(digit),
        [&](jet::RecordSet& rs) { codes << rs.text("F_KMH"); });
  for (const QString& c : codes)
    s.query("select * from T_KMHZ where F_KMH='" + c + "' order by F_KMH");
}

// Appropriations of the whole year: the detail list with its bank names, then
// the bank summary with one total per bank.
void Appropriations(Session& s) {
  const QString months =
      " and (F_month='01' or F_month='02' or F_month='03' or F_month='04' or F_month='05' or "
      "F_month='06' or F_month='07' or F_month='08' or F_month='09' or F_month='10' or "
      "F_month='11' or F_month='12')";
  const QString where = QString("F_year='%1'").arg(kYear) + months;
  QStringList banks;
  s.query("select * from T_bkpz where " + where + " order by F_bh");
  s.query("select distinct F_xgdwbm from T_bkpz where " + where + " order by F_xgdwbm",
          [&](jet::RecordSet& rs) { banks << rs.text(0); });
  for (const QString& bank : banks) {
    s.query("select F_KMM from t_gakm where F_KMH='" + bank.mid(1) + "'");
    s.query("select sum(F_je) from T_bkpz where F_xgdwbm='" + bank + "' and " + where);
  }
}

// The work log as the window lists it, through its own database object.
void WorkLog(jet::ExternalDatabase& log, Session& s) {
  QElapsedTimer t;
  t.start();
  const int handle = log.query("select * from T_GZRZ order by F_JRDATE,F_JRTIME,F_TCDATE,F_TCTIME");
  long n = 0;
  for (log.first(handle); !log.atEnd(handle); log.next(handle), ++n) {
    for (const char* field : {"F_YH", "F_CZNR", "F_JQM", "F_JRDATE", "F_TCDATE"})
      (void)log.read(handle, field);
    (void)log.readDate(handle, "F_JRTIME");
    (void)log.readDate(handle, "F_TCTIME");
  }
  log.close(handle);
  s.note(t.nsecsElapsed() / 1e6, n);
}

struct Operation {
  const char* name;
  const char* edition;  // which file it reads
  QStringList tables;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"general ledger 501", "palvex", {"t_gakm", "T_KMHZ"}},
      {"detail ledger 501", "palvex", {"T_KMHZ", "T_GAPD1", "T_GAPD", "T_PZLB"}},
      {"voucher search", "palvex", {"T_GAPD1", "t_gakm"}},
      {"account summary", "durnak", {"T_Pub_ZwKm", "T_Pub_ZwKmType", "T_ZW_Pz"}},
      {"palvex account summary", "palvex", {"t_gakm", "T_KMHZ"}},
      {"balance sheet", "palvex", {"t_gakm", "T_KMHZ"}},
      {"appropriations", "palvex", {"T_bkpz", "t_gakm"}},
      {"work log", "palvex", {"T_GZRZ"}},
      {"voucher search grid", "palvex", {"T_GAPD1", "t_gakm"}},
      {"voucher search all", "palvex", {"T_GAPD1", "t_gakm"}},
      {"durnak cross-year 501", "durnak", {"T_Pub_ZwKmType", "T_ZW_Pz"}},
      {"durnak summary window", "durnak", {"T_Pub_ZwKm", "T_Pub_ZwKmType", "T_ZW_Pz"}},
      {"durnak search all", "durnak", {"T_ZW_Pz", "T_Pub_ZwKm"}},
  };
  return ops;
}

// Child: open, run cold, run again warm; prints "cold warm slowest statements rows".
int RunOperation(int index, const QString& path) {
  const Operation& op = Operations()[size_t(index)];
  auto once = [&](Timing& timing) {
    QElapsedTimer t;
    t.start();
    if (index == 2) {
      jet::ExternalDatabase lines, names;
      if (!lines.open(path, "QWZP") || !names.open(path, "QWZP")) return false;
      jet::Connection unused;
      Session s(unused);
      VoucherSearch(lines, names, s);
      timing = s.timing();
    } else if (index == 7) {
      jet::ExternalDatabase log;
      if (!log.open(path, "QWZP")) return false;
      jet::Connection unused;
      Session s(unused);
      WorkLog(log, s);
      timing = s.timing();
    } else if (index == 8 || index == 9) {
      // The search window's own run: the grid filled with names and totals;
      // without a keyword every line of the year.
      jet::ExternalDatabase lines, names;
      if (!lines.open(path, "QWZP") || !names.open(path, "QWZP")) return false;
      grid::GridModel grid;
      const palvex::VoucherSearchRequest request{QStringLiteral("摘要"),
                                                 index == 8 ? kKeyword : QString(),
                                                 QDate(kYear, 1, 1), QDate(kYear, 12, 31)};
      const auto outcome =
          palvex::PalvexVoucherSearch(lines, names).RunPalvexVoucherQuery(request, grid);
      jet::Connection unused;
      Session s(unused);
      s.note(0, outcome.lineCount);
      timing = s.timing();
    } else if (index == 11 || index == 12) {
      // The newer edition's windows as they run: the summary's grouped reads
      // of the whole chart, and the search listing every line of the year.
      jet::Connection c;
      if (!c.open(path, QString())) return false;
      grid::GridModel grid;
      Session s(c);
      if (index == 11) {
        durnak::DurnakAccountSummary(c).LoadDurnakAccountSummary(12, grid);
        s.note(0, grid.rowCount() - 1);
      } else {
        const auto outcome = durnak::DurnakVoucherSearch(c).RunDurnakVoucherQuery(
            {QStringLiteral("摘要"), QString(), 1, 12}, grid);
        s.note(0, outcome.lineCount);
      }
      timing = s.timing();
    } else {
      jet::Connection c;
      if (!c.open(path, QString(op.edition) == QLatin1String("palvex") ? "QWZP" : "")) return false;
      Session s(c);
      if (index == 0) GeneralLedger(s);
      if (index == 1) DetailLedger(s);
      if (index == 3) AccountSummary(s);
      if (index == 4) PalvexAccountSummary(s);
      if (index == 5) BalanceSheet(s);
      if (index == 6) Appropriations(s);
      if (index == 10) DurnakCrossYearLedger(s);
      timing = s.timing();
    }
    timing.total = t.nsecsElapsed() / 1e6;  // open included
    return true;
  };
  Timing cold, warm;
  if (!once(cold) || !once(warm)) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%.3f %.3f %.3f %d %ld\n", cold.total, warm.total, warm.slowest, warm.statements,
              warm.rows);
  return 0;
}

double TimeMdbExport(const QString& path, const QStringList& tables) {
  QElapsedTimer t;
  t.start();
  for (const QString& table : tables) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("mdb-export", {path, table});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
      std::fprintf(stderr, "mdb-export %s %s failed\n", qPrintable(path), qPrintable(table));
  }
  return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--run") return RunOperation(args[2].toInt(), args[3]);

  QTemporaryDir dir;
  fixtures::BookOptions options;
  options.firstYear = kYear;
  options.years = 1;
  options.accounts = 3000;
  options.linesPerYear = 200000;
  QElapsedTimer t;
  t.start();
  const fixtures::Books books = fixtures::GenerateBooks(options);
  fixtures::PalvexInstall palvex(dir.path() + "/palvex");
  palvex.addAccountSet("001", "性能测试");
  auto& py = palvex.addYear("001", kYear);
  fixtures::FillPalvexYear(py, books, books.years.front());
  fixtures::DurnakInstall durnak(dir.path() + "/durnak");
  durnak.addAccountSet("001", "性能测试");
  auto& dy = durnak.addYear("001", kYear);
  fixtures::FillDurnakYear(dy, books, books.years.front());
  QString error;
  if (!palvex.write(&error) || !durnak.write(&error)) {
    std::fprintf(stderr, "bench: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("generated %zu accounts, %d + %d lines (older, newer) in %.1f s\n\n",
              books.chart.size(), py.lineCount(), dy.lineCount(), t.elapsed() / 1000.0);
  std::printf("%-22s %12s %12s %7s %10s %12s %10s\n", "operation", "mdb-export", "engine", "ratio",
              "warm", "statements", "slowest");
  int failures = 0;
  for (int i = 0; i < int(Operations().size()); ++i) {
    const Operation& op = Operations()[size_t(i)];
    const QString path = QString(op.edition) == QLatin1String("palvex") ? py.path() : dy.path();
    const double exportMs = TimeMdbExport(path, op.tables);
    QProcess child;
    child.start(app.applicationFilePath(), {"--run", QString::number(i), path});
    child.waitForFinished(-1);
    const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
    if (child.exitCode() != 0 || f.size() < 5) {
      std::fprintf(stderr, "%s failed:\n%s\n", op.name, child.readAllStandardError().constData());
      ++failures;
      continue;
    }
    const double cold = f[0].toDouble();
    std::printf("%-22s %9.0f ms %9.0f ms %7.2f %7.0f ms %12d %7.1f ms\n", op.name, exportMs, cold,
                cold / exportMs, f[1].toDouble(), f[3].toInt(), f[2].toDouble());
  }
  std::printf(
      "\nengine = open + statements in a fresh process; warm = the same statements on "
      "the opened year; slowest = slowest single warm statement.\n"
      "Ledgers of account %s; the search looks for \"%s\" in the summaries of the year; "
      "\"voucher search all\" lists every line of the year.\n",
      qPrintable(kTopAccount), qPrintable(kKeyword));
  return failures ? 1 : 0;
}
