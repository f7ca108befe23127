#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace tavlo {

class DesktopAccessibility;

// The desktop's accessibility preferences that views follow: Reduce Motion
// (animations off), Reduce Transparency (fewer faded layers),
// Differentiate Without Color (shapes and widths over colour alone), and
// whether a screen reader listens. GUI thread.
//
// They start false. Reduce Motion and Differentiate Without Color follow
// the desktop once told to (`followDesktop`: reduced motion, and high
// contrast for the second); Reduce Transparency moves only through its
// setter. The screen reader follows Qt's accessibility activation in the
// shared instance; any other instance moves only by hand.
class AccessibilityPrefs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(
        bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool differentiateWithoutColor READ differentiateWithoutColor WRITE setDifferentiateWithoutColor NOTIFY
                   differentiateWithoutColorChanged)
    Q_PROPERTY(
        bool screenReaderActive READ screenReaderActive WRITE setScreenReaderActive NOTIFY screenReaderActiveChanged)
public:
    explicit AccessibilityPrefs(QObject* parent = nullptr);
    ~AccessibilityPrefs() override;

    // The process's instance, created on first use on the GUI thread; a
    // child of the application object.
    static AccessibilityPrefs& shared();

    // Takes the desktop's reduced motion and high contrast now and on every
    // change, until the desktop goes or another is followed. What the
    // desktop has not said leaves the value as it is; a setter still moves
    // it until the desktop's answer changes.
    void followDesktop(DesktopAccessibility& desktop);

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool on);
    bool differentiateWithoutColor() const { return differentiateWithoutColor_; }
    void setDifferentiateWithoutColor(bool on);
    bool screenReaderActive() const { return screenReaderActive_; }
    void setScreenReaderActive(bool on);

Q_SIGNALS:
    void reduceMotionChanged();
    void reduceTransparencyChanged();
    void differentiateWithoutColorChanged();
    void screenReaderActiveChanged();

private:
    class ScreenReaderObserver;

    // The shared instance's link to Qt's accessibility activation.
    std::unique_ptr<ScreenReaderObserver> observer_;
    void takeDesktop();

    QPointer<DesktopAccessibility> desktop_;
    // The desktop's answers last taken, so one that did not move leaves a
    // hand-set value alone.
    std::optional<bool> desktopMotion_;
    std::optional<bool> desktopContrast_;
    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
    bool differentiateWithoutColor_ = false;
    bool screenReaderActive_ = false;
};

}  // namespace tavlo
