#include "db/DatabasePool.h"

#include "db/DatabaseError.h"
#include "db/DatabaseQueue.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace tavlo {

namespace {

// Ends an open transaction after a failure; the original error is the one
// worth reporting, so a failing ROLLBACK is swallowed.
void rollbackQuietly(Connection& connection)
{
    if (!connection.isInsideTransaction())
        return;
    try {
        connection.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

}  // namespace

void DatabaseWriter::inTransaction(Connection& connection, const QString& begin, const Body& body)
{
    connection.execute(begin);
    try {
        body(connection);
    } catch (...) {
        rollbackQuietly(connection);
        throw;
    }
    // A statement with ON CONFLICT ROLLBACK may already have ended it.
    if (connection.isInsideTransaction()) {
        try {
            connection.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            rollbackQuietly(connection);
            throw;
        }
    }
}

void DatabaseWriter::copyInto(Connection& source, Connection& destination)
{
    int rc = SQLITE_OK;
    try {
        SQLite::Backup backup(destination.database(), source.database());
        rc = backup.executeStep(-1);
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.getErrorCode() & 0xff, e.getExtendedErrorCode(), QString::fromUtf8(e.what()));
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(rc & 0xff, rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

void DatabaseWriter::gatedWrite(const Body& body, bool transaction)
{
    std::shared_lock lock(writeGate_);
    if (writesSuspended_)
        throw DatabaseError(SQLITE_READONLY, SQLITE_READONLY, suspensionReason_);
    runWrite(body, transaction);
}

void DatabaseWriter::suspendWrites(const QString& reason)
{
    holdReaders();
    std::unique_lock lock(writeGate_);
    writesSuspended_ = true;
    suspensionReason_ = reason;
}

void DatabaseWriter::resumeWrites()
{
    std::unique_lock lock(writeGate_);
    writesSuspended_ = false;
}

bool DatabaseWriter::writesSuspended() const
{
    std::shared_lock lock(writeGate_);
    return writesSuspended_;
}

void DatabaseWriter::throwIfWritesSuspended() const
{
    std::shared_lock lock(writeGate_);
    if (writesSuspended_)
        throw DatabaseError(SQLITE_READONLY, SQLITE_READONLY, suspensionReason_);
}

void DatabaseWriter::startAsync(std::function<void()> work)
{
    DatabaseQueue::async(std::move(work));
}

// MARK: DatabasePool

DatabasePool::DatabasePool(const QString& path, ConnectionConfiguration configuration, int maximumReaders)
    : path_(path), configuration_(std::move(configuration))
{
    writer_ = std::make_unique<Connection>(path_, Connection::Mode::readWrite, configuration_);
    readers_.resize(static_cast<size_t>(std::max(1, maximumReaders)));
}

DatabasePool::~DatabasePool() = default;

void DatabasePool::runWrite(const Body& body, bool transaction)
{
    std::lock_guard lock(writerMutex_);
    if (transaction)
        inTransaction(*writer_, QStringLiteral("BEGIN IMMEDIATE"), body);
    else
        body(*writer_);
}

DatabasePool::Reader& DatabasePool::checkOutReader()
{
    std::unique_lock lock(readersMutex_);
    for (;;) {
        for (Reader& reader : readers_) {
            if (!reader.busy) {
                reader.busy = true;
                return reader;
            }
        }
        readerFree_.wait(lock);
    }
}

void DatabasePool::checkIn(Reader& reader)
{
    {
        std::lock_guard lock(readersMutex_);
        reader.busy = false;
    }
    readerFree_.notify_one();
}

void DatabasePool::runRead(const Body& body)
{
    Reader& reader = checkOutReader();
    struct Release {
        DatabasePool* pool;
        Reader& reader;
        ~Release() { pool->checkIn(reader); }
    } release{this, reader};
    if (!reader.connection)
        reader.connection = std::make_unique<Connection>(path_, Connection::Mode::readOnly, configuration_);
    inTransaction(*reader.connection, QStringLiteral("BEGIN DEFERRED"), body);
}

void DatabasePool::holdReaders()
{
    // Every reader at once, so each slot is taken exactly once. A reader
    // opens the WAL and its index on its first read and keeps them: after
    // one read it reads this file's data whatever its names become.
    std::vector<Reader*> held;
    held.reserve(readers_.size());
    for (size_t i = 0; i < readers_.size(); ++i)
        held.push_back(&checkOutReader());
    for (Reader* reader : held) {
        try {
            if (!reader->connection)
                reader->connection = std::make_unique<Connection>(path_, Connection::Mode::readOnly, configuration_);
            inTransaction(*reader->connection, QStringLiteral("BEGIN DEFERRED"),
                          [](Connection& c) { c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")); });
        } catch (...) {
            // A reader that cannot open now opens later, as before.
        }
    }
    for (Reader* reader : held)
        checkIn(*reader);
}

void DatabasePool::backup(Connection& destination)
{
    // A reader's transaction is one committed state of the file, and in WAL
    // the writer goes on meanwhile: a session save never waits for a copy.
    throwIfWritesSuspended();
    runRead([&destination](Connection& source) { copyInto(source, destination); });
}

// MARK: InMemoryDatabase

InMemoryDatabase::InMemoryDatabase(ConnectionConfiguration configuration)
    : connection_(Connection::inMemory(configuration))
{
}

InMemoryDatabase::~InMemoryDatabase() = default;

void InMemoryDatabase::runWrite(const Body& body, bool transaction)
{
    std::lock_guard lock(mutex_);
    if (transaction)
        inTransaction(*connection_, QStringLiteral("BEGIN IMMEDIATE"), body);
    else
        body(*connection_);
}

void InMemoryDatabase::runRead(const Body& body)
{
    std::lock_guard lock(mutex_);
    inTransaction(*connection_, QStringLiteral("BEGIN DEFERRED"), body);
}

void InMemoryDatabase::backup(Connection& destination)
{
    throwIfWritesSuspended();
    std::lock_guard lock(mutex_);
    copyInto(*connection_, destination);
}

}  // namespace tavlo
