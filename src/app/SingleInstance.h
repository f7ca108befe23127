#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace tavlo {

// One running copy per data folder: two copies would each rewrite the whole
// settings file over the other's changes. The first copy holds an exclusive
// lock (flock) on "instance.lock" in the data folder in force (TAVLO_HOME's
// or the real one) for as long as it runs: no other account can take it
// first, and the kernel lets it go when the process ends, a crash included.
// It listens on a local socket for later launches and writes that socket's
// path into the lock file; a later launch finds the lock held, asks the
// copy at that path to come forward and exits. The socket goes in the
// runtime folder when it is this user's alone, else the private temporary
// folder (AppPaths::privateTempDir), else the data folder itself (a path
// past a socket address's length is reached through the folder's
// descriptor); a copy without any still holds the lock. Only a peer of this user is asked or heard. Tools that open the
// data folder are not guarded. GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,    // this process holds the data folder now (or could not lock it)
        another,  // a running copy holds it and was asked to come forward
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();

    // The lock's file in the current data folder; empty without one.
    static QString lockPath();
    // Where this copy would listen first for the current data folder: in
    // the runtime folder, else the private temporary folder (made when
    // missing), else the data folder; empty when there is none.
    static QString serverName();

signals:
    // Another launch asked this copy to raise its main window.
    void activationRequested();

private:
    bool listenAt(const QString& path);
    // Asks the copy holding the lock to come forward; false when it did not
    // answer in time.
    bool askHolder();
    bool askRunningCopy(const QString& path);
    void readRequest(QLocalSocket* socket);
    void closeFiles();

    QLocalServer* server_;
    int lockFd_ = -1;
    // The socket's folder while its path is reached through it.
    int socketFolderFd_ = -1;
};

}  // namespace tavlo
