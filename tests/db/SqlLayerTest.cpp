/*
 * Checks the layer between the program and SQLite: transactions, snapshots, error details, backup,
 * and the conversion of dates, UUIDs and column values. Conversion tests send values through a
 * SELECT and examine the Row that comes back, so binding and reading are tried together. Tests
 * that need a file or several connections use a pool in a temporary directory, others an in-memory
 * database, and some loop over both to hold them to the same behaviour. The last part drives the
 * Migrator, which applies registered steps in order, records those that succeeded and must leave
 * foreign keys switched on.
 */
#include "db/DatabaseError.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/Migrator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

using namespace tavlo;

namespace {

// The file name is fixed, so two pools made from one directory would share a database. The
// directory has to be declared before the pool: locals are destroyed in reverse order, and
// QTemporaryDir deletes its files when it goes.
std::shared_ptr<DatabaseWriter> makePool(const QTemporaryDir& dir)
{
    return std::make_shared<DatabasePool>(dir.filePath(QStringLiteral("t.db")), DatabaseManager::configuration());
}

std::shared_ptr<DatabaseWriter> makeMemory()
{
    return std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
}

// Needs a table named t. The result is dereferenced unchecked because COUNT(*) gives one row even
// for an empty table. As a plain function it can be handed directly to read and asyncRead.
qint64 countRows(Connection& c)
{
    return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM t"))->integerValue();
}

// One row of the given values, read back through SQLite.
Row selectRow(DatabaseWriter& db, const QString& sql, const StatementArguments& args = {})
{
    // The query must yield a row, because the result of fetchOne is dereferenced unchecked. The
    // Row is returned by value, and callers go on using it after the read has ended.
    return db.read([&](Connection& c) { return *c.fetchOne(sql, args); });
}

}  // namespace

// Both counts are taken inside one read, so they must agree although a commit falls between them.
// A new read afterwards sees both rows.
TEST(SqlLayer, ReaderKeepsItsSnapshotWhileAnotherThreadCommits)
{
    QTemporaryDir dir;
    auto pool = makePool(dir);
    pool->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE t(v INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    });

    // The latches force the order: first count, then commit, then second count. Without them the
    // commit could land before the snapshot or after the read, and the test would pass or fail by
    // chance.
    std::latch firstReadDone(1), committed(1);
    qint64 before = -1, after = -1;
    std::thread reader([&] {
        pool->read([&](Connection& c) {
            before = countRows(c);
            firstReadDone.count_down();
            committed.wait();
            after = countRows(c);
        });
    });
    firstReadDone.wait();
    // The reader is still inside its read here. If readers held up the writer, this write would
    // wait for a thread that is itself waiting for the committed latch, and the test would hang.
    pool->write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (2)")); });
    committed.count_down();
    reader.join();

    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(pool->read(countRows), 2);
}

// An exception that has nothing to do with SQL must pass through unchanged, while a failed
// statement arrives as DatabaseError. In both cases the first insert had already succeeded and
// must be undone, which is why the count is 0.
TEST(SqlLayer, WriteRollsBackWhenItsBodyThrowsAndTheErrorReachesTheCaller)
{
    QTemporaryDir dir;
    for (auto db : {makePool(dir), makeMemory()}) {
        SCOPED_TRACE(db->path().toStdString());
        db->write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t(v INTEGER NOT NULL)")); });

        try {
            db->write([](Connection& c) {
                c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
                throw std::runtime_error("boom");
            });
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "boom");
        }
        EXPECT_THROW(db->write([](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            c.execute(QStringLiteral("INSERT INTO t VALUES (NULL)"));
        }),
                     DatabaseError);
        EXPECT_EQ(db->read(countRows), 0);

        // The writer is usable again, and a returned value comes back.
        const qint64 id = db->write([](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {7});
            return c.lastInsertedRowId();
        });
        // SQLite picks a row id one above the largest in the table. The rolled-back inserts left
        // no rows, so the first kept row gets 1.
        EXPECT_EQ(id, 1);
        EXPECT_EQ(db->read(countRows), 1);
    }
}

