#pragma once

#include <QObject>
#include <memory>

namespace tavlo {

// The desktop's accessibility preferences that views follow: Reduce Motion
// (animations off), Reduce Transparency (fewer faded layers),
// Differentiate Without Color (shapes and widths over colour alone), and
// whether a screen reader listens. GUI thread.
//
// Linux desktops offer no cheap common switch for the first three, so they
// start false and change only through their setters (tests, later a
// setting). The screen reader follows Qt's accessibility activation in the
// shared instance; any other instance moves only by hand.
class AccessibilityPrefs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool differentiateWithoutColor READ differentiateWithoutColor WRITE setDifferentiateWithoutColor NOTIFY differentiateWithoutColorChanged)
    Q_PROPERTY(bool screenReaderActive READ screenReaderActive WRITE setScreenReaderActive NOTIFY screenReaderActiveChanged)
public:
    explicit AccessibilityPrefs(QObject* parent = nullptr);
    ~AccessibilityPrefs() override;

    // The process's instance, created on first use on the GUI thread; a
    // child of the application object.
    static AccessibilityPrefs& shared();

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
    bool reduceMotion_ = false;
    bool reduceTransparency_ = false;
    bool differentiateWithoutColor_ = false;
    bool screenReaderActive_ = false;
};

}  // namespace tavlo
