/*
 * Turns a date's distance from now into a short phrase, and builds the backup section's two lines
 * on top of it. relativeDateText picks a unit from a table, counts it and lets ICU word the
 * result, falling back to a plain date and time when ICU fails. The caller passes now, so one
 * value can serve both lines and keep them consistent.
 */
#include "backup/RelativeDateText.h"

#include "backup/BackupService.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "platform/TimeOfDay.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace tavlo {
namespace {

constexpr qint64 kRelativeJustNowLimit = 60;

QString justNowText()
{
    return localized(QStringLiteral("settings.backup.relativeDate.justNow"), QStringLiteral("just now"));
}

struct RelativeUnit {
    qint64 seconds;
    URelativeDateTimeUnit unit;
};

// Must run from largest to smallest, since the first unit that fits is taken: 10 days (864,000
// seconds) stop at the week, not the day. The minute matches whatever is left, as shorter
// distances have already returned.
constexpr std::array<RelativeUnit, 6> kRelativeUnits{{
    {365 * 86'400, UDAT_REL_UNIT_YEAR},
    {30 * 86'400, UDAT_REL_UNIT_MONTH},
    {7 * 86'400, UDAT_REL_UNIT_WEEK},
    {86'400, UDAT_REL_UNIT_DAY},
    {3'600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
}};

icu::Locale icuLocaleOf(const QLocale& locale)
{
    // The C locale has no ICU data of its own; English is what it means here.
    if (locale.language() == QLocale::C)
        return icu::Locale::getEnglish();
    return icu::Locale(locale.name().toUtf8().constData());
}

}  // namespace

QString relativeDateText(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    const qint64 offset = now.secsTo(date);  // negative: in the past
    const qint64 distance = offset < 0 ? -offset : offset;
    if (distance < kRelativeJustNowLimit)
        return justNowText();

    RelativeUnit chosen = kRelativeUnits.back();
    for (const RelativeUnit& unit : kRelativeUnits) {
        if (distance >= unit.seconds) {
            chosen = unit;
            break;
        }
    }
    // Behind, whole units passed; ahead, the nearest count: a weekly copy
    // made a moment ago is due "in 7 days", not in the 6 whole days left.
    const qint64 units = offset < 0 ? distance / chosen.seconds : (distance + chosen.seconds / 2) / chosen.seconds;
    // For 5,400 seconds the unit is the hour: behind, 5,400 / 3,600 gives 1; ahead, (5,400 +
    // 1,800) / 3,600 gives 2.
    const double count = static_cast<double>(units);

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icuLocaleOf(locale), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // The sign selects the past or future wording, and formatNumeric keeps the number where format
    // could answer "yesterday".
    if (U_SUCCESS(status))
        formatter.formatNumeric(offset < 0 ? -count : count, chosen.unit, text, status);
    if (U_FAILURE(status) || text.isEmpty())
        return QLocale(locale).toString(date.toLocalTime().date(), QLocale::ShortFormat) + QLatin1Char(' ')
               + TimeOfDay::text(date);
    // Both types hold UTF-16 code units, and this constructor copies them, so the result outlives
    // text.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString lastBackupText(const std::optional<QDateTime>& last, const QDateTime& now, const QLocale& locale)
{
    if (!last)
        return localized(QStringLiteral("settings.backup.local.lastBackup.never"), QStringLiteral("never"));
    // A last backup an hour ahead of now gives -3,600 here, which also falls under the limit.
    if (last->secsTo(now) < kRelativeJustNowLimit)
        return justNowText();
    return relativeDateText(*last, now, locale);
}

QString backupScheduleText(const std::optional<QDateTime>& last, const QDateTime& now, const QLocale& locale)
{
    if (!last)
        return localized(QStringLiteral("settings.backup.local.schedule.automatic"),
                         QStringLiteral("Automatic — a new copy every week"));
    const QDateTime next = last->addSecs(static_cast<qint64>(BackupService::kBackupInterval));
    // A copy made 3 days ago is due in 4, giving "Next copy in 4 days" in English; one due exactly
    // now already belongs to the next launch.
    if (next > now)
        return localizedFormat(QStringLiteral("settings.backup.local.schedule.nextCopyRelative"),
                               QStringLiteral("Next copy %@"), {relativeDateText(next, now, locale)});
    return localized(QStringLiteral("settings.backup.local.schedule.nextLaunch"),
                     QStringLiteral("Next copy on next launch"));
}

}  // namespace tavlo
