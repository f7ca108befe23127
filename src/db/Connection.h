#pragma once

#include "db/DatabaseValue.h"
#include "db/Row.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace tavlo {

class Connection;

// How every connection is set up: foreign keys enforced, a busy timeout (a
// WAL checkpoint or a first open can hold a lock for a moment), then the
// owner's preparation step.
struct ConnectionConfiguration {
    int busyTimeoutMs = 5000;
    std::function<void(Connection&)> prepare;
};

// One SQLite connection. Used by one thread at a time (the pool hands it
// out). Every failure throws DatabaseError carrying the statement's SQL.
class Connection {
public:
    // readOnlyImmutable: a file that may not be ours to change (a package's
    // database): opened as a URI with mode=ro&immutable=1, so SQLite reads
    // the main file only and creates, rolls back, checkpoints and deletes
    // nothing beside it.
    enum class Mode { readWrite, readOnly, readOnlyImmutable };

    // Opens (creating a read-write file when missing) and configures.
    Connection(const QString& path, Mode mode, const ConnectionConfiguration& configuration);
    static std::unique_ptr<Connection> inMemory(const ConnectionConfiguration& configuration);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return path_; }

    // Runs a statement and drops its rows. Without arguments the text may
    // hold several statements.
    void execute(const QString& sql, const StatementArguments& arguments = {});
    std::vector<Row> fetchAll(const QString& sql, const StatementArguments& arguments = {});
    std::optional<Row> fetchOne(const QString& sql, const StatementArguments& arguments = {});
    // Hands each row to `each` as the statement steps to it, none kept.
    void forEachRow(const QString& sql, const StatementArguments& arguments, const std::function<void(Row&&)>& each);
    // The current row's columns read where the statement holds them, valid
    // only during `each`: for long reads that keep a few numbers a row and
    // need no copy of every value.
    class StepColumns {
    public:
        bool isNull(int column) const;
        double real(int column) const;          // the database's conversion to a real
        qint64 integer(int column) const;       // ... to an integer
        QByteArrayView utf8(int column) const;  // text as its UTF-8 bytes

    private:
        friend class Connection;
        explicit StepColumns(SQLite::Statement& statement) : statement_(statement) {}
        SQLite::Statement& statement_;
    };
    void forEachStep(const QString& sql, const StatementArguments& arguments,
                     const std::function<void(const StepColumns&)>& each);
    // The first column of every row as text (NULL as empty text).
    QStringList fetchTexts(const QString& sql, const StatementArguments& arguments = {});
    // The first column of the first row; none when there is no row.
    std::optional<SqlValue> fetchValue(const QString& sql, const StatementArguments& arguments = {});

    bool tableExists(const QString& name);
    qint64 lastInsertedRowId() const;
    int changes() const;
    bool isInsideTransaction() const;

    SQLite::Database& database() { return *db_; }

private:
    Connection(std::unique_ptr<SQLite::Database> db, QString path, const ConnectionConfiguration& configuration);
    void configure(const ConnectionConfiguration& configuration);
    template <typename Each>
    void query(const QString& sql, const StatementArguments& arguments, bool firstOnly, Each each);

    std::unique_ptr<SQLite::Database> db_;
    QString path_;
};

}  // namespace tavlo
