/*
 * Wraps one SQLite handle and turns its failures into DatabaseError. Both constructors end in
 * configure(), so no connection is used before it has its busy timeout, foreign keys, SQL function
 * and the owner's preparation. The fetch methods that return whole rows or values go through the
 * query() template, which binds, steps and copies each row into a Row; forEachStep() skips those
 * copies and lets the callback read the live statement. SQLite::Exception is caught around the
 * library calls and passed to rethrow() with the SQL text, which is empty while opening.
 */
#include "db/Connection.h"

#include "db/DatabaseError.h"
#include "model/LearnCourse.h"

#include <QUrl>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace tavlo {
namespace {

// Splits the code so callers can compare primary codes: a foreign key failure has the extended
// code 787, and 787 & 0xff gives 19, the primary constraint code. Negative codes come from the
// wrapper and not from SQLite, so they pass unmasked, and a negative extended code is replaced by
// the plain one.
[[noreturn]] void rethrow(const SQLite::Exception& e, const QString& sql)
{
    const int code = e.getErrorCode();
    const int extended = e.getExtendedErrorCode();
    throw DatabaseError(code >= 0 ? (code & 0xff) : code, extended >= 0 ? extended : code, QString::fromUtf8(e.what()),
                        sql);
}

// Arguments are matched by position, and SQLite numbers its parameters from 1. A placeholder left
// without an argument reads as NULL; an argument too many makes bind throw, which the caller's
// catch turns into a DatabaseError.
void bindAll(SQLite::Statement& statement, const StatementArguments& arguments)
{
    int index = 1;
    for (const SqlValue& v : arguments) {
        switch (v.type()) {
        case SqlValue::Type::null:
            statement.bind(index);
            break;
        case SqlValue::Type::integer:
            statement.bind(index, static_cast<int64_t>(v.integerValue()));
            break;
        case SqlValue::Type::real:
            statement.bind(index, v.realValue());
            break;
        case SqlValue::Type::text:
            // The temporary string may die at once because this overload of bind makes SQLite keep
            // its own copy.
            statement.bind(index, v.textValue().toStdString());
            break;
        case SqlValue::Type::blob: {
            const QByteArray& bytes = v.blobValue();
            statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
            break;
        }
        }
        ++index;
    }
}

// Goes by the type stored in this row, not by the column's declared type: SQLite lets one column
// hold an integer in one row and text in the next. NULL takes the default branch.
SqlValue columnValue(const SQLite::Column& column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<qint64>(column.getInt64()));
    case SQLITE_FLOAT:
        return SqlValue(column.getDouble());
    case SQLITE_TEXT:
        return SqlValue(QString::fromUtf8(column.getText(), column.getBytes()));
    case SQLITE_BLOB:
        return SqlValue(QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes()));
    default:
        return SqlValue();
    }
}

// tavlo_learn_stage(index, phaseId): the course stage a stored learn session
// counts for, NULL for none (LearnCourse::sessionStage), so that a query
// picks a stage's rows by the rule every other reader follows.
void learnStageFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    // The stored types are tested before reading, so SQLite converts nothing: a text '3' in the
    // first argument leaves index empty and does not count as 3.
    std::optional<qint64> index;
    if (sqlite3_value_type(values[0]) == SQLITE_INTEGER)
        index = sqlite3_value_int64(values[0]);
    std::optional<QString> phase;
    if (sqlite3_value_type(values[1]) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
        phase = QString::fromUtf8(text, sqlite3_value_bytes(values[1]));
    }
    if (const std::optional<qint64> stage = LearnCourse::sessionStage(index, phase))
        sqlite3_result_int64(context, *stage);
    else
        sqlite3_result_null(context);
}

}  // namespace

Connection::Connection(const QString& path, Mode mode, const ConnectionConfiguration& configuration) : path_(path)
{
    int flags = mode == Mode::readWrite ? (SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) : SQLite::OPEN_READONLY;
    std::string name = path.toStdString();
    // As a URI, the path must be percent-encoded, or a '?' or '#' in a folder name would end it
    // early: /a/b?c.db becomes file:/a/b%3Fc.db?mode=ro&immutable=1. Slashes stay as they are.
    // With immutable=1 SQLite takes no locks and looks for no changes, so the file must not change
    // while it is open.
    if (mode == Mode::readOnlyImmutable) {
        flags |= SQLITE_OPEN_URI;
        name = "file:" + QUrl::toPercentEncoding(path, "/").toStdString() + "?mode=ro&immutable=1";
    }
    try {
        db_ = std::make_unique<SQLite::Database>(name, flags);
    } catch (const SQLite::Exception& e) {
        rethrow(e, {});
    }
    configure(configuration);
}

Connection::Connection(std::unique_ptr<SQLite::Database> db, QString path, const ConnectionConfiguration& configuration)
    : db_(std::move(db)), path_(std::move(path))
{
    configure(configuration);
}

std::unique_ptr<Connection> Connection::inMemory(const ConnectionConfiguration& configuration)
{
    std::unique_ptr<SQLite::Database> db;
    try {
        db = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    } catch (const SQLite::Exception& e) {
        rethrow(e, {});
    }
    // Plain new, because make_unique cannot reach the private constructor. Each call makes a
    // separate, empty database that ends with its connection.
    return std::unique_ptr<Connection>(new Connection(std::move(db), QStringLiteral(":memory:"), configuration));
}

Connection::~Connection() = default;

