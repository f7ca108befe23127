#include "app/SingleInstance.h"

#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TAVLO_LOGGING_CATEGORY(lcSingleInstance, "com.tavlo.SingleInstance")

namespace tavlo {
namespace {

constexpr int kTimeoutMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QString kLockName = QStringLiteral("instance.lock");
const QString kSocketName = QStringLiteral("instance.socket");
// The lock file holds one path and its line end.
constexpr qint64 kMaxLockBytes = 4096;

QString dataFolder()
{
    return AppPaths::dataDirOrTemporary();
}

// Short and fixed in length, and one per data folder, for the folders that
// hold the sockets of other data folders too.
QString hashedSocketName()
{
    const QByteArray hash = QCryptographicHash::hash(
        QDir::cleanPath(QFileInfo(dataFolder()).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tavlo-") + QString::fromLatin1(hash.toHex().left(16));
}

// Where the socket may go, in order: the runtime folder when it is this
// user's alone, the private temporary folder, then the data folder, which
// no other account can write in.
QStringList socketPlaces()
{
    QStringList places;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !PrivateFolder::whyNot(runtime))
        places.append(runtime + QLatin1Char('/') + hashedSocketName());
    if (const std::optional<QString> own = AppPaths::privateTempDir())
        places.append(*own + QLatin1Char('/') + hashedSocketName());
    if (const QString data = dataFolder(); !data.isEmpty())
        places.append(data + QLatin1Char('/') + kSocketName);
    return places;
}

bool fitsSocketAddress(const QString& path)
{
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

// `path`, or when it is too long for a socket's address the same file
// reached through a descriptor of its folder, opened into `folderFd`
// (closed by the caller once done).
std::optional<QString> socketAddress(const QString& path, int& folderFd)
{
    folderFd = -1;
    if (fitsSocketAddress(path))
        return path;
    const QFileInfo info(path);
    folderFd = ::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return std::nullopt;
    const QString address = QStringLiteral("/proc/self/fd/%1/").arg(folderFd) + info.fileName();
    if (!fitsSocketAddress(address)) {
        ::close(folderFd);
        folderFd = -1;
        return std::nullopt;
    }
    return address;
}

// Whether the process at the other end of the socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// The socket path the holder of the lock wrote; none while it has written
// no whole line yet. Empty when it listens nowhere.
std::optional<QString> holderSocket()
{
    const Files::CappedRead read = Files::readCapped(SingleInstance::lockPath(), kMaxLockBytes);
    if (!read || !read->endsWith('\n'))
        return std::nullopt;
    return QFile::decodeName(read->chopped(1));
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this))
{
    // Only the same user may ask this copy anything.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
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

SingleInstance::~SingleInstance()
{
    // The server removes its socket file, maybe through the folder's
    // descriptor; the lock goes with its descriptor.
    server_->close();
    closeFiles();
}

void SingleInstance::closeFiles()
{
    if (socketFolderFd_ >= 0)
        ::close(socketFolderFd_);
    socketFolderFd_ = -1;
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

QString SingleInstance::lockPath()
{
    const QString data = dataFolder();
    return data.isEmpty() ? QString() : data + QLatin1Char('/') + kLockName;
}

QString SingleInstance::serverName()
{
    const QStringList places = socketPlaces();
    return places.isEmpty() ? QString() : places.constFirst();
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString path = lockPath();
    if (path.isEmpty()) {
        qCWarning(lcSingleInstance) << "No data folder to lock - not guarded";
        return Claim::first;
    }
    AppPaths::ensureDir(QFileInfo(path).path());
    lockFd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        // Better to run unguarded than not at all.
        qCWarning(lcSingleInstance).noquote()
            << "Cannot open the data folder's lock:" << std::strerror(errno) << "- not guarded";
        return Claim::first;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        closeFiles();
        if (error == EWOULDBLOCK) {
            askHolder();
            return Claim::another;
        }
        qCWarning(lcSingleInstance).noquote()
            << "Cannot lock the data folder:" << std::strerror(error) << "- not guarded";
        return Claim::first;
    }

    // A path an earlier run left names no listener: a later launch waits
    // for this run's line.
    if (::ftruncate(lockFd_, 0) != 0)
        qCWarning(lcSingleInstance).noquote() << "Cannot empty the data folder's lock:" << std::strerror(errno);
    QString listening;
    for (const QString& place : socketPlaces()) {
        if (listenAt(place)) {
            listening = place;
            break;
        }
    }
    if (listening.isEmpty())
        qCWarning(lcSingleInstance) << "Listening nowhere: a later launch will end without raising this copy";
    const QByteArray line = QFile::encodeName(listening) + '\n';
    if (::pwrite(lockFd_, line.constData(), size_t(line.size()), 0) != line.size())
        qCWarning(lcSingleInstance).noquote() << "Cannot write the data folder's lock:" << std::strerror(errno);
    return Claim::first;
}

bool SingleInstance::listenAt(const QString& path)
{
    int folderFd = -1;
    const std::optional<QString> address = socketAddress(path, folderFd);
    if (!address)
        return false;
    // This copy holds the data folder: a socket of its name is left from a
    // crashed run, or is another user's in a folder of ours.
    QLocalServer::removeServer(*address);
    if (server_->listen(*address)) {
        socketFolderFd_ = folderFd;
        return true;
    }
    qCWarning(lcSingleInstance).noquote()
        << "Cannot listen for other launches at" << path << ":" << server_->errorString();
    if (folderFd >= 0)
        ::close(folderFd);
    return false;
}

bool SingleInstance::askHolder()
{
    // The holder writes its socket's path once it listens, which a launch
    // at the same moment may not have done yet.
    QElapsedTimer waited;
    waited.start();
    while (true) {
        if (const std::optional<QString> socket = holderSocket()) {
            if (socket->isEmpty()) {
                qCWarning(lcSingleInstance) << "The copy running on this data folder listens nowhere; not raised";
                return false;
            }
            if (askRunningCopy(*socket))
                return true;
        }
        if (waited.elapsed() >= kTimeoutMs)
            break;
        QThread::msleep(50);
    }
    qCWarning(lcSingleInstance) << "The copy running on this data folder did not answer";
    return false;
}

bool SingleInstance::askRunningCopy(const QString& path)
{
    int folderFd = -1;
    const std::optional<QString> address = socketAddress(path, folderFd);
    if (!address)
        return false;
    QLocalSocket socket;
    socket.connectToServer(*address);
    const bool connected = socket.waitForConnected(kTimeoutMs);
    if (folderFd >= 0)
        ::close(folderFd);
    if (!connected)
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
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
