#include "platform/InputSource.h"

#include "platform/Files.h"

#include <QGuiApplication>
#include <QList>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tavlo {
namespace {

constexpr qint64 kMaxKeyboardFileBytes = 64 * 1024;

QString firstOfList(const QString& list)
{
    return list.section(QLatin1Char(','), 0, 0).trimmed();
}

std::optional<XkbKeyboard> keyboardOf(const QString& model, const QString& layouts, const QString& variants)
{
    XkbKeyboard keyboard{model.trimmed(), firstOfList(layouts), firstOfList(variants)};
    if (keyboard.model.isEmpty() && keyboard.layout.isEmpty())
        return std::nullopt;
    return keyboard;
}

// The value of one shell assignment: quoted text up to its closing quote,
// else up to the first blank or "#".
QString shellValue(const QString& raw)
{
    const QString text = raw.trimmed();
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
std::optional<QByteArray> readRootProperty(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* atomReply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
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
    if (reply->type == XCB_ATOM_STRING && reply->format == 8)
        value =
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}
#endif

}  // namespace

const SystemInputSource& InputSource::system()
{
    static const SystemInputSource source;
    return source;
}

SystemInputSource::SystemInputSource(QString keyboardFile) : keyboardFile_(std::move(keyboardFile)) {}

std::optional<XkbKeyboard> SystemInputSource::current() const
{
    if (auto keyboard = fromXServer())
        return keyboard;
    return fromKeyboardFile();
}

std::optional<XkbKeyboard> SystemInputSource::fromXServer() const
{
#if QT_CONFIG(xcb)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return std::nullopt;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    const auto value = readRootProperty(connection, "_XKB_RULES_NAMES");
    return value ? xkb::parseRulesNames(*value) : std::nullopt;
#else
    return std::nullopt;
#endif
}

std::optional<XkbKeyboard> SystemInputSource::fromKeyboardFile() const
{
    const auto content = Files::readCapped(keyboardFile_, kMaxKeyboardFileBytes);
    return content ? xkb::parseKeyboardFile(*content) : std::nullopt;
}

namespace xkb {

std::optional<XkbKeyboard> parseRulesNames(const QByteArray& value)
{
    const QList<QByteArray> fields = value.split('\0');
    const auto field = [&fields](qsizetype i) { return i < fields.size() ? QString::fromUtf8(fields[i]) : QString(); };
    return keyboardOf(field(1), field(2), field(3));
}

std::optional<XkbKeyboard> parseKeyboardFile(const QByteArray& content)
{
    QString model, layouts, variants;
    for (const QString& rawLine : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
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
    return keyboardOf(model, layouts, variants);
}

}  // namespace xkb

}  // namespace tavlo
