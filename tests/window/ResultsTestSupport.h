#pragma once

#include "kit/ResultsChartMath.h"
#include "model/SessionResult.h"
#include "platform/Files.h"
#include "support/SourcePaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace tavlo::test {

// A session result of tests/window/data (make_results_fixtures.py), named
// by its folder: the kit's chart tests read it too.
inline SessionResult loadResultFixture(const QString& name)
{
    const auto read = Files::readCapped(test::sourcePath(QStringLiteral("tests/window/data/") + name), 1 << 24);
    const auto result = read ? SessionResult::fromJson(*read, json::DateForm::iso8601) : std::nullopt;
    EXPECT_TRUE(result.has_value()) << name.toStdString();
    return result.value_or(SessionResult{});
}

// A series of the given speeds (raw the same, no typos unless given).
inline chart::ChartSeries speeds(QList<double> wpm, QList<qint64> errors = {})
{
    chart::ChartSeries series;
    series.wpm = wpm;
    series.raw = wpm;
    series.errors = errors.isEmpty() ? QList<qint64>(wpm.size(), 0) : errors;
    series.errorsByCharacter = QList<CharacterCounts>(wpm.size());
    return series;
}

}  // namespace tavlo::test
