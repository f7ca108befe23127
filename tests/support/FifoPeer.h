#pragma once

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavlo::test {

// A FIFO in a test folder with a writer waiting on its other end, so that a
// reader that opens it anyway comes back (with no bytes) instead of hanging
// the test. `release` lets the writer go when no reader came: it opens the
// reading end without waiting and holds it until the writer is done.
class FifoPeer {
public:
    explicit FifoPeer(const QString& path) : path_(QFile::encodeName(path))
    {
        made_ = ::mkfifo(path_.constData(), 0600) == 0;
        if (made_)
            writer_ = std::thread([name = path_] {
                // Blocks until some reader opens the FIFO.
                const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            });
    }
    FifoPeer(const FifoPeer&) = delete;
    FifoPeer& operator=(const FifoPeer&) = delete;
    ~FifoPeer() { release(); }

    bool made() const { return made_; }

    void release()
    {
        if (!writer_.joinable())
            return;
        const int fd = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (fd >= 0)
            ::close(fd);
    }

private:
    QByteArray path_;
    bool made_ = false;
    std::thread writer_;
};

}  // namespace tavlo::test
