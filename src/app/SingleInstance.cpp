#include "app/SingleInstance.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

TAVLO_LOGGING_CATEGORY(lcSingleInstance, "com.tavlo.SingleInstance")

namespace tavlo {
namespace {

constexpr int kTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");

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
    // Short and fixed in length: a socket path has about 100 bytes.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/tavlo-") + QString::fromLatin1(hash.toHex().left(16));
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString name = serverName();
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
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        qCWarning(lcSingleInstance).noquote() << "The running copy did not take the request:" << socket.errorString();
    socket.disconnectFromServer();
    return true;
}

}  // namespace tavlo