// An extended code holds the primary code in its low byte: 1299 is 5 * 256 + 19 and 787 is 3 * 256
// + 19. Bad syntax has no finer code, so both values are 1 there.
TEST(SqlLayer, DatabaseErrorCarriesBothCodesMessageAndSql)
{
    QTemporaryDir dir;
    auto pool = makePool(dir);
    pool->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE p(id TEXT PRIMARY KEY)"));
        c.execute(QStringLiteral("CREATE TABLE t(v INTEGER NOT NULL, pid TEXT REFERENCES p(id))"));
    });
    struct Case {
        QString sql;
        StatementArguments args;
        int code;
        int extended;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO t (v) VALUES (?)"),
         {SqlValue()},
         19,
         1299,
         QStringLiteral("NOT NULL constraint failed: t.v")},
        // Foreign keys are enforced on the pool's connections.
        {QStringLiteral("INSERT INTO t (v, pid) VALUES (1, ?)"),
         {"nobody"},
         19,
         787,
         QStringLiteral("FOREIGN KEY constraint failed")},
        {QStringLiteral("SELEC 1"), {}, 1, 1, QStringLiteral("syntax error")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        try {
            pool->write([&](Connection& c) { c.execute(k.sql, k.args); });
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.resultCode(), k.code);
            EXPECT_EQ(e.extendedResultCode(), k.extended);
            // Only part of the message is compared, since SQLite may add text of its own, as in:
            // near "SELEC": syntax error.
            EXPECT_TRUE(e.message().contains(k.message)) << e.message().toStdString();
            EXPECT_EQ(e.sql(), k.sql);
            EXPECT_TRUE(e.description().contains(k.sql));
        }
    }

    // A file that is not a database fails while the connection is prepared.
    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        // SQLite opens a file without reading its header, so the failure comes from the first
        // statement that needs the content, and the error names that statement. Code 26 means that
        // the file is not a database.
        DatabasePool broken(garbage, DatabaseManager::configuration());
        ADD_FAILURE() << "opened a garbage file";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), 26);
        EXPECT_EQ(e.sql(), QStringLiteral("PRAGMA journal_mode = WAL"));
    }
}

