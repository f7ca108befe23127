/*
 * Shows a file through an installed handler or, without one, on the desktop: first by a blocking
 * D-Bus request to the file manager, then, if that brings no reply, by opening the containing
 * folder. The handler is shared by the process and guarded by a mutex.
 */
#include "platform/RevealFile.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcRevealFile, "com.tavlo.RevealFile")

namespace tavlo::RevealFile {
namespace {

std::mutex gMutex;
Handler gHandler;

void revealOnDesktop(const QString& path)
{
    const QString url = QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which stays empty here.
    call << QStringList{url} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Blocks the calling thread for up to 3000 ms; an error or a timeout falls through to
        // opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
        qCInfo(lcRevealFile) << "no file manager answered:" << reply.errorName();
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace

void reveal(const QString& path)
{
    Handler handler;
    {
        std::lock_guard guard(gMutex);
        // Copied so that it runs unlocked and may itself call setHandler, which takes the same
        // mutex.
        handler = gHandler;
    }
    if (handler)
        handler(path);
    else
        revealOnDesktop(path);
}

Handler setHandler(Handler handler)
{
    std::lock_guard guard(gMutex);
    return std::exchange(gHandler, std::move(handler));
}

}  // namespace tavlo::RevealFile
