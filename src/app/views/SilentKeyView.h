#pragma once

#include <QWidget>

namespace tavlo {

// The main window's keyboard focus: a plain view that takes every key event
// no other view wants, so keys end here quietly. The key input watches the
// events before they get here. It claims the shortcut check of keys without
// Ctrl or Alt (so no shortcut steals them) and of Ctrl+Backspace (the
// line-start deletion), and leaves the other Ctrl combinations and the Alt
// ones (the menus' access keys) to the menus. Tab moves the focus on through
// the window's controls.
//
// Fills its parent behind its siblings, lets the mouse through, and takes
// the focus whenever it is shown.
class SilentKeyView final : public QWidget {
    Q_OBJECT
public:
    explicit SilentKeyView(QWidget* parent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The view the main window's root places to silence keys nobody handled.
using KeySilencerView = SilentKeyView;

}  // namespace tavlo
