#pragma once

#include "db/DatabaseWriter.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace tavlo {

// A file database in WAL mode: one writer connection and up to
// `maximumReaders` read-only connections, opened on demand. The writer is
// opened (and configured) by the constructor, so a file that cannot be
// opened throws here.
class DatabasePool final : public DatabaseWriter {
public:
    static constexpr int kDefaultMaximumReaders = 4;

    DatabasePool(const QString& path, ConnectionConfiguration configuration,
                 int maximumReaders = kDefaultMaximumReaders);
    ~DatabasePool() override;

    bool isFileBacked() const override { return true; }
    QString path() const override { return path_; }
    void backup(Connection& destination) override;

protected:
    void runWrite(const Body& body, bool inTransaction) override;
    void runRead(const Body& body) override;
    void holdReaders() override;

private:
    struct Reader {
        std::unique_ptr<Connection> connection;
        bool busy = false;
    };
    Reader& checkOutReader();
    void checkIn(Reader& reader);

    QString path_;
    ConnectionConfiguration configuration_;
    std::mutex writerMutex_;
    std::unique_ptr<Connection> writer_;
    std::mutex readersMutex_;
    std::condition_variable readerFree_;
    std::vector<Reader> readers_;
};

// The last fallback: one serialized connection to an in-memory database with
// the same configuration.
class InMemoryDatabase final : public DatabaseWriter {
public:
    explicit InMemoryDatabase(ConnectionConfiguration configuration);
    ~InMemoryDatabase() override;

    bool isFileBacked() const override { return false; }
    QString path() const override { return QStringLiteral(":memory:"); }
    void backup(Connection& destination) override;

protected:
    void runWrite(const Body& body, bool inTransaction) override;
    void runRead(const Body& body) override;

private:
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace tavlo
