#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace tavlo {

// "3 days ago", "in 4 days" in `locale`, never "yesterday": the largest of
// years (365 days), months (30 days), weeks, days, hours and minutes that
// the distance reaches, counted whole. A distance under a minute, either
// way, is "just now" in the interface language.
QString relativeDateText(const QDateTime& date, const QDateTime& now, const QLocale& locale);

// The local backup section's two lines. The last backup: "never", or its
// relative time, where a date ahead of `now` (the clock moved back) also
// reads "just now". The schedule: the next copy is due a week after the
// last one; "Next copy in …" while that is ahead, otherwise "on next launch".
QString lastBackupText(const std::optional<QDateTime>& last, const QDateTime& now, const QLocale& locale);
QString backupScheduleText(const std::optional<QDateTime>& last, const QDateTime& now, const QLocale& locale);

}  // namespace tavlo