// One text form is written but several are accepted on reading. The written form is UTC with
// fixed-width fields from year down to millisecond, so comparing the texts in SQL also compares
// the times.
TEST(SqlLayer, DatesAreStoredInUtcAndReadBackFromEverySqliteForm)
{
    auto db = makeMemory();
    const QDateTime instant(QDate(2025, 3, 7), QTime(21, 4, 59, 250), Qt::UTC);

    // Stored form, also for a local-time value; round trip keeps milliseconds.
    EXPECT_EQ(DatabaseDate::toStored(instant), QStringLiteral("2025-03-07 21:04:59.250"));
    // In Tokyo this value reads 06:04:59.250 on 8 March. Storing its fields without converting to
    // UTC would move the instant by nine hours.
    EXPECT_EQ(DatabaseDate::toStored(instant.toLocalTime()), QStringLiteral("2025-03-07 21:04:59.250"));
    const Row stored = selectRow(*db, QStringLiteral("SELECT ? AS d, typeof(?) AS kind"), {instant, instant});
    EXPECT_EQ(stored.text(QStringLiteral("kind")), QStringLiteral("text"));
    EXPECT_EQ(stored.date(QStringLiteral("d")), instant);

    struct Readable {
        SqlValue value;
        QDateTime expected;
    };
    // Missing time parts count as zero. Digits after the third decimal are cut, not rounded:
    // .250999 gives 250 ms, where rounding would give 251. Numbers are seconds since 1970, so
    // 1741381499 is 21:04:59 on 7 March 2025. Negative ones count backwards: -0.5 must become
    // 23:59:59.500 of the day before, not a time with negative milliseconds.
    const Readable readable[] = {
        {"2025-03-07", QDateTime(QDate(2025, 3, 7), QTime(0, 0), Qt::UTC)},
        {"2025-03-07 21:04", QDateTime(QDate(2025, 3, 7), QTime(21, 4), Qt::UTC)},
        {"2025-03-07T21:04:59", QDateTime(QDate(2025, 3, 7), QTime(21, 4, 59), Qt::UTC)},
        {"2025-03-07 21:04:59.25", instant},
        {"2025-03-07T21:04:59.250999", instant},
        {"2025-03-07T21:04:59.250", instant},
        {"0001-01-01 00:00:00.000", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
        {1741381499, QDateTime(QDate(2025, 3, 7), QTime(21, 4, 59), Qt::UTC)},
        {1741381499.25, instant},
        {-0.5, QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC)},
    };
    for (const auto& r : readable) {
        SCOPED_TRACE(r.value.toText().toStdString());
        const Row row = selectRow(*db, QStringLiteral("SELECT ? AS d"), {r.value});
        EXPECT_EQ(row.date(QStringLiteral("d")), r.expected);
    }

    // These are wrong types, wrong separators and dates or times that do not exist; a blob is
    // refused even when its bytes spell a date. The last six have the 23 characters of the stored
    // form, so matching the length is not enough and digits, separators and ranges must be checked
    // too. For the same input the strict getter throws and names the column, while the optional
    // one gives none.
    const SqlValue unreadable[] = {SqlValue("yesterday"),
                                   SqlValue(QByteArray("2025-03-07")),
                                   SqlValue(),
                                   SqlValue("2025-02-30"),
                                   SqlValue("2025-03-07 24:00"),
                                   SqlValue("2025-03-07Z21:04"),
                                   SqlValue(""),
                                   SqlValue("2025-02-30 21:04:59.250"),
                                   SqlValue("2025-03-07 24:04:59.250"),
                                   SqlValue("2025-03-07 21:60:59.250"),
                                   SqlValue("2025-03-07 21:04:5x.250"),
                                   SqlValue("2025-03-07 21:04:59,250"),
                                   SqlValue("2025-03-07 21:04:59.25Z")};
    for (const SqlValue& value : unreadable) {
        SCOPED_TRACE(value.toText().toStdString());
        const Row row = selectRow(*db, QStringLiteral("SELECT ? AS d"), {value});
        try {
            row.date(QStringLiteral("d"));
            ADD_FAILURE() << "decoded";
        } catch (const RowDecodingError& e) {
            EXPECT_EQ(e.column(), QStringLiteral("d"));
        }
        EXPECT_FALSE(row.optionalDate(QStringLiteral("d")));
    }
}