// The order matters: the timeout comes first so that later statements wait for a lock instead of
// failing at once, and the preparation comes last so that its SQL runs with foreign keys enforced
// and tavlo_learn_stage known. A throw here leaves the constructor, and db_ closes the handle.
void Connection::configure(const ConnectionConfiguration& configuration)
{
    try {
        db_->setBusyTimeout(configuration.busyTimeoutMs);
    } catch (const SQLite::Exception& e) {
        rethrow(e, {});
    }
    execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // SQL functions belong to the connection and are not stored in the file, so every connection
    // has to register this one.
    if (const int rc =
            sqlite3_create_function_v2(db_->getHandle(), "tavlo_learn_stage", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       nullptr, learnStageFunction, nullptr, nullptr, nullptr);
        rc != SQLITE_OK)
        throw DatabaseError(rc, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    if (configuration.prepare)
        configuration.prepare(*this);
}

void Connection::execute(const QString& sql, const StatementArguments& arguments)
{
    try {
        // The two paths differ in more than binding: exec runs every statement in the text, while
        // a prepared Statement compiles just the first one. SQL with arguments must therefore be a
        // single statement.
        if (arguments.empty()) {
            db_->exec(sql.toStdString());
            return;
        }
        SQLite::Statement statement(*db_, sql.toStdString());
        bindAll(statement, arguments);
        // Stepped to the end even if rows come back, since stopping early could leave the
        // statement's work unfinished.
        while (statement.executeStep()) {
        }
    } catch (const SQLite::Exception& e) {
        rethrow(e, sql);
    }
}

// Steps through the result and hands each row to the callback as a Row that owns its values. With
// firstOnly it stops after one row, and the rest are not computed. A DatabaseError thrown by the
// callback, say from a nested query, is no SQLite::Exception and so passes through with its own
// SQL.
template <typename Each>
void Connection::query(const QString& sql, const StatementArguments& arguments, bool firstOnly, Each each)
{
    try {
        SQLite::Statement statement(*db_, sql.toStdString());
        bindAll(statement, arguments);
        const int count = statement.getColumnCount();
        std::shared_ptr<const Row::ColumnIndex> index;
        QStringList names;
        while (statement.executeStep()) {
            // The name index is built at the first row and then shared by the later ones; a result
            // without rows skips the work.
            if (!index) {
                for (int i = 0; i < count; ++i)
                    names.append(QString::fromUtf8(statement.getColumnName(i)));
                index = Row::indexOf(names);
            }
            std::vector<SqlValue> values;
            values.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                values.push_back(columnValue(statement.getColumn(i)));
            each(Row(index, names, std::move(values)));
            if (firstOnly)
                break;
        }
    } catch (const SQLite::Exception& e) {
        rethrow(e, sql);
    }
}

std::vector<Row> Connection::fetchAll(const QString& sql, const StatementArguments& arguments)
{
    std::vector<Row> rows;
    query(sql, arguments, false, [&](Row&& row) { rows.push_back(std::move(row)); });
    return rows;
}

void Connection::forEachRow(const QString& sql, const StatementArguments& arguments,
                            const std::function<void(Row&&)>& each)
{
    query(sql, arguments, false, [&](Row&& row) { each(std::move(row)); });
}

void Connection::forEachStep(const QString& sql, const StatementArguments& arguments,
                             const std::function<void(const StepColumns&)>& each)
{
    try {
        SQLite::Statement statement(*db_, sql.toStdString());
        bindAll(statement, arguments);
        // One object serves all rows: it refers to the statement and so shows whichever row was
        // stepped to last. A view from utf8() points into SQLite's memory and must be copied if it
        // is to outlive the callback.
        const StepColumns columns(statement);
        while (statement.executeStep())
            each(columns);
    } catch (const SQLite::Exception& e) {
        rethrow(e, sql);
    }
}

bool Connection::StepColumns::isNull(int column) const
{
    return statement_.isColumnNull(column);
}

// A NULL reads as 0.0 here and as 0 in integer(), so isNull() has to be asked where the difference
// counts.
double Connection::StepColumns::real(int column) const
{
    return statement_.getColumn(column).getDouble();
}

qint64 Connection::StepColumns::integer(int column) const
{
    return static_cast<qint64>(statement_.getColumn(column).getInt64());
}

QByteArrayView Connection::StepColumns::utf8(int column) const
{
    // The text first: asking for the size before it may measure another form.
    const SQLite::Column value = statement_.getColumn(column);
    const char* text = value.getText();
    return QByteArrayView(text, value.getBytes());
}

std::optional<Row> Connection::fetchOne(const QString& sql, const StatementArguments& arguments)
{
    std::optional<Row> result;
    query(sql, arguments, true, [&](Row&& row) { result.emplace(std::move(row)); });
    return result;
}

QStringList Connection::fetchTexts(const QString& sql, const StatementArguments& arguments)
{
    QStringList texts;
    query(sql, arguments, false,
          [&](Row&& row) { texts.append(row.columnCount() > 0 ? row.at(0).toText() : QString()); });
    return texts;
}

// Keeps two cases apart: no row gives nullopt, while a row whose first column is NULL gives a
// present but null SqlValue.
std::optional<SqlValue> Connection::fetchValue(const QString& sql, const StatementArguments& arguments)
{
    std::optional<SqlValue> result;
    query(sql, arguments, true, [&](Row&& row) { result = row.columnCount() > 0 ? row.at(0) : SqlValue(); });
    return result;
}

// Ignores case as SQLite does for table names, so Sessions finds sessions. Views do not count.
bool Connection::tableExists(const QString& name)
{
    return fetchValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      {name})
        .has_value();
}

qint64 Connection::lastInsertedRowId() const
{
    return db_->getLastInsertRowid();
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; a SELECT run in between does not reset
// it.
int Connection::changes() const
{
    return db_->getChanges();
}

// SQLite is asked directly because it can roll a transaction back by itself after some errors,
// which a flag kept here would miss.
bool Connection::isInsideTransaction() const
{
    return sqlite3_get_autocommit(db_->getHandle()) == 0;
}

}  // namespace tavlo
