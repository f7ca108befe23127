/*
 * Builds the SQL conditions that keep rows with out-of-range figures out of a statistics read.
 * `within` joins one term per column, `term` picks the column's upper limit, and `between` writes
 * the text.
 */
#include "db/SessionRowLimits.h"

#include "model/SessionLimits.h"

namespace tavlo::SessionRowLimits {

namespace {

// As SUM and AVG take the value: a stored text reads as its number.
QString between(const char* column, double low, double high)
{
    // Both ends are inclusive, and a NULL column fails the test, which drops the row. Seventeen
    // significant digits carry a double through text unchanged.
    return QStringLiteral(" AND CAST(%1 AS REAL) BETWEEN %2 AND %3")
        .arg(QLatin1String(column), QString::number(low, 'g', 17), QString::number(high, 'g', 17));
}

QString term(Column column)
{
    using namespace SessionLimits;
    switch (column) {
    case Column::wpm:
        return between("wpm", 0, static_cast<double>(kWpm));
    case Column::accuracy:
        return between("accuracy", 0, kPercent);
    case Column::consistency:
        return between("consistency", 0, kPercent);
    case Column::duration:
        return between("duration", 0, kSessionSeconds);
    case Column::targetDuration:
        return between("targetDuration", 0, kSessionSeconds);
    case Column::correctChars:
        return between("correctChars", 0, static_cast<double>(kCount));
    case Column::incorrectChars:
        return between("incorrectChars", 0, static_cast<double>(kCount));
    }
    // Reached only by a value outside the enum, which then adds no condition.
    return {};
}

}  // namespace

QString within(std::initializer_list<Column> columns)
{
    QString sql;
    for (const Column column : columns)
        sql += term(column);
    return sql;
}

const QString& headline()
{
    // Built on first use and kept, so callers may hold the reference.
    static const QString sql = within({Column::wpm, Column::accuracy, Column::consistency, Column::duration});
    return sql;
}

}  // namespace tavlo::SessionRowLimits
