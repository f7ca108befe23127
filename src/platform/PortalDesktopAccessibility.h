#pragma once

#include "platform/DesktopAccessibility.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariant>

namespace tavlo {

// The desktop's motion and contrast wishes from the desktop settings portal
// (org.freedesktop.portal.Settings): the standard "reduced-motion" and
// "contrast" of "org.freedesktop.appearance", and GNOME's own
// "enable-animations" (org.gnome.desktop.interface) and "high-contrast"
// (org.gnome.desktop.a11y.interface), which its portal passes on. A wish
// holds when any key that answered says so; none while no key answered.
// The keys are asked without blocking when the object is made and followed
// through the portal's change signal. No bus or no portal: every answer
// stays none. GUI thread.
class PortalDesktopAccessibility final : public DesktopAccessibility {
    Q_OBJECT
public:
    // Asks the portal on `bus` at once.
    explicit PortalDesktopAccessibility(QDBusConnection bus, QObject* parent = nullptr);

    // Over the session bus; asks once, when first used.
    static PortalDesktopAccessibility& shared();

    std::optional<bool> reduceMotion() const override;
    std::optional<bool> highContrast() const override;

    // One setting as the portal gave it (a Read answer or a change): the
    // value may come wrapped in variants. Other settings are ignored, and
    // so is a value of the wrong type.
    void take(const QString& group, const QString& key, const QVariant& value);

private:
    void ask(QDBusConnection& bus, const QString& group, const QString& key);
    Q_SLOT void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

    // What each key said: true when it asks for the wish.
    std::optional<bool> reducedMotionKey_;
    std::optional<bool> animationsOffKey_;
    std::optional<bool> contrastKey_;
    std::optional<bool> highContrastKey_;
};

}  // namespace tavlo
