/*
 * Keeps four on/off preferences and feeds them from two sources: Qt's accessibility activation,
 * hooked up by shared(), and a DesktopAccessibility object, hooked up by followDesktop(). Later
 * changes from either source go through the public setters, so they reach listeners the same way
 * as values set by hand.
 */
#include "platform/AccessibilityPrefs.h"

#include "platform/DesktopAccessibility.h"
#include "platform/Observable.h"

#include <QAccessible>
#include <QCoreApplication>

namespace tavlo {

// Qt tells when an assistive client attaches or leaves.
class AccessibilityPrefs::ScreenReaderObserver final : public QAccessible::ActivationObserver {
public:
    explicit ScreenReaderObserver(AccessibilityPrefs* prefs) : prefs_(prefs) {}
    void accessibilityActiveChanged(bool active) override { prefs_->setScreenReaderActive(active); }

private:
    AccessibilityPrefs* prefs_;
};

AccessibilityPrefs::AccessibilityPrefs(QObject* parent) : QObject(parent) {}

AccessibilityPrefs::~AccessibilityPrefs()
{
    // Qt holds a bare pointer to the observer, so it is withdrawn before the unique_ptr frees it.
    // Only shared() creates one.
    if (observer_)
        QAccessible::removeActivationObserver(observer_.get());
}

AccessibilityPrefs& AccessibilityPrefs::shared()
{
    static AccessibilityPrefs* instance = [] {
        auto* prefs = new AccessibilityPrefs(QCoreApplication::instance());
        // Written straight to the field: nobody can be connected yet, so no signal is needed.
        prefs->screenReaderActive_ = QAccessible::isActive();
        prefs->observer_ = std::make_unique<ScreenReaderObserver>(prefs);
        QAccessible::installActivationObserver(prefs->observer_.get());
        return prefs;
    }();
    return *instance;
}

void AccessibilityPrefs::followDesktop(DesktopAccessibility& desktop)
{
    // Without this the old desktop would go on triggering takeDesktop(), and following the same
    // one twice would connect it twice.
    if (desktop_)
        disconnect(desktop_, nullptr, this, nullptr);
    desktop_ = &desktop;
    // With the old answers forgotten, whatever the new desktop states counts as new and is
    // applied.
    desktopMotion_.reset();
    desktopContrast_.reset();
    connect(&desktop, &DesktopAccessibility::changed, this, &AccessibilityPrefs::takeDesktop);
    takeDesktop();
}

void AccessibilityPrefs::takeDesktop()
{
    if (!desktop_)
        return;
    const std::optional<bool> motion = desktop_->reduceMotion();
    // If the last answer was true and setReduceMotion(false) followed, a change of contrast alone
    // brings true again, which equals desktopMotion_, so the false stays.
    if (motion && motion != desktopMotion_)
        setReduceMotion(*motion);
    // Stored even when empty, so an answer that is withdrawn and later returns is applied again.
    desktopMotion_ = motion;
    // High contrast asks for shapes over colour, as Differentiate Without
    // Color does.
    const std::optional<bool> contrast = desktop_->highContrast();
    if (contrast && contrast != desktopContrast_)
        setDifferentiateWithoutColor(*contrast);
    desktopContrast_ = contrast;
}

void AccessibilityPrefs::setReduceMotion(bool on)
{
    setIfChanged(this, reduceMotion_, on, &AccessibilityPrefs::reduceMotionChanged);
}

void AccessibilityPrefs::setReduceTransparency(bool on)
{
    setIfChanged(this, reduceTransparency_, on, &AccessibilityPrefs::reduceTransparencyChanged);
}

void AccessibilityPrefs::setDifferentiateWithoutColor(bool on)
{
    setIfChanged(this, differentiateWithoutColor_, on, &AccessibilityPrefs::differentiateWithoutColorChanged);
}

void AccessibilityPrefs::setScreenReaderActive(bool on)
{
    setIfChanged(this, screenReaderActive_, on, &AccessibilityPrefs::screenReaderActiveChanged);
}

}  // namespace tavlo
