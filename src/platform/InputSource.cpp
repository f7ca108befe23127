/*
 * Finds the keyboard model, layout and variant in use and tells when they may have moved.
 * current() asks the X server first, taking the rules property of the root window and the active
 * group, and falls back to a shell-style keyboard file when that gives nothing; both ways end in
 * keyboardOf(). After watch() succeeds, a native event filter turns the server's notices into
 * changed(), which carries no value, so a listener calls current() again. Without an X connection
 * watch() returns false.
 */
#include "platform/InputSource.h"

#include "platform/Files.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
// The C header names a field "explicit".
#define explicit xcbExplicit
#include <xcb/xkb.h>
#undef explicit
#endif

namespace tavlo {
namespace {

// A longer file is refused whole rather than cut.
constexpr qint64 kMaxKeyboardFileBytes = 64 * 1024;

// The layout at `group` of the comma-separated lists and the variant at the
// same place (none where the variants' list is shorter); a group past the
// layouts wraps round, as XKB wraps groups.
std::optional<XkbKeyboard> keyboardOf(const QString& model, const QString& layouts, const QString& variants,
                                      int group = 0)
{
    // Splitting an empty text still gives one empty entry, so the modulo below never divides by
    // zero and the first entry exists.
    const QStringList layoutList = layouts.split(QLatin1Char(','));
    const QStringList variantList = variants.split(QLatin1Char(','));
    // With layouts "us,de" and variants ",nodeadkeys", group 3 gives 3 % 2 = 1, so "de" with
    // "nodeadkeys". With an empty variants list the same group gives "de" and no variant.
    const qsizetype at = group > 0 ? group % layoutList.size() : 0;
    XkbKeyboard keyboard{model.trimmed(), layoutList.at(at).trimmed(),
                         at < variantList.size() ? variantList.at(at).trimmed() : QString()};
    // A variant alone names no keyboard.
    if (keyboard.model.isEmpty() && keyboard.layout.isEmpty())
        return std::nullopt;
    return keyboard;
}

// The value of one shell assignment: quoted text up to its closing quote,
// else up to the first blank or "#".
QString shellValue(const QString& raw)
{
    const QString text = raw.trimmed();
    // For example "us,de" in quotes followed by a remark gives us,de, while an unquoted us#x gives
    // us. Text whose closing quote is missing is taken to its end.
    if (!text.isEmpty() && (text[0] == u'"' || text[0] == u'\'')) {
        const qsizetype end = text.indexOf(text[0], 1);
        return end < 0 ? text.mid(1) : text.mid(1, end - 1);
    }
    qsizetype end = 0;
    while (end < text.size() && !text[end].isSpace() && text[end] != u'#')
        ++end;
    return text.left(end);
}

#if QT_CONFIG(xcb)
// Waits for the server's answer twice, for the atom and for the property. The replies are
// allocated by xcb and must be released with free(), so what is needed is copied out first.
std::optional<QByteArray> readRootProperty(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* atomReply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // The request asks for an existing atom only: a name the server does not know comes back as
    // XCB_ATOM_NONE and is not created.
    if (!atomReply)
        return std::nullopt;
    const xcb_atom_t atom = atomReply->atom;
    std::free(atomReply);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    // 1024 units of 32 bits: far more than five short names need.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, atom, XCB_ATOM_STRING, 0, 1024), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QByteArray> value;
    // A property that is not set answers with another type, and so ends as none.
    if (reply->type == XCB_ATOM_STRING && reply->format == 8)
        value =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The connection is Qt's own and must not be closed here. The result is null without a GUI
// application, on a platform other than X11, or once the connection has failed.
xcb_connection_t* xcbConnection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

// XCB_ATOM_NONE stands both for a failed request and for a name the server does not know.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// XKB's active group of the core keyboard; 0 when the server does not say.
int activeGroup(xcb_connection_t* connection)
{
    // A client has to announce its XKB version (1.0 here) before the server accepts its other XKB
    // requests.
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
    const bool usable = use && use->supported;
    // free() accepts the null of a failed request; the answer was taken from the reply just above.
    std::free(use);
    if (!usable)
        return 0;
    xcb_xkb_get_state_reply_t* state =
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (!state)
        return 0;
    const int group = state->group;
    std::free(state);
    return group;
}
#endif

}  // namespace

#if QT_CONFIG(xcb)
// Qt's xcb plugin hands every event of its connection to the native event
// filters first: the root window's property changes (selected here too) and
// XKB's notices (Qt selects them for its own keyboard). Each burst becomes
// one changed(), once the event loop is free: setxkbmap sends several.
class SystemInputSource::XServerWatch final : public QAbstractNativeEventFilter {
public:
    // Needs the application object, which watch() ensures by getting the connection through it.
    // The filter is installed last, once the values it compares against are set.
    XServerWatch(SystemInputSource& owner, xcb_connection_t* connection) : owner_(&owner)
    {
        rulesNames_ = atomNamed(connection, "_XKB_RULES_NAMES");
        if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data) {
            root_ = screen->root;
            selectPropertyChanges(connection);
        }
        // The server assigns extension event numbers at run time. XKB has a single one, told apart
        // further by xkbType. This data is cached by xcb and must not be freed.
        if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
            xkb && xkb->present)
            xkbEvent_ = xkb->first_event;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks an event sent by another client: 0x9c becomes 0x1c, which is 28,
        // a property notice.
        const uint8_t kind = event->response_type & ~0x80;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notice->window == root_ && notice->atom == rulesNames_)
                announce();
        } else if (xkbEvent_ && kind == xkbEvent_) {
            // Every XKB event starts with the same fields as this one.
            const auto* xkb = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            // State notices also come for modifier keys, so only those that change the group
            // count.
            if (xkb->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkb->xkbType == XCB_XKB_MAP_NOTIFY
                || (xkb->xkbType == XCB_XKB_STATE_NOTIFY && (xkb->changed & XCB_XKB_STATE_PART_GROUP_STATE)))
                announce();
        }
        // Qt handles them as well.
        return false;
    }

