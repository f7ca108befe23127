#pragma once

#include "keyboard/views/ScaledKeyboardView.h"
#include "kit/Tween.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace tavlo {

class AppViewModel;
class KeyboardViewModel;

// The main window's on-screen keyboard: a ScaledKeyboardView while the
// setting showKeyboard is on, nothing otherwise. Switching the setting
// brings the keyboard in from the bottom edge with a fade, or takes it out
// the same way (at once with Reduce Motion); a keyboard shown again starts
// afresh at its smallest height.
//
// Its height is the keyboard's frame plus the band the scaled drawing
// reaches below it, which the container paints and whose presses it
// forwards. The space it takes below the typing area (reservedHeight) drops
// to 0 as soon as the setting goes off, while the keyboard is still on its
// way out, so whoever places it can lay it over the content during its exit.
// Takes no keyboard focus. GUI thread; the two models are held weakly.
class KeyboardContainerView final : public QWidget {
    Q_OBJECT
public:
    KeyboardContainerView(AppViewModel* settings, KeyboardViewModel* keyboard, KeyCallback onKeyDown,
                          KeyCallback onKeyUp, KeyboardViewServices services = {}, QWidget* parent = nullptr);
    ~KeyboardContainerView() override;

    // None while the keyboard is off.
    ScaledKeyboardView* keyboard() const { return keyboard_; }
    // What the keyboard needs now: its frame and the band below; 0 when off.
    int preferredHeight() const;
    // The space to keep free for it: 0 when off or on its way out.
    int reservedHeight() const { return leaving_ ? 0 : preferredHeight(); }
    // 0 in place, 1 all the way out below the bottom edge and faded.
    double transitionProgress() const { return transition_.value(); }
    const Tween& transition() const { return transition_; }
    bool isLeaving() const { return leaving_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // preferredHeight() or reservedHeight() changed.
    void heightsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void followSetting();
    void enter(bool animated);
    void leave(bool animated);
    // 0 in place, 1 out; on the typing area's spring unless `animated` is
    // false.
    void moveTransition(double target, bool animated);
    void transitionStep();
    void placeKeyboard();
    QRectF band() const;
    void heightsMayHaveChanged();

    QPointer<AppViewModel> settings_;
    QPointer<KeyboardViewModel> model_;
    KeyCallback onKeyDown_;
    KeyCallback onKeyUp_;
    KeyboardViewServices services_;
    ScaledKeyboardView* keyboard_ = nullptr;
    Tween transition_{1};
    bool leaving_ = false;
    QGraphicsOpacityEffect* fade_ = nullptr;
    int lastPreferred_ = -1;
    int lastReserved_ = -1;
};

}  // namespace tavlo
