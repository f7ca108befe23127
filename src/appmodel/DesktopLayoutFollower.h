#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace tavlo {

class AppViewModel;
class InputSource;

// Follows the desktop's keyboard layout while the app runs. When the desktop
// switches to another layout (setxkbmap, another group locked) that maps to
// a layout the app ships (detectSystemKeyboardLayout), the settings model's
// layout becomes it: the toolbar shows it and the next key is judged by it.
// A session under way finishes with the layout it started with; the change
// waits for its end. A layout the user chose in the app stays until the
// desktop switches again, and a desktop layout with no counterpart changes
// nothing. The typing language stays. GUI thread; `source` and `model` must
// outlive it.
class DesktopLayoutFollower final : public QObject {
    Q_OBJECT
public:
    DesktopLayoutFollower(InputSource& source, AppViewModel& model, QObject* parent = nullptr);

    // The layout waiting for the session under way to end.
    std::optional<QString> pendingLayoutId() const { return pending_; }

private:
    void sourceChanged();
    void applyPending();

    InputSource& source_;
    QPointer<AppViewModel> model_;
    // The desktop's layout as last seen, mapped; none when it maps to none.
    std::optional<QString> seen_;
    std::optional<QString> pending_;
};

}  // namespace tavlo
