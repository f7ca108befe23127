#include "db/DatabaseValue.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <limits>

using namespace tavlo;

// Text and blobs read as integers the way SQLite itself reads them: each row
// is also asked of SQLite, so the table cannot drift from the library.
TEST(DatabaseValueText, IntegerPrefixAsSqliteReadsIt)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        const char* text;
        qint64 expected;
    };
    const Case cases[] = {
        {"12abc", 12},
        {" 7 ", 7},
        {"abc", 0},
        {"1e3", 1},
        {"\t\n -0012x", -12},
        {"+3", 3},
        {"", 0},
        {"-", 0},
        {"4 2", 4},
        {"0x10", 0},
        {"\xd9\xa1\xd9\xa2", 0},  // Arabic-Indic digits are not digits here
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"-9223372036854775808", kMin},
        {"-9223372036854775809", kMin},
        {"000000000000000000000000042", 42},
        {"123456789012345678901234567890", kMax},
    };
    SQLite::Database sqlite(":memory:", SQLite::OPEN_READWRITE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SQLite::Statement query(sqlite, "SELECT ?, CAST(? AS BLOB)");
        query.bind(1, std::string(c.text));
        query.bind(2, std::string(c.text));
        ASSERT_TRUE(query.executeStep());
        EXPECT_EQ(query.getColumn(0).getInt64(), c.expected);
        EXPECT_EQ(query.getColumn(1).getInt64(), c.expected);
        EXPECT_EQ(SqlValue(QString::fromUtf8(c.text)).toInteger(), c.expected);
        EXPECT_EQ(SqlValue(QByteArray(c.text)).toInteger(), c.expected);
    }
}
