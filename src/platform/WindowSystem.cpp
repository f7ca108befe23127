/*
 * Tells whether translucent windows will be blended, by asking for the platform name first and the
 * X server only when Qt runs on xcb. The X11 path takes a screen number from DISPLAY, looks up
 * that screen's selection atom and asks who owns it. A missing connection, reply, atom or owner
 * counts as no compositor.
 */
#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tavlo {
namespace {

bool x11HasCompositor()
{
#if QT_CONFIG(xcb)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // ":0.1" names screen 1: the number after a dot past the colon.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    // A dot before the colon belongs to a host name, so "a.b:0" keeps screen 0.
    if (colon >= 0 && dot > colon)
        screen = display.mid(dot + 1).toInt();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 1 asks for an existing atom only, so the query does not create the name on the server.
    // xcb hands over its replies to be released with free().
    xcb_intern_atom_reply_t* atomReply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atomReply)
        return false;
    const xcb_atom_t atom = atomReply->atom;
    free(atomReply);
    if (atom == XCB_ATOM_NONE)
        return false;  // nobody ever claimed it
    xcb_get_selection_owner_reply_t* ownerReply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
    if (!ownerReply)
        return false;
    const bool owned = ownerReply->owner != XCB_WINDOW_NONE;
    free(ownerReply);
    return owned;
#else
    return false;
#endif
}

}  // namespace

bool windowSystemComposites()
{
    // The first answer is kept for good, so the first call must come after the application object
    // exists.
    static const bool composites = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform.startsWith(QLatin1String("wayland")))
            return true;
        if (platform == QLatin1String("xcb"))
            return x11HasCompositor();
        return false;
    }();
    return composites;
}

}  // namespace tavlo
