#pragma once

#include <QObject>
#include <optional>

namespace tavlo {

// What the desktop says about motion and contrast: whether the user asked
// for reduced motion (GNOME: animations off) and for high contrast. Each
// is none while the desktop has not said (no portal, no answer yet).
// `changed` is emitted when either answer moves. GUI thread.
class DesktopAccessibility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<bool> reduceMotion() const = 0;
    virtual std::optional<bool> highContrast() const = 0;

Q_SIGNALS:
    void changed();
};

// A desktop that says only what it is told (tests, tools).
class ManualDesktopAccessibility final : public DesktopAccessibility {
    Q_OBJECT
public:
    using DesktopAccessibility::DesktopAccessibility;

    std::optional<bool> reduceMotion() const override { return reduceMotion_; }
    std::optional<bool> highContrast() const override { return highContrast_; }
    void setReduceMotion(std::optional<bool> on);
    void setHighContrast(std::optional<bool> on);

private:
    std::optional<bool> reduceMotion_;
    std::optional<bool> highContrast_;
};

}  // namespace tavlo
