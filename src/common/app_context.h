// What the program's windows share: the run directory, the two install
// directories, the four account-code prefixes, the shared connection and the
// account picker's hand-shake. Windows receive it; there are no other globals.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "jet/connection.h"
#include "ui/ui_services.h"

namespace common {

struct AppContext {
  explicit AppContext(ui::UiServices& services) : ui(services) {
    // A year file found damaged mid-query is named to the user whichever
    // window asked; the window itself may only see an empty result.
    sharedConnection.setDamageReporter([this](const QString& text) { ui.message(text); });
  }

  ui::UiServices& ui;
  QString runDirectory;  // directory of the executable, with a trailing separator

  QString palvexInstallDir;  // each ends in a separator once read
  QString durnakInstallDir;
  // The package's year-database password; a setting whose default is the
  // package's own value.
  QString palvexDatabasePassword = QStringLiteral("QWZP");

  QString publicIncomePrefix;
  QString fundIncomePrefix;
  QString publicExpensePrefix;
  QString fundExpensePrefix;

  jet::Connection sharedConnection;

  // Hand-shake to the account picker: the edition whose chart it lists and the
  // caller whose account controls receive the choice.
  QString pickerEdition;
  QString pickerCaller;
  // Grid row of the picker's last search hit, kept between its openings.
  int pickerLastHit = 0;

  // Column letters the report fills and the ledger-summary import ask for;
  // they live for the whole run. The section is set by the caller before it
  // opens the column-letter dialog.
  QString columnLetterSection;
  QString codeColumnLetter;
  QString cumulativeColumnLetter;
  QString monthColumnLetter;
  QStringList importColumnLetters;  // nine, in the import dialog's order

  // Runs the start window's initialisation again; the install-directory
  // dialogs call it after a successful save. Empty when there is no start window.
  std::function<void()> initStartWindow;
};

}  // namespace common
