/*
 * Maps each start-window control name to a factory that builds that button's window, for
 * StartWindow::OpenWindowOf. The table is built on first use and then only read. Each entry wraps
 * a window class in a lambda with the same signature: make passes the shared context and the
 * parent, and makePlain passes only the parent.
 */
#include "app/window_registry.h"

#include <map>

#include "app/about_dialog.h"
#include "app/instructions_window.h"
#include "durnak/durnak_cross_year_ledger_window.h"
#include "durnak/durnak_account_summary_window.h"
#include "durnak/durnak_voucher_search_window.h"
#include "palvex/appropriation_window.h"
#include "palvex/balance_sheet_window.h"
#include "palvex/detail_ledger_window.h"
#include "palvex/general_ledger_window.h"
#include "palvex/palvex_account_summary_window.h"
#include "palvex/palvex_cross_year_ledger_window.h"
#include "palvex/palvex_voucher_search_window.h"
#include "palvex/payee_account_window.h"
#include "palvex/work_log_window.h"
#include "reports/cash_flow_report_window.h"
#include "reports/ledger_summary_import_window.h"
#include "reports/period_report_fill_window.h"
#include "reports/small_enterprise_report_window.h"
#include "settings/account_prefix_settings_dialog.h"
#include "settings/install_dir_dialog.h"

namespace app {
namespace {

// Returns a captureless lambda that builds a Window from the context and the parent and hands it
// back as a QDialog pointer, so every window class fits one WindowFactory type.
template <typename Window>
WindowFactory make() {
  return [](common::AppContext& context, QWidget* parent) -> std::unique_ptr<QDialog> {
    return std::make_unique<Window>(context, parent);
  };
}

// Windows that need nothing of the context.
template <typename Window>
WindowFactory makePlain() {
  // Accepts the context to match WindowFactory's signature, but does not pass it on.
  return [](common::AppContext&, QWidget* parent) -> std::unique_ptr<QDialog> {
    return std::make_unique<Window>(parent);
  };
}

// One entry per button, grouped by the module that builds the window.
const std::map<QString, WindowFactory>& factories() {
  // The function-local static is built once, on the first lookup, and lives for the rest of the
  // run.
  static const std::map<QString, WindowFactory> table{
      // settings
      {"商品库钮", make<settings::AccountPrefixSettingsDialog>()},
      {"基本信息", make<settings::PalvexInstallDirDialog>()},
      {"常用信息", make<settings::DurnakInstallDirDialog>()},
      // app
      {"现支汇总按钮91", makePlain<AboutDialog>()},
      {"现支汇总按钮87", makePlain<InstructionsWindow>()},
      // palvex
      {"余款计算3", make<palvex::GeneralLedgerWindow>()},
      {"流程核算勾稽表2", make<palvex::DetailLedgerWindow>()},
      {"收汇水单4", make<palvex::PalvexCrossYearLedgerWindow>()},
      {"余款计算2", make<palvex::PalvexAccountSummaryWindow>()},
      {"报表设置2", make<palvex::BalanceSheetWindow>()},
      {"收汇水单3", make<palvex::PalvexVoucherSearchWindow>()},
      {"现支汇总按钮2", make<palvex::PayeeAccountWindow>()},
      {"出纳支付1", make<palvex::AppropriationWindow>()},
      {"现支汇总按钮1", make<palvex::WorkLogWindow>()},
      // durnak
      {"收汇水单1", make<durnak::DurnakCrossYearLedgerWindow>()},
      {"余款计算4", make<durnak::DurnakAccountSummaryWindow>()},
      {"收汇水单5", make<durnak::DurnakVoucherSearchWindow>()},
      // reports
      {"购货合同1", make<reports::CashFlowReportWindow>()},
      {"报表设置1", make<reports::LedgerSummaryImportWindow>()},
      {"现支汇总按钮67", make<reports::PeriodReportFillWindow>()},
      {"现支汇总按钮4", make<reports::SmallEnterpriseReportWindow>()},
  };
  return table;
}

}  // namespace

// Returns a copy of the stored factory. An unknown name gives an empty std::function, which
// callers test before calling.
WindowFactory FindWindowFactory(const QString& controlName) {
  auto it = factories().find(controlName);
  return it == factories().end() ? WindowFactory{} : it->second;
}

}  // namespace app
