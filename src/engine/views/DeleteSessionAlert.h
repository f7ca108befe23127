#pragma once

#include "engine/ConfirmDeleteAlert.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QMessageBox;

namespace tavlo {

// The question before the session on the results screen is deleted: an
// application-modal warning with a "Don't show this again" box (off),
// "Remove" (the default) and "Cancel". GUI thread.
class DeleteSessionAlert final : public ConfirmDeleteAlert {
public:
    // `window`: what the alert sits over (none: the active window).
    explicit DeleteSessionAlert(QWidget* window = nullptr);

    Answer ask() override;

    // The alert as it is run, not yet shown (also for tavlo-shot).
    static std::unique_ptr<QMessageBox> makeBox(QWidget* parent);

private:
    QPointer<QWidget> window_;
};

}  // namespace tavlo