// The suite runs with TZ=Asia/Tokyo (UTC+9, no daylight saving).
TEST(SqlLayer, SqliteLocalDayAgreesWithQtLocalDay)
{
    const QDateTime probe(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
    // With an offset of zero the local and UTC days would agree by themselves and the comparison
    // would prove nothing, so another time zone stops the test here.
    ASSERT_EQ(probe.toLocalTime().offsetFromUtc(), 9 * 3600) << "test needs TZ=Asia/Tokyo";

    auto db = makeMemory();
    // The instants lie where a mistake would change the date. 14:59:59.999 UTC is the last
    // millisecond of 7 March in Tokyo, so rounding it up would already give 8 March. 21:30 on 31
    // December is 06:30 on 1 January 2025, which changes day, month and year together. The last
    // one checks that 29 February stays as it is.
    const QDateTime instants[] = {
        QDateTime(QDate(2025, 3, 7), QTime(14, 59, 59, 999), Qt::UTC),  // 23:59:59.999 local
        QDateTime(QDate(2025, 3, 7), QTime(15, 0), Qt::UTC),            // next local day
        QDateTime(QDate(2024, 12, 31), QTime(21, 30), Qt::UTC),         // new year locally
        QDateTime(QDate(2024, 2, 29), QTime(3, 0), Qt::UTC),
    };
    for (const QDateTime& instant : instants) {
        const Row row = selectRow(*db, QStringLiteral("SELECT date(?, 'localtime') AS day"), {instant});
        EXPECT_EQ(row.text(QStringLiteral("day")), instant.toLocalTime().date().toString(Qt::ISODate))
            << instant.toString(Qt::ISODate).toStdString();
    }
}

// SQLite compares text case-sensitively by default, so ids must be written in one case to be found
// again with an equals sign. Reading is more generous and takes either case.
TEST(SqlLayer, UuidsBindUpperCaseAndParseOnlyTheCanonicalForm)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    EXPECT_EQ(DatabaseUuid::toStored(uuid), QStringLiteral("6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));

    auto db = makeMemory();
    const Row row = selectRow(*db, QStringLiteral("SELECT ? AS id, 'not-a-uuid' AS bad, 42 AS number"), {uuid});
    EXPECT_EQ(row.text(QStringLiteral("id")), QStringLiteral("6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(row.uuid(QStringLiteral("id")), uuid);

    try {
        row.uuid(QStringLiteral("bad"));
        ADD_FAILURE() << "parsed";
    } catch (const DatabaseError& e) {
        // Text that does not parse is reported with the offending value in the message, whereas a
        // column of another type, here the number 42, fails as a RowDecodingError.
        EXPECT_EQ(e.resultCode(), 1);
        EXPECT_EQ(e.message(), QStringLiteral("Invalid UUID: not-a-uuid"));
    }
    EXPECT_THROW(row.uuid(QStringLiteral("number")), RowDecodingError);
    EXPECT_FALSE(row.optionalUuid(QStringLiteral("bad")));

    // Braces, missing hyphens or a leading space are refused although the digits are complete, as
    // are a text one digit short and one with G, which is no hex digit. QUuid::fromString would
    // take the braces, so the shape has to be checked as well as the value.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", true},    {"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", true},
        {"{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", false}, {"6F1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", false},
        {"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4", false},    {" 6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", false},
        {"6G1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(DatabaseUuid::fromText(QString::fromLatin1(k.text)).has_value(), k.valid) << k.text;
}

// A name is found however it is spelt, and among names equal but for case
// the first column wins, also for the spelling of a later one.
TEST(SqlLayer, ColumnNamesAreCaseInsensitiveAndTheFirstOfEqualNamesWins)
{
    auto db = makeMemory();
    const Row row =
        selectRow(*db, QStringLiteral("SELECT 1 AS Ab, 2 AS aB, 3 AS ab, 4 AS learnGroupIndex, 5 AS \"\u00c4\""));
    // The last letter pair lies outside ASCII, so case folding must not stop at A to Z. The name
    // "a" begins three of the columns and still matches none, because whole names are compared.
    const struct {
        const char* name;
        std::optional<qint64> value;
    } cases[] = {
        {"Ab", 1},
        {"aB", 1},
        {"ab", 1},
        {"AB", 1},
        {"learnGroupIndex", 4},
        {"learngroupindex", 4},
        {"LEARNGROUPINDEX", 4},
        {"\u00c4", 5},
        {"\u00e4", 5},
        {"a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row.optionalInteger(QString::fromUtf8(c.name)), c.value) << c.name;
    // Names come back as spelt in the query, including those that lookup by name can never reach,
    // so folding must not change the list itself.
    EXPECT_EQ(row.columnNames(), (QStringList{"Ab", "aB", "ab", "learnGroupIndex", QString::fromUtf8("\u00c4")}));
}

// Where a conversion is allowed it loses nothing: 3.0 reads as the integer 3 and 1 as the real
// 1.0. But 2.5 is refused as an integer, and text is not parsed as a number. Any number other than
// zero is true, so -7 is. Text can be read as a blob, an integer cannot.
TEST(SqlLayer, StrictGettersNameTheColumnAndLenientGettersGiveNone)
{
    auto db = makeMemory();
    const Row row = selectRow(
        *db, QStringLiteral(
                 "SELECT 1 AS i, 2.5 AS r, 3.0 AS whole, 'x' AS t, x'00ff' AS b, NULL AS n, -7 AS neg, 0 AS zero"));

    EXPECT_EQ(row.integer(QStringLiteral("I")), 1);  // names are case-insensitive
    EXPECT_EQ(row.integer(QStringLiteral("whole")), 3);
    EXPECT_DOUBLE_EQ(row.real(QStringLiteral("i")), 1.0);
    EXPECT_TRUE(row.boolean(QStringLiteral("neg")));
    EXPECT_FALSE(row.boolean(QStringLiteral("zero")));
    // The length has to be given, because the leading zero byte would end the C string and leave
    // an empty array.
    EXPECT_EQ(row.blob(QStringLiteral("b")), QByteArray("\x00\xff", 2));
    EXPECT_EQ(row.blob(QStringLiteral("t")), QByteArray("x"));

    // An absent column, a NULL and a value of the wrong type must all raise the same error type
    // with the column's name in it, so a caller can handle them in one place.
    const struct {
        const char* column;
        std::function<void(const Row&, const QString&)> get;
    } failing[] = {
        {"missing", [](const Row& r, const QString& c) { r.text(c); }},
        {"n", [](const Row& r, const QString& c) { r.text(c); }},
        {"n", [](const Row& r, const QString& c) { r.integer(c); }},
        {"i", [](const Row& r, const QString& c) { r.text(c); }},
        {"t", [](const Row& r, const QString& c) { r.integer(c); }},
        {"r", [](const Row& r, const QString& c) { r.integer(c); }},
        {"t", [](const Row& r, const QString& c) { r.real(c); }},
        {"t", [](const Row& r, const QString& c) { r.boolean(c); }},
        {"i", [](const Row& r, const QString& c) { r.blob(c); }},
    };
    for (const auto& k : failing) {
        const QString column = QString::fromLatin1(k.column);
        try {
            k.get(row, column);
            ADD_FAILURE() << "decoded " << k.column;
        } catch (const RowDecodingError& e) {
            EXPECT_EQ(e.column(), column);
            EXPECT_TRUE(e.description().contains(column));
        }
    }

    // The optional getters give the same empty answer for an absent column, a NULL and a value of
    // another type. Code that must tell these apart needs more than this result.
    EXPECT_FALSE(row.optionalText(QStringLiteral("missing")));
    EXPECT_FALSE(row.optionalText(QStringLiteral("n")));
    EXPECT_FALSE(row.optionalInteger(QStringLiteral("t")));
    EXPECT_FALSE(row.optionalInteger(QStringLiteral("r")));
    EXPECT_FALSE(row.optionalBoolean(QStringLiteral("n")));
    EXPECT_EQ(row.optionalReal(QStringLiteral("r")), 2.5);
    EXPECT_EQ(row.optionalText(QStringLiteral("t")), QStringLiteral("x"));
}

// 500 texts of 200 characters fill many database pages, so a copy that stopped after the first
// page would be noticed. The numbers 0 to 499 add up to 499 * 500 / 2 = 124750, and the texts to
// 500 * 200 = 100000 characters.
TEST(SqlLayer, BackupCopyHoldsTheSameRows)
{
    QTemporaryDir dir;
    for (auto db : {makePool(dir), makeMemory()}) {
        SCOPED_TRACE(db->path().toStdString());
        db->write([](Connection& c) {
            c.execute(QStringLiteral("CREATE TABLE t(v INTEGER, s TEXT)"));
            for (int i = 0; i < 500; ++i)
                c.execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {i, QString(200, QLatin1Char('a' + i % 26))});
        });
        // The bool is formatted as 1 or 0, which gives the pool and the in-memory database
        // separate target files. In a shared one the second copy would meet the first.
        const QString copyPath = dir.filePath(QStringLiteral("copy-%1.db").arg(db->isFileBacked()));
        {
            // The inner scope closes the writing connection before the file is opened again
            // read-only, so the rows compared are those that reached the file.
            Connection copy(copyPath, Connection::Mode::readWrite, ConnectionConfiguration{});
            db->backup(copy);
        }
        const auto sum = [](Connection& c) {
            return c.fetchTexts(QStringLiteral("SELECT COUNT(*) || ':' || SUM(v) || ':' || SUM(length(s)) FROM t"));
        };
        Connection copy(copyPath, Connection::Mode::readOnly, ConnectionConfiguration{});
        EXPECT_EQ(sum(copy), db->read(sum));
        EXPECT_EQ(sum(copy), QStringList{QStringLiteral("500:124750:100000")});
    }
}

// The result object carries either the value or the error out of the read. Calling get() on the
// moved result returns the one or throws the other inside the callback, so the code that started
// the read sees no exception.
TEST(SqlLayer, AsyncReadHandsBackTheValueOrTheError)
{
    QTemporaryDir dir;
    auto pool = makePool(dir);
    pool->write([](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE t(v INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
    });

    // Counts the two callbacks. Each stores its outcome before counting down, so once wait()
    // returns both variables are complete and no callback still needs these locals. The failing
    // callback counts down after its catch; if the error skipped that step, wait() would never
    // return.
    std::latch done(2);
    qint64 count = -1;
    std::optional<int> errorCode;
    pool->asyncRead(countRows, [&](ReadResult<qint64> result) {
        count = std::move(result).get();
        done.count_down();
    });
    pool->asyncRead([](Connection& c) { return c.fetchAll(QStringLiteral("SELECT * FROM missing")).size(); },
                    [&](ReadResult<size_t> result) {
                        try {
                            std::move(result).get();
                        } catch (const DatabaseError& e) {
                            errorCode = e.resultCode();
                        }
                        done.count_down();
                    });
    done.wait();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(errorCode, 1);
}

// MARK: Migrator

namespace {

// The Migrator's own table is left out, so the expected lists name only what the test's migrations
// created. Sorting by name makes them independent of creation order.
QStringList tables(DatabaseWriter& db)
{
    return db.read([](Connection& c) {
        return c.fetchTexts(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'tavlo_migrations' ORDER BY name"));
    });
}

QStringList applied(DatabaseWriter& db)
{
    return db.read([](Connection& c) { return Migrator::appliedIdentifiers(c); });
}

// This setting belongs to a single connection, so it is asked on the writing side. A reading
// connection could still answer 1 while the writer had been left at 0.
qint64 foreignKeysPragma(DatabaseWriter& db)
{
    return db.writeWithoutTransaction(
        [](Connection& c) { return c.fetchValue(QStringLiteral("PRAGMA foreign_keys"))->integerValue(); });
}

}  // namespace

// Each migration commits by itself. Step m2 creates b and then fails, so b must vanish with it and
// m3 must not start, while m1 stays applied. Foreign keys must be on again after the exception
// just as after a successful run.
TEST(SqlLayerMigrator, FailureRollsBackStopsTheRestAndAppliedOnesAreNotRerun)
{
    QTemporaryDir dir;
    auto db = makePool(dir);
    // The inner lambda keeps the pointer, not a copy of the text. That works because the names are
    // string literals, which still exist when migrate calls it later.
    const auto create = [](const char* table) {
        return [table](Connection& c) { c.execute(QStringLiteral("CREATE TABLE %1(v)").arg(QLatin1String(table))); };
    };

    Migrator broken;
    broken.registerMigration(QStringLiteral("m1"), create("a"));
    broken.registerMigration(QStringLiteral("m2"), [](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE b(v)"));
        c.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
    });
    broken.registerMigration(QStringLiteral("m3"), create("c"));
    EXPECT_TRUE(db->read([&](Connection& c) { return broken.hasPendingMigrations(c); }));
    EXPECT_THROW(broken.migrate(*db), DatabaseError);
    EXPECT_EQ(tables(*db), QStringList{QStringLiteral("a")});
    EXPECT_EQ(applied(*db), QStringList{QStringLiteral("m1")});
    EXPECT_EQ(foreignKeysPragma(*db), 1);

    // m1 would fail if it ran again ("table a already exists").
    Migrator fixed;
    fixed.registerMigration(QStringLiteral("m1"), create("a"));
    fixed.registerMigration(QStringLiteral("m2"), create("b"));
    fixed.registerMigration(QStringLiteral("m3"), create("c"));
    fixed.migrate(*db);
    // The second call has nothing left to apply. Creating an existing table would throw, so
    // getting past this line shows that no step ran twice.
    fixed.migrate(*db);
    EXPECT_EQ(tables(*db), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(applied(*db), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")}));
    EXPECT_FALSE(db->read([&](Connection& c) { return fixed.hasPendingMigrations(c); }));
    EXPECT_EQ(foreignKeysPragma(*db), 1);
}

// While the keys are suspended SQLite does not check rows as they are written, so the Migrator has
// to look for broken references before it commits. One step here breaks them for a moment and
// repairs them, and a later one leaves a child without its parent.
TEST(SqlLayerMigrator, ForeignKeysAreSuspendedDuringAMigrationAndVerifiedBeforeCommit)
{
    QTemporaryDir dir;
    auto db = makePool(dir);
    Migrator migrator;
    migrator.registerMigration(QStringLiteral("schema"), [](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE parent(id TEXT PRIMARY KEY)"));
        c.execute(QStringLiteral("CREATE TABLE child(pid TEXT REFERENCES parent(id))"));
        c.execute(QStringLiteral("INSERT INTO parent VALUES ('p')"));
        c.execute(QStringLiteral("INSERT INTO child VALUES ('p')"));
    });
    // Rebuilding a referenced table is allowed while the keys hold at commit.
    migrator.registerMigration(QStringLiteral("rebuild"), [](Connection& c) {
        // With keys enforced, DROP TABLE would first delete the parent's rows and fail, because
        // the child row still refers to 'p'. After the rename the child's reference to the name
        // parent finds the copied 'p' again.
        c.execute(QStringLiteral("CREATE TABLE parent_new(id TEXT PRIMARY KEY)"));
        c.execute(QStringLiteral("INSERT INTO parent_new SELECT * FROM parent"));
        c.execute(QStringLiteral("DROP TABLE parent"));
        c.execute(QStringLiteral("ALTER TABLE parent_new RENAME TO parent"));
    });
    // The insert itself succeeds because the keys are suspended. The check before the commit then
    // raises the codes an enforced key would give, 19 and 787. Both the row and the record of this
    // step are undone, so the step still counts as pending.
    migrator.registerMigration(QStringLiteral("orphan"),
                               [](Connection& c) { c.execute(QStringLiteral("INSERT INTO child VALUES ('nobody')")); });
    try {
        migrator.migrate(*db);
        FAIL() << "orphan committed";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), 19);
        EXPECT_EQ(e.extendedResultCode(), 787);
    }
    EXPECT_EQ(applied(*db), (QStringList{QStringLiteral("schema"), QStringLiteral("rebuild")}));
    EXPECT_EQ(db->read([](Connection& c) { return c.fetchTexts(QStringLiteral("SELECT pid FROM child")); }),
              QStringList{QStringLiteral("p")});
    // Enforcement has to return after a failed migration too, or later writes on this connection
    // could store orphans unnoticed.
    EXPECT_EQ(foreignKeysPragma(*db), 1);
}