private:
    // Added to whatever this connection already hears from the root window.
    void selectPropertyChanges(xcb_connection_t* connection)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root_), nullptr);
        if (!attributes)
            return;
        // The server replaces this connection's whole mask, so sending the new bit alone would end
        // what Qt has selected on the root window.
        const uint32_t mask = attributes->your_event_mask;
        std::free(attributes);
        if (mask & XCB_EVENT_MASK_PROPERTY_CHANGE)
            return;
        const uint32_t wanted = mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &wanted);
        // xcb only queues requests; without the flush this one could wait until something else is
        // sent.
        xcb_flush(connection);
    }

    // Three notices arriving before the event loop's next turn lead to one changed(): the first
    // queues the call, the others find pending_ set.
    void announce()
    {
        if (pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                // Cleared before the signal, so a notice that comes while a listener runs queues
                // another call. With the owner as context, Qt drops the queued call if the owner
                // is destroyed first.
                pending_ = false;
                Q_EMIT owner_->changed();
            },
            Qt::QueuedConnection);
    }

    // The owner keeps this watch in its watch_ member, so the pointer stays valid while the watch
    // lives.
    SystemInputSource* owner_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t rulesNames_ = XCB_ATOM_NONE;
    // Stays 0 when the server has no XKB, which turns off that branch of the filter.
    uint8_t xkbEvent_ = 0;
    bool pending_ = false;
};
#else
// Builds without xcb still need a complete type for the destructor below.
class SystemInputSource::XServerWatch {};
#endif

SystemInputSource& InputSource::system()
{
    // Kept until the process ends; its filter leaves with the dispatcher.
    static SystemInputSource* source = new SystemInputSource;
    return *source;
}

SystemInputSource::SystemInputSource(QString keyboardFile) : keyboardFile_(std::move(keyboardFile)) {}

// Defined here, where XServerWatch is complete and can be destroyed.
SystemInputSource::~SystemInputSource() = default;

// Repeated calls keep the first watch, so its filter is installed once. After a false nothing is
// stored, and a later call tries again.
bool SystemInputSource::watch()
{
#if QT_CONFIG(xcb)
    if (watch_)
        return true;
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return false;
    watch_ = std::make_unique<XServerWatch>(*this, connection);
    return true;
#else
    return false;
#endif
}

// Nothing is cached: each call asks the server or reads the file again, so a call after changed()
// sees the new state.
std::optional<XkbKeyboard> SystemInputSource::current() const
{
    if (auto keyboard = fromXServer())
        return keyboard;
    return fromKeyboardFile();
}

std::optional<XkbKeyboard> SystemInputSource::fromXServer() const
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return std::nullopt;
    const auto value = readRootProperty(connection, "_XKB_RULES_NAMES");
    // The active group is asked for only when the property was there.
    return value ? xkb::parseRulesNames(*value, activeGroup(connection)) : std::nullopt;
#else
    return std::nullopt;
#endif
}

std::optional<XkbKeyboard> SystemInputSource::fromKeyboardFile() const
{
    // A missing, unreadable or oversized file gives none, like a file that names no keyboard.
    const auto content = Files::readCapped(keyboardFile_, kMaxKeyboardFileBytes);
    return content ? xkb::parseKeyboardFile(*content) : std::nullopt;
}

namespace xkb {

// The fields are separated by NUL: rules, model, layouts, variants, options. From "evdev",
// "pc105", "us,de", ",nodeadkeys" and group 1 come pc105, de and nodeadkeys. The rules are
// skipped, and a field that is not there reads as empty.
std::optional<XkbKeyboard> parseRulesNames(const QByteArray& value, int group)
{
    const QList<QByteArray> fields = value.split('\0');
    const auto field = [&fields](qsizetype i) { return i < fields.size() ? QString::fromUtf8(fields[i]) : QString(); };
    return keyboardOf(field(1), field(2), field(3), group);
}

// Reads NAME=value lines without running a shell. If a name is assigned twice the last one counts,
// and names other than the three below are ignored.
std::optional<XkbKeyboard> parseKeyboardFile(const QByteArray& content)
{
    QString model, layouts, variants;
    for (const QString& rawLine : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines with nothing before it.
        if (equals <= 0)
            continue;
        const QString name = line.left(equals).trimmed();
        const QString value = shellValue(line.mid(equals + 1));
        if (name == QLatin1String("XKBMODEL"))
            model = value;
        else if (name == QLatin1String("XKBLAYOUT"))
            layouts = value;
        else if (name == QLatin1String("XKBVARIANT"))
            variants = value;
    }
    // The file knows no active group, so the first layout is taken: "us,de" gives us.
    return keyboardOf(model, layouts, variants);
}

}  // namespace xkb

}  // namespace tavlo
