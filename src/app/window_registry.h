// The one table from a start-window button (its control name) to the window
// it opens. A button whose window is not in the table does nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace common {
struct AppContext;
}

namespace app {

// Builds the window a button opens; the caller runs it modal through
// UiServices and destroys it when it is closed.
using WindowFactory = std::function<std::unique_ptr<QDialog>(common::AppContext&, QWidget* parent)>;

// The factory registered for a button's control name, or an empty function.
WindowFactory FindWindowFactory(const QString& controlName);

}  // namespace app
