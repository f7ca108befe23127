#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <optional>

namespace tavlo {

// The desktop's light or dark preference, read from the desktop portal's
// setting "color-scheme" of "org.freedesktop.appearance" at start and
// followed through its change signal. No portal, no session bus or no
// preference reads as light. The environment variable TAVLO_COLOR_SCHEME
// set to "light" or "dark" decides instead, for the whole run (tests and
// screenshots). GUI thread.
class DesktopColorScheme final : public QObject {
    Q_OBJECT
public:
    // The process's instance; asks the portal once when created.
    static DesktopColorScheme& shared();

    bool prefersDark() const { return prefersDark_; }

    // The portal's value (a number, possibly wrapped in variants): 1 means
    // prefer dark; 0 (no preference), 2 (prefer light) and anything else
    // do not.
    static bool meansDark(const QVariant& value);

Q_SIGNALS:
    void prefersDarkChanged();

private:
    DesktopColorScheme();
    void setPrefersDark(bool dark);
    Q_SLOT void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

    bool prefersDark_ = false;
};

}  // namespace tavlo
