#pragma once

#include "app/AppUpdater.h"

class QMessageBox;
class QWidget;

namespace tavlo {

// The box of one update check: a newer release offers "Open Release Page"
// (its https page in the browser) and "Later"; every other outcome has OK.
// Freed when closed.
QMessageBox* makeUpdateResultBox(const UpdateCheckResult& result, QWidget* parent);

// Shows each check's outcome in such a box, over the active window.
// Installed on the app's updater at start.
class UpdateDialogPresenter final : public UpdatePresenter {
public:
    void presentUpdateResult(const UpdateCheckResult& result) override;
};

}  // namespace tavlo
