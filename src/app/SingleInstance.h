#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace tavlo {

// One running copy per data folder: two copies would each rewrite the whole
// settings file over the other's changes. The first copy listens on a local
// socket named after the data folder in force (TAVLO_HOME's or the real
// one), in a folder only this user can use; a later launch finds it there,
// asks it to come forward and exits. A socket left by a crashed run answers
// nobody and is taken over, and so is one of another user, who is never
// asked. Without a private folder Tavlo runs unguarded. Tools that open the
// data folder are not guarded. GUI thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,    // this process holds the data folder now
        another,  // a running copy holds it and was asked to come forward
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();

    // The socket's full path for the current data folder, in the runtime
    // folder or else this user's own folder under the temporary one (made
    // when missing); empty when neither is this user's alone.
    static QString serverName();

signals:
    // Another launch asked this copy to raise its main window.
    void activationRequested();

private:
    bool askRunningCopy(const QString& name);
    void readRequest(QLocalSocket* socket);

    QLocalServer* server_;
};

}  // namespace tavlo
