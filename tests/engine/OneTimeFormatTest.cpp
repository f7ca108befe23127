// One session's time of day as every view that shows it writes it: the
// results' header over a stored session opened from the history, the
// history row and what it says to assistive technologies, and the progress
// chart's label and card. All of them follow the desktop's locale (LC_TIME):
// ctest runs the first case on a 12-hour desktop (en_US) and the second on a
// 24-hour one (de_DE), the interface in English both times.
#include "CoordinatorFixture.h"

#include "model/SessionSummary.h"
#include "platform/Calendar.h"
#include "stats/SessionRowText.h"
#include "stats/models/ProfileChartData.h"
#include "stats/views/ProfileChartGeometry.h"
#include "stats/views/ProfileChartHoverRules.h"
#include "stats/views/SessionRowPainter.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

class OneTimeFormat : public test::CoordinatorFixture {
protected:
    // A session at 21:18 local time, as each view writes it.
    QStringList timesShown()
    {
        const QDateTime at(QDate(2025, 3, 7), QTime(21, 18), Qt::LocalTime);
        make();
        app().setShowResults(true);
        SessionResult result = SessionResult::sample();
        result.date = at.toUTC();
        coordinator->setHistoricalResult(result);

        SessionSummary row;
        row.id = result.id;
        row.date = result.date;
        row.wpm = 52;
        row.accuracy = 96.5;
        row.language = QStringLiteral("en");
        row.layoutId = QStringLiteral("qwerty_en");
        row.wordSetId = QStringLiteral("en_200");

        const Calendar calendar = Calendar::current();
        ProfileChartGeometry::DateLabel label;
        label.date = result.date;
        label.timeOfDay = true;
        return {
            coordinator->timerText(),
            SessionRowPainter::cellText(SessionColumn::date, row, SpeedUnit::wpm),
            SessionRowText::rowAccessibilityLabel(row, SpeedUnit::wpm),
            profilechart::tooltipHeader(result.date, ProfileChartMode::raw, calendar, QLocale::system()),
            ProfileChartGeometry::dateLabelText(label, calendar, QLocale::system()),
        };
    }
};

TEST_F(OneTimeFormat, OnATwelveHourDesktop)
{
    ASSERT_EQ(qgetenv("LC_TIME"), "en_US.UTF-8") << "ctest runs this case with LC_TIME=en_US.UTF-8";
    const QString expected = QLocale(QStringLiteral("en_US")).toString(QTime(21, 18), QLocale::ShortFormat);
    ASSERT_TRUE(expected.startsWith(QStringLiteral("9:18"))) << expected.toStdString();
    for (const QString& text : timesShown()) {
        EXPECT_TRUE(text.contains(expected)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("21:18"))) << text.toStdString();
    }
}

TEST_F(OneTimeFormat, OnATwentyFourHourDesktop)
{
    ASSERT_EQ(qgetenv("LC_TIME"), "de_DE.UTF-8") << "ctest runs this case with LC_TIME=de_DE.UTF-8";
    for (const QString& text : timesShown()) {
        EXPECT_TRUE(text.contains(QStringLiteral("21:18"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("9:18"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("PM"))) << text.toStdString();
    }
}

}  // namespace
