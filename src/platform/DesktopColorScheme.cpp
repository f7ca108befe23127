/*
 * Keeps one flag for whether the desktop prefers dark, fed from one of two sources. A forced
 * scheme fixes it in the constructor, which returns before any D-Bus work, so nothing moves it
 * later. Otherwise the constructor asks the portal once and subscribes to its change signal; each
 * matching signal then passes through meansDark() and setPrefersDark(), which notifies only on a
 * real change.
 */
#include "platform/DesktopColorScheme.h"

#include "platform/Log.h"
#include "platform/Observable.h"
#include "platform/PortalValue.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>

TAVLO_LOGGING_CATEGORY(lcDesktopColorScheme, "com.tavlo.DesktopColorScheme")

namespace tavlo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

}  // namespace

DesktopColorScheme& DesktopColorScheme::shared()
{
    // Never deleted, so no static destructor runs on a QObject after the application object has
    // gone.
    static DesktopColorScheme* scheme = new DesktopColorScheme;
    return *scheme;
}

bool DesktopColorScheme::meansDark(const QVariant& value)
{
    const QVariant plain = unwrapPortalValue(value);
    bool ok = false;
    // Text that is no number leaves ok false, and so reads as not dark.
    const uint number = plain.toUInt(&ok);
    return ok && number == 1;
}

DesktopColorScheme::DesktopColorScheme()
{
    // Tests and screenshots choose the scheme; the portal is not asked.
    const QString forced = qEnvironmentVariable("TAVLO_COLOR_SCHEME");
    if (forced == QLatin1String("light") || forced == QLatin1String("dark")) {
        prefersDark_ = forced == QLatin1String("dark");
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // Short: a missing portal must not hold the start up.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    // A timeout or a missing portal comes back as an error message, which leaves the flag false.
    // The flag is set directly here, since nobody can be connected to the signal during
    // construction.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        prefersDark_ = meansDark(reply.arguments().constFirst());
    else
        qCDebug(lcDesktopColorScheme) << "no colour scheme from the portal:" << reply.errorName();
    // QtDBus finds the slot's argument type by name, which exists only once
    // the type was used: without this the connection can fail.
    qRegisterMetaType<QDBusVariant>();
    if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcDesktopColorScheme) << "cannot follow the portal's changes:" << bus.lastError().message();
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal sends this signal for its other settings too.
    if (group == kGroup && key == kKey)
        setPrefersDark(meansDark(value.variant()));
}

void DesktopColorScheme::setPrefersDark(bool dark)
{
    setIfChanged(this, prefersDark_, dark, &DesktopColorScheme::prefersDarkChanged);
}

}  // namespace tavlo
