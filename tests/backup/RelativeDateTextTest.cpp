// The relative times of the backup tab: the unit chosen, "just now" both
// ways, the language, and the local section's schedule line.
#include "backup/RelativeDateText.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

const QDateTime kRelativeNow = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

TEST(RelativeDateText, PicksTheLargestWholeUnitInEitherDirection)
{
    struct Case {
        qint64 offset;  // seconds from now to the date
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {-59, "en_US", "just now"},
        {59, "en_US", "just now"},
        {-60, "en_US", "1 minute ago"},
        {-2 * 3600 - 59 * 60, "en_US", "2 hours ago"},
        {-3 * 86'400, "en_US", "3 days ago"},
        {4 * 86'400, "en_US", "in 4 days"},
        // Ahead, the nearest count: a moment after a weekly copy, its due
        // date is a week away less a few seconds.
        {4 * 86'400 - 30, "en_US", "in 4 days"},
        {7 * 86'400 - 30, "en_US", "in 7 days"},
        {8 * 86'400, "en_US", "in 1 week"},
        {-45 * 86'400, "en_US", "1 month ago"},
        {-400 * 86'400, "en_US", "1 year ago"},
        {-3 * 86'400, "de_DE", "vor 3 Tagen"},
        {-86'400, "en_US", "1 day ago"},  // never "yesterday"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.locale);
        EXPECT_EQ(
            relativeDateText(kRelativeNow.addSecs(c.offset), kRelativeNow, QLocale(QString::fromLatin1(c.locale))),
            QString::fromUtf8(c.expected));
    }
}

TEST(RelativeDateText, LastBackupAndScheduleLines)
{
    struct Case {
        std::optional<qint64> offset;  // of the last backup
        const char* last;
        const char* schedule;
    };
    const Case cases[] = {
        {std::nullopt, "never", "Automatic — a new copy every week"},
        {-30, "just now", "Next copy in 7 days"},
        {-3 * 86'400, "3 days ago", "Next copy in 4 days"},
        {-3 * 86'400 - 90, "3 days ago", "Next copy in 4 days"},
        {-7 * 86'400, "1 week ago", "Next copy on next launch"},
        {-9 * 86'400, "1 week ago", "Next copy on next launch"},
        // The clock moved back: the last copy reads as just made, the next is 8 days away.
        {86'400, "just now", "Next copy in 1 week"},
    };
    const QLocale english(QStringLiteral("en_US"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        std::optional<QDateTime> last;
        if (c.offset)
            last = kRelativeNow.addSecs(*c.offset);
        EXPECT_EQ(lastBackupText(last, kRelativeNow, english), QString::fromUtf8(c.last));
        EXPECT_EQ(backupScheduleText(last, kRelativeNow, english), QString::fromUtf8(c.schedule));
    }
}

}  // namespace
}  // namespace tavlo
