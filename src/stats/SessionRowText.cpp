/*
 * Turns one finished session into the strings and the typo colour of a history row, for the eye
 * and for a screen reader. Speed and accuracy each have one function that yields the bare figure,
 * shownSpeed and accuracyNumber, and both the cell text and the spoken sentence are built from it.
 * A lesson label is resolved on its own, to letters or to a text, and tooltip text passes through
 * richTextOf.
 */
#include "stats/SessionRowText.h"

#include "model/Curriculum.h"
#include "model/PercentFormat.h"
#include "model/SessionSummary.h"
#include "platform/LocalizedFormat.h"
#include "platform/TimeOfDay.h"
#include "settings/ThemeColors.h"
#include "stats/SessionFormatters.h"

namespace tavlo::SessionRowText {

qint64 shownSpeed(qint64 wpm, SpeedUnit unit)
{
    // Five characters count as one word, so 60 wpm shows as 300 cpm.
    return unit == SpeedUnit::cpm ? wpm * 5 : wpm;
}

QString speed(qint64 wpm, SpeedUnit unit)
{
    return QString::asprintf("%lld", static_cast<long long>(shownSpeed(wpm, unit)));
}

QString accuracyNumber(const SessionSummary& session)
{
    // A session without typos reads 100 whatever accuracy it carries. The second test drops the
    // decimal from a full score, which would otherwise read "100.0".
    if (session.incorrectChars == 0 || session.accuracy >= 100)
        return QStringLiteral("100");
    return PercentFormat::digits(session.accuracy, 1);
}

QString accuracy(const SessionSummary& session)
{
    return accuracyNumber(session) + QLatin1Char('%');
}

QColor typoColor(qint64 incorrectChars, const ThemeColors& colors)
{
    if (incorrectChars <= 0)
        return colors.successGreen;
    QColor color = colors.textError;
    // Scales the alpha the theme colour already has instead of replacing it: 1.0 becomes 0.8, and
    // 0.5 becomes 0.4.
    color.setAlphaF(color.alphaF() * 0.8f);
    return color;
}

QString consistency(double consistency)
{
    return PercentFormat::digits(consistency, 0) + QLatin1Char('%');
}

LessonLabel resolveLessonLabel(std::optional<qint64> groupIndex, const QString& language, const QString& fallbackText)
{
    if (!groupIndex)
        return {{}, fallbackText};
    // groupLetters answers nothing for an index the language lacks (negative
    // ones included), which then falls through to the text form.
    if (*groupIndex <= 10) {
        const QStringList letters = Curriculum::groupLetters(*groupIndex, language);
        if (!letters.isEmpty())
            return {letters, {}};
    }
    // Reached by indexes above 10 and by lower ones whose letter list came back empty.
    if (const auto phase = Curriculum::compactPhaseName(*groupIndex))
        return {{}, *phase};
    return {{}, fallbackText};
}

QString richTextOf(const QString& plain)
{
    // Escaping must come before the line breaks are put in. The other way round, the <br> tags
    // would be escaped too and show as text.
    QString escaped = plain.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // <qt> makes the tooltip rich text whatever the letters look like.
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

QString drillTooltip(const QStringList& letters)
{
    // The letters are joined first and escaped with the whole sentence, so a chip such as "<"
    // appears as itself.
    return richTextOf(localizedFormat(QStringLiteral("common.sessionTable.smartDrillInjected"),
                                      QStringLiteral("Smart Drill injected: %@"),
                                      {letters.join(QStringLiteral(", "))}));
}

QString rowAccessibilityLabel(const SessionSummary& session, SpeedUnit unit)
{
    // Qt has no "medium" date style: the abbreviated month with the year is
    // the nearest, followed by the time of day as the desktop writes it.
    const QString date = sessionDateFormatter().string(session.date) + QLatin1Char(' ') + TimeOfDay::text(session.date);
    const QString speedText = localizedFormat(QStringLiteral("profile.a11y.row.speed"), QStringLiteral("%lld %@"),
                                              {shownSpeed(session.wpm, unit), SpeedUnits::label(unit).toLower()});
    const QString accuracyText = localizedFormat(QStringLiteral("profile.a11y.row.accuracy"),
                                                 QStringLiteral("%@ percent accuracy"), {accuracyNumber(session)});
    // The singular is for exactly 1; a session without typos reads "0 typos".
    const QString typos = session.incorrectChars == 1
                              ? localized(QStringLiteral("profile.a11y.row.typoSingular"), QStringLiteral("1 typo"))
                              : localizedFormat(QStringLiteral("profile.a11y.row.typoPlural"),
                                                QStringLiteral("%lld typos"), {session.incorrectChars});
    return localizedFormat(QStringLiteral("profile.a11y.row.combined"), QStringLiteral("%@, %@, %@, %@."),
                           {date, speedText, accuracyText, typos});
}

}  // namespace tavlo::SessionRowText
