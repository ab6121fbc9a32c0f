// export-bench: times one export of a large cross-year ledger grid and reports
// the process's peak and remaining memory, one export per process so that the
// peaks do not mix. Usage: export-bench quick|xml|template [rows] [dir].
// Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>
#include <cstdio>
#include <utility>

#include "common/export_grid_to_excel.h"
#include "common/export_grid_xml.h"
#include "common/export_via_template.h"
#include "grid/grid_model.h"
#include "ui/ui_services.h"

namespace {

// Answers every dialog with one file name and shows nothing.
class QuietUi : public ui::UiServices {
 public:
  explicit QuietUi(QString path) : path_(std::move(path)) {}
  // Each message is printed to stderr, so an export's warnings show in the run's output and
  // nothing waits for a click.
  void message(const QString& text, QWidget*, const QString&) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  // Every question is answered yes, so an export that asks for confirmation carries on.
  bool question(const QString&, QWidget*, const QString&) override { return true; }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return path_;
  }
  QString directory(QWidget*, const QString&, const QString&) override { return {}; }
  bool openDocument(const QString&) override { return true; }
  bool openUrl(const QString&) override { return true; }
  // Dialogs are never shown; 0 is returned at once.
  int runModal(QDialog&) override { return 0; }

 protected:
  // Every save dialog answers with the path main builds, so each exporter writes to the file whose
  // size is reported at the end.
  QString chooseSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                             const QString&) override {
    return path_;
  }

 private:
  QString path_;
};

// Reads /proc/self/status and returns the number after the first line that starts with field, in
// the kernel's kB. For example, "VmRSS:   123456 kB" is trimmed to "123456 kB", split at the
// space, and gives 123456. Returns -1 if the file cannot be opened or no line matches.
long StatusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ')[0].toLong();
  return -1;
}

// Builds a grid with one fixed header row (row 0) and `rows` data rows in ten columns, with cell
// texts shaped like a ledger's.
void FillLedger(grid::GridModel& g, int rows) {
  g.setColumnCount(10);
  g.setRowCount(1);
  g.setFixedRows(1);
  const int widths[] = {40, 25, 25, 40, 40, 250, 100, 100, 50, 100};
  for (int c = 0; c < 10; ++c) g.setColumnWidth(c, widths[c]);
  g.setRowStripes(1, grid::White, grid::StripeGreen);
  // The +1 is for the header: data rows run from 1 to rows.
  g.setRowCount(rows + 1);
  // A cross-year ledger's texts: date, voucher, summary, amounts with
  // separators, an account code where a real grid has its credit, direction.
  const auto text = [](int i, int column) -> QString {
    switch (column) {
      case 0:
        return QStringLiteral("2013");
      case 1:
        // Month 01 to 12, zero-padded to two digits; for example, i = 13 gives "02".
        return QStringLiteral("%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
      case 2:
        return QString::number(i % 28 + 1);
      case 3:
        return QStringLiteral("记");
      case 4:
        return QStringLiteral("%1").arg(i % 9999, 4, 10, QLatin1Char('0'));
      case 5:
        return QStringLiteral("支付第%1笔办公用品费用").arg(i);
      case 6:
        // %L1 groups digits by the default locale. For example, i = 1000 gives 1234250 and is
        // written "1,234,250.00" where the separator is a comma.
        return QStringLiteral("%L1").arg(i * 1234.25, 0, 'f', 2);
      case 7:
        // A ten-digit code that cycles through 3000 values.
        return QString::number(5010101001LL + i % 3000);
      case 8:
        return QStringLiteral("借");
      default:
        return QStringLiteral("%L1").arg(i * 3.5, 0, 'f', 2);
    }
  };
  // text() takes r - 1, so the first data row is built from i = 0.
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < 10; ++c) g.setCellText(r, c, text(r - 1, c));
  // Columns 0 to 5 are aligned left and 6 to 9 right, over all data rows.
  g.alignBlock(1, 0, rows, 5, grid::AlignLeft);
  g.alignBlock(1, 6, rows, 9, grid::AlignRight);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("xml");
  // toInt gives 0 for a non-numeric argument, which builds a grid with only the header row.
  const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200000;
  const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
  grid::GridModel g;
  FillLedger(g, rows);
  // The window is shown and its events processed before the baseline is read, so its memory counts
  // in "before" and not in the export.
  QWidget window;
  window.resize(800, 600);
  window.show();
  QCoreApplication::processEvents();
  const long before = StatusKb("VmRSS:");

  // The xml kind writes .xls; the other two kinds write .xlsx.
  const QString path = QDir(dir).filePath(QStringLiteral("export-bench.") +
                                          (kind == QLatin1String("xml") ? "xls" : "xlsx"));
  // Any earlier output is removed, so the size reported below comes from this run. If the export
  // writes nothing, QFile::size reports 0.
  QFile::remove(path);
  QuietUi ui(path);
  QElapsedTimer t;
  // Only the export is timed; filling the grid is not.
  t.start();
  if (kind == QLatin1String("quick"))
    common::ExportGridToExcel(g, ui, &window);
  else if (kind == QLatin1String("xml"))
    common::ExportGridAsSpreadsheetXml(ui, g, QStringLiteral("Sheet1"), &window);
  else
    common::ExportCrossYearLedgerToExcel(ui, dir, &window,
                                         common::TemplateExporter::DurnakCrossYearLedger, g,
                                         QStringLiteral("501  支出"));
  const double ms = t.nsecsElapsed() / 1e6;
  // VmHWM is the process's peak resident size, so "peak" covers the grid fill as well as the
  // export. All kB figures are divided by 1024 to give MB.
  std::printf("%s rows %d: %.0f ms, rss before %ld MB, peak %ld MB, after %ld MB, file %lld KB\n",
              qPrintable(kind), rows, ms, before / 1024, StatusKb("VmHWM:") / 1024,
              StatusKb("VmRSS:") / 1024, QFile(path).size() / 1024);
  return 0;
}
