/*
 * Follows the desktop's wishes for reduced motion and high contrast over D-Bus. The constructor
 * subscribes to the change signal and then sends four asynchronous reads; replies and signals both
 * end in take, which interprets the value by its key and stores it in an optional field. Each
 * public answer combines two of those fields when asked, and changed is emitted only when a
 * combined answer differs. A field stays empty until its key has delivered a value of a usable
 * type.
 */
#include "platform/PortalDesktopAccessibility.h"

#include "platform/Log.h"
#include "platform/PortalValue.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

TAVLO_LOGGING_CATEGORY(lcPortalDesktopAccessibility, "com.tavlo.PortalDesktopAccessibility")

namespace tavlo {
namespace {

const QString kSettingsPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kSettingsPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeA11yGroup = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString kReducedMotionKey = QStringLiteral("reduced-motion");
const QString kContrastKey = QStringLiteral("contrast");
const QString kEnableAnimationsKey = QStringLiteral("enable-animations");
const QString kHighContrastKey = QStringLiteral("high-contrast");

// The standard keys are enumerations: 1 asks for the wish, any other number
// is "no preference".
std::optional<bool> standardWish(const QVariant& value)
{
    // Several integer widths are accepted; other types, bool included, give no answer rather than
    // a "no".
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return value.toLongLong() == 1;
    default:
        return std::nullopt;
    }
}

std::optional<bool> gnomeSwitch(const QVariant& value)
{
    // The type is checked first because toBool would also turn numbers and strings into an answer.
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Any key that answered and asks; none when no key answered.
std::optional<bool> anyWish(std::initializer_list<std::optional<bool>> keys)
{
    // Stays empty until a key has answered: {none, none} gives none, {none, false} gives false and
    // {false, true} gives true.
    std::optional<bool> result;
    for (const std::optional<bool>& key : keys) {
        if (key)
            result = result.value_or(false) || *key;
    }
    return result;
}

}  // namespace

PortalDesktopAccessibility::PortalDesktopAccessibility(QDBusConnection bus, QObject* parent)
    : DesktopAccessibility(parent)
{
    // Without a bus nothing is asked or followed, so both answers stay empty.
    if (!bus.isConnected())
        return;
    // QtDBus finds the slot's argument type by name, which exists only once
    // the type was used: without this the connection fails.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing comes before the reads, so a change made after a read was answered still
    // arrives. A failed subscription is only logged, and the reads go out all the same.
    if (!bus.connect(kSettingsPortalService, kSettingsPortalPath, kSettingsPortalInterface,
                     QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcPortalDesktopAccessibility) << "cannot follow the portal's changes:" << bus.lastError().message();
    // Asked without waiting: a missing portal must not hold the start up.
    ask(bus, kAppearanceGroup, kReducedMotionKey);
    ask(bus, kGnomeInterfaceGroup, kEnableAnimationsKey);
    ask(bus, kAppearanceGroup, kContrastKey);
    ask(bus, kGnomeA11yGroup, kHighContrastKey);
}

PortalDesktopAccessibility& PortalDesktopAccessibility::shared()
{
    // Allocated once and never deleted, so its destructor does not run among the static objects at
    // exit.
    static auto* instance = new PortalDesktopAccessibility(QDBusConnection::sessionBus());
    return *instance;
}

void PortalDesktopAccessibility::ask(QDBusConnection& bus, const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSettingsPortalService, kSettingsPortalPath,
                                                       kSettingsPortalInterface, QStringLiteral("Read"));
    call << group << key;
    // The watcher is a child of this object, so it goes with it if the reply is still pending. The
    // group and key are captured by value because the reply arrives after this call has returned.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* done) {
        // Deleted later, since the watcher is still emitting its signal here.
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(group, key, reply.arguments().constFirst());
        else
            qCDebug(lcPortalDesktopAccessibility).noquote()
                << "no" << group << key << "from the portal:" << reply.errorName();
    });
}

void PortalDesktopAccessibility::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    take(group, key, value.variant());
}

void PortalDesktopAccessibility::take(const QString& group, const QString& key, const QVariant& value)
{
    // Stays null for a key not followed here; the signal is not filtered by key, so other settings
    // arrive as well and are passed over.
    std::optional<bool>* slot = nullptr;
    std::optional<bool> wish;
    const QVariant plain = unwrapPortalValue(value);
    if (group == kAppearanceGroup && key == kReducedMotionKey) {
        slot = &reducedMotionKey_;
        wish = standardWish(plain);
    } else if (group == kAppearanceGroup && key == kContrastKey) {
        slot = &contrastKey_;
        wish = standardWish(plain);
    } else if (group == kGnomeInterfaceGroup && key == kEnableAnimationsKey) {
        // This field holds the inverse of the setting: animations switched off (false) are stored
        // as a wish for reduced motion (true).
        slot = &animationsOffKey_;
        const std::optional<bool> animations = gnomeSwitch(plain);
        if (animations)
            wish = !*animations;
    } else if (group == kGnomeA11yGroup && key == kHighContrastKey) {
        slot = &highContrastKey_;
        wish = gnomeSwitch(plain);
    }
    if (!slot)
        return;
    // A value of an unusable type leaves the field as it was, so an earlier good answer survives.
    if (!wish) {
        qCDebug(lcPortalDesktopAccessibility).noquote() << "ignored" << group << key << "of type" << plain.typeName();
        return;
    }
    if (*slot == wish)
        return;
    // Both answers are taken before the store, to compare with those after it. If one motion key
    // already asks, the other changing from false to true leaves the answer true and nothing is
    // emitted.
    const std::optional<bool> motionBefore = reduceMotion();
    const std::optional<bool> contrastBefore = highContrast();
    *slot = wish;
    // An empty answer differs from false, so the first key to answer "no" also emits.
    if (reduceMotion() != motionBefore || highContrast() != contrastBefore)
        emit changed();
}

std::optional<bool> PortalDesktopAccessibility::reduceMotion() const
{
    return anyWish({reducedMotionKey_, animationsOffKey_});
}

std::optional<bool> PortalDesktopAccessibility::highContrast() const
{
    return anyWish({contrastKey_, highContrastKey_});
}

}  // namespace tavlo
