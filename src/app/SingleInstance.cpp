#include "app/SingleInstance.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

TAVLO_LOGGING_CATEGORY(lcSingleInstance, "com.tavlo.SingleInstance")

namespace tavlo {
namespace {

constexpr int kTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");

// Why `path` is not a folder of this user alone (no link, owned by this
// user, closed to everyone else), or nothing when it is.
std::optional<QString> notPrivate(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by another user");
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("open to others");
    return std::nullopt;
}

// Where the socket may go: the runtime folder, else this user's own folder
// under the temporary one (every account can write there, so another could
// listen on our name), made when missing. Nothing when neither is private.
std::optional<QString> socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !notPrivate(runtime))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/tavlo-") + QString::number(::geteuid());
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcSingleInstance).noquote() << "Cannot make" << own << ":" << std::strerror(errno);
        return std::nullopt;
    }
    // Someone else may have made it first.
    if (const std::optional<QString> why = notPrivate(own)) {
        qCWarning(lcSingleInstance).noquote() << "Not using" << own << "for the single-instance socket:" << *why;
        return std::nullopt;
    }
    return own;
}

// Whether the process at the other end of `socket` runs as this user.
bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
           && peer.uid == ::geteuid();
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    // Only the same user may ask this copy anything.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            readRequest(socket);  // what arrived before the connection was taken
        }
    });
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    // A request is one short line; anything else is not ours.
    const qint64 available = socket->bytesAvailable();
    if (available < kActivate.size())
        return;
    if (available == kActivate.size() && socket->readAll() == kActivate)
        emit activationRequested();
    socket->disconnectFromServer();
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    QString data = AppPaths::applicationSupportDir();
    if (data.isEmpty())
        data = QDir::tempPath() + QStringLiteral("/Tavlo");
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(QFileInfo(data).absoluteFilePath()).toUtf8(),
                                                     QCryptographicHash::Sha256);
    const std::optional<QString> folder = socketFolder();
    if (!folder)
        return QString();
    // Short and fixed in length: a socket path has about 100 bytes.
    return *folder + QStringLiteral("/tavlo-") + QString::fromLatin1(hash.toHex().left(16));
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString name = serverName();
    if (name.isEmpty()) {
        // Better to run unguarded than not at all.
        qCWarning(lcSingleInstance) << "No private folder for the single-instance socket: not guarded";
        return Claim::first;
    }
    // Two launches at once must not both take over the same name.
    QLockFile lock(name + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(kTimeoutMs);

    if (askRunningCopy(name))
        return Claim::another;
    // Nobody answers: a socket file still there is left from a crashed run.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        // Better to run unguarded than not at all.
        qCWarning(lcSingleInstance).noquote() << "Cannot listen for other launches:" << server_->errorString();
    }
    if (!locked)
        qCWarning(lcSingleInstance).noquote() << "Took the single-instance socket without its lock";
    return Claim::first;
}

bool SingleInstance::askRunningCopy(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        // Not a copy of ours: asking it would end this launch for nothing.
        qCWarning(lcSingleInstance) << "Another user listens on the single-instance socket; not asked";
        socket.abort();
        return false;
    }
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        qCWarning(lcSingleInstance).noquote() << "The running copy did not take the request:" << socket.errorString();
    socket.disconnectFromServer();
    return true;
}

}  // namespace tavlo
