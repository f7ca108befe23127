/*
 * Turns the figures of the trends section into five cards made of styled text runs, without
 * drawing anything. One builder per card picks the value and the footer from the same read-only
 * inputs; small helpers fix the colour, opacity and gaps of a run, and the badge functions turn a
 * change into an arrow with a number, or into nothing. Where the score, the trend or the stability
 * label is missing, the card keeps its footer label and shows a dim dash as its value. Nothing is
 * kept between calls, so the builders do not depend on one another's order.
 */
#include "stats/TrendCardsPresenter.h"

#include "platform/LocalizedFormat.h"
#include "platform/Numeric.h"
#include "stats/models/TrendsCalculator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo::TrendCardsPresenter {
namespace {

constexpr double kFooterTracking = 0.5;
constexpr double kPlaceholderOpacity = 0.4;
constexpr double kIndicatorUnitGap = 1;
constexpr double kValueGap = 1;
constexpr double kLetterGap = 2;
// Changes of the skill score at or beyond these read as growing or dip.
constexpr qint64 kGrowingChange = 5;
constexpr qint64 kDipChange = -5;

enum class TrendCategory { growing, steady, dip };
enum class StabilityCategory { stable, mixed, shaky };

QString integerText(qint64 value)
{
    return formatLocalizedText(QStringLiteral("%lld"), {value});
}

TrendRun textRun(QString text, TrendColorRole role = TrendColorRole::dashboardPrimary, double opacity = 1,
                 double leading = 0)
{
    // The braces fill TrendRun by position: kind, text, role, opacity, leading padding, tracking.
    // The last three are doubles, so reordering them in the struct would compile and silently swap
    // their meaning in this and the next helpers.
    return {TrendRun::Kind::text, std::move(text), role, opacity, leading, 0};
}

TrendRun numberRun(qint64 value, double leading = 0)
{
    return {TrendRun::Kind::number, integerText(value), TrendColorRole::dashboardPrimary, 1, leading, 0};
}

TrendRun unitRun(QString text, double gap)
{
    return {TrendRun::Kind::unit, std::move(text), TrendColorRole::dashboardPrimary, 1, gap, 0};
}

// Letter spacing enters through this helper alone; the other run helpers pass 0. The leading
// padding stays 0, so a gap between two footer runs has to be part of their text.
TrendRun footerRun(QString text, double opacity = 1, double tracking = kFooterTracking)
{
    return {TrendRun::Kind::text, std::move(text), TrendColorRole::dashboardPrimary, opacity, 0, tracking};
}

QString hoursUnit()
{
    return localized(QStringLiteral("profile.trends.unit.hoursShort"), QStringLiteral("h"));
}

QString minutesUnit()
{
    return localized(QStringLiteral("profile.trends.unit.minutesShort"), QStringLiteral("m"));
}

TrendRuns placeholder()
{
    return {textRun(QStringLiteral("—"), TrendColorRole::dashboardPrimary, kPlaceholderOpacity)};
}

// Hours and the rest of minutes, or minutes alone under an hour.
TrendRuns hoursAndMinutes(qint64 totalMinutes, double unitGap)
{
    // 59 minutes read as "59 m"; 60 give 1 hour and a rest of 0, so the second pair is left out;
    // 125 give "2 h" and "5 m". Both callers pass a total that is not negative.
    if (totalMinutes < 60)
        return {numberRun(totalMinutes), unitRun(minutesUnit(), unitGap)};
    const qint64 hours = totalMinutes / 60;
    const qint64 rest = totalMinutes - 60 * hours;
    TrendRuns runs{numberRun(hours), unitRun(hoursUnit(), unitGap)};
    if (rest > 0)
        runs << numberRun(rest, kRestPadding) << unitRun(minutesUnit(), unitGap);
    return runs;
}

// Halves away from zero; NaN reads 0.
qint64 roundedMinutes(double seconds)
{
    // 29 seconds give 0 minutes, 30 give 1 and -30 give -1, so half a minute is the smallest
    // change that does not vanish.
    const double minutes = std::round(seconds / 60);
    return saturatedInt64(minutes);
}

qint64 absolute(qint64 value)
{
    // The smallest qint64 has no positive counterpart and std::abs would overflow on it, so the
    // largest value stands in.
    return value == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : std::abs(value);
}

TrendCategory categoryOf(qint64 change)
{
    // Both bounds belong to the outer categories: 5 is growing and -5 a dip, while -4 to 4, with 0
    // among them, are steady.
    if (change >= kGrowingChange)
        return TrendCategory::growing;
    if (change <= kDipChange)
        return TrendCategory::dip;
    return TrendCategory::steady;
}

TrendRun progressRun(QString text, TrendCategory category)
{
    switch (category) {
    case TrendCategory::growing:
        return textRun(std::move(text), TrendColorRole::successGreen);
    case TrendCategory::dip:
        return textRun(std::move(text), TrendColorRole::textError, 0.8);
    case TrendCategory::steady:
        break;
    }
    return textRun(std::move(text), TrendColorRole::dashboardPrimary, 0.8);
}

// The letter's colour follows the rank of the score it stands for, not its
// (localized) text.
TrendRun rankRun(const QString& letter, qint64 score)
{
    // Tested from the top down, so a single lower bound per step is enough: 85 fails the first
    // test and passes the second. Whatever is below 60, negative scores included, reaches the last
    // line.
    if (score >= 90)
        return textRun(letter, TrendColorRole::learnAccent);
    if (score >= 80)
        return textRun(letter, TrendColorRole::accentActive);
    if (score >= 70)
        return textRun(letter, TrendColorRole::dashboardPrimary);
    if (score >= 60)
        return textRun(letter, TrendColorRole::dashboardPrimary, 0.6);
    return textRun(letter, TrendColorRole::textError, 0.7);
}

// Matched against the labels the calculator looks up in the same language.
StabilityCategory stabilityOf(const QString& label)
{
    // The comparison is on the exact text, so these keys and fallbacks have to stay in step with
    // the calculator's: a label that differs from both is drawn as mixed.
    if (label == localized(QStringLiteral("stats.consistency.stable"), QStringLiteral("Stable")))
        return StabilityCategory::stable;
    if (label == localized(QStringLiteral("stats.consistency.shaky"), QStringLiteral("Shaky")))
        return StabilityCategory::shaky;
    return StabilityCategory::mixed;
}

TrendRun stabilityRun(const QString& label)
{
    switch (stabilityOf(label)) {
    case StabilityCategory::stable:
        return textRun(label, TrendColorRole::successGreen);
    case StabilityCategory::shaky:
        return textRun(label, TrendColorRole::textError, 0.8);
    case StabilityCategory::mixed:
        break;
    }
    return textRun(label, TrendColorRole::dashboardPrimary);
}

TrendIndicator indicator(bool up, TrendRuns runs)
{
    // Arrow and colour both derive from `up`, so they cannot contradict each other.
    return {up, std::move(runs), up ? TrendColorRole::successGreen : TrendColorRole::textError};
}

TrendCard skillScoreCard(const TrendCardInputs& in)
{
    TrendCard card;
    card.kind = TrendCardKind::skillScore;
    // With fewer than three sessions the calculator is not asked at all; with three or more it may
    // still give no score.
    const std::optional<qint64> score =
        in.sessions.size() >= 3 ? TrendsCalculator::skillScore(in.sessions) : std::nullopt;
    // Letter and number appear together or not at all: a score without a rank letter also ends in
    // the dash. The badge below depends on neither and can stand beside a dash.
    if (score && in.rankLetter)
        card.value = {rankRun(*in.rankLetter, *score), numberRun(*score, kLetterGap)};
    else
        card.value = placeholder();
    card.footer.label = {
        footerRun(localized(QStringLiteral("profile.trends.skillScore.footer"), QStringLiteral("SKILL SCORE")))};
    card.footer.indicator = scoreDeltaBadge(in.scoreDelta);
    return card;
}

TrendCard progressCard(const TrendCardInputs& in)
{
    TrendCard card;
    card.kind = TrendCardKind::progress;
    card.footer.label = {
        footerRun(localized(QStringLiteral("profile.trends.progress.footer"), QStringLiteral("PROGRESS")))};
    // A score change in the inputs wins over the trend of the sessions. A change of 0 counts as
    // present: it reads as steady, and the badge stays away because scoreDeltaBadge drops 0.
    if (in.scoreDelta) {
        const TrendCategory category = categoryOf(*in.scoreDelta);
        QString text;
        switch (category) {
        case TrendCategory::growing:
            text = localized(QStringLiteral("profile.trends.value.growing"), QStringLiteral("Growing"));
            break;
        case TrendCategory::steady:
            text = localized(QStringLiteral("profile.trends.value.steady"), QStringLiteral("Steady"));
            break;
        case TrendCategory::dip:
            text = localized(QStringLiteral("profile.trends.value.dip"), QStringLiteral("Dip"));
            break;
        }
        card.value = {progressRun(text, category)};
        card.footer.indicator = scoreDeltaBadge(in.scoreDelta);
        return card;
    }
    // The wording is taken from the calculator as it stands; colour and badge are worked out here
    // from its value. Without a trend either, the card has a dash and no badge.
    if (const std::optional<TrendsCalculator::Label> trend = TrendsCalculator::trendLabel(in.sessions)) {
        card.value = {progressRun(trend->text, categoryOf(trend->value))};
        card.footer.indicator = scoreDeltaBadge(trend->value);
        return card;
    }
    card.value = placeholder();
    return card;
}

TrendCard stabilityCard(const TrendCardInputs& in)
{
    TrendCard card;
    card.kind = TrendCardKind::stability;
    const std::optional<TrendsCalculator::Label> label = TrendsCalculator::consistencyLabel(in.sessions);
    if (!label) {
        card.value = placeholder();
        // Without a label there is no range to show, so the footer takes the bare name instead of
        // the prefix with its colon.
        card.footer.label = {
            footerRun(localized(QStringLiteral("profile.trends.stability.footer"), QStringLiteral("STABILITY")), 0.9)};
        return card;
    }
    card.value = {stabilityRun(label->text)};
    // The extremes start at the opposite ends of the number range so that the first session
    // replaces both: speeds of 42, 55 and 48 give 42 and 55. Without sessions they stay 0 rather
    // than show those ends.
    qint64 lowest = 0;
    qint64 highest = 0;
    if (!in.sessions.isEmpty()) {
        lowest = std::numeric_limits<qint64>::max();
        highest = std::numeric_limits<qint64>::min();
        for (const SessionSummary& s : in.sessions) {
            lowest = std::min(lowest, s.wpm);
            highest = std::max(highest, s.wpm);
        }
    }
    // The range is a run of its own so that it can be dimmer than the prefix and go without its
    // letter spacing.
    card.footer.label = {
        footerRun(localized(QStringLiteral("profile.trends.stability.footerPrefix"), QStringLiteral("STABILITY: ")),
                  0.9),
        footerRun(localizedFormat(QStringLiteral("profile.trends.stability.range"), QStringLiteral("%lld–%lld WPM"),
                                  {lowest, highest}),
                  0.7, 0)};
    return card;
}

TrendCard timeLoggedCard(const TrendCardInputs& in)
{
    TrendCard card;
    card.kind = TrendCardKind::timeLogged;
    card.shrinks = true;
    // A plain cast of a double beyond the range of qint64 would be undefined, hence the saturating
    // conversion.
    card.value = durationLabel(saturatedInt64(in.totalTime), kValueGap);
    card.footer.label = {
        footerRun(localized(QStringLiteral("profile.trends.timeLogged.footer"), QStringLiteral("TIME LOGGED")))};
    // Without earlier sessions there is nothing to compare with, and the whole total would show up
    // as growth.
    if (!in.prevSessions.isEmpty())
        card.footer.indicator = timeDeltaBadge(in.totalTime - in.prevTotalTime);
    return card;
}

TrendCard dailyAverageCard(const TrendCardInputs& in)
{
    TrendCard card;
    card.kind = TrendCardKind::dailyAverage;
    card.shrinks = true;
    card.value = dailyAverageLabel(in.avgTimePerDay, kValueGap, kValueGap);
    card.footer.label = {
        footerRun(localized(QStringLiteral("profile.trends.dailyAverage.footer"), QStringLiteral("DAILY AVERAGE")))};
    card.footer.indicator = dailyDeltaBadge(in.avgTimePerDayDelta);
    return card;
}

}  // namespace

QList<TrendCard> present(const TrendCardInputs& inputs)
{
    return {skillScoreCard(inputs), progressCard(inputs), stabilityCard(inputs), timeLoggedCard(inputs),
            dailyAverageCard(inputs)};
}

TrendRuns durationLabel(qint64 seconds, double unitGap)
{
    // Negative input reads as 0, and odd seconds are cut off, not rounded: 3659 seconds are 60
    // minutes and read as "1 h".
    return hoursAndMinutes(std::max<qint64>(seconds, 0) / 60, unitGap);
}

TrendRuns dailyAverageLabel(double seconds, double unitGap, double tailGap)
{
    // The test is on fractional minutes: 59.9 seconds still read as "<1", while 0, a negative
    // number and NaN fail both comparisons and read as "0".
    const double minutes = seconds / 60;
    TrendRuns runs;
    if (minutes >= 1)
        runs = hoursAndMinutes(saturatedInt64(minutes), unitGap);
    else
        runs = {textRun(seconds > 0 ? QStringLiteral("<1") : QStringLiteral("0")), unitRun(minutesUnit(), unitGap)};
    runs << textRun(QStringLiteral("/"), TrendColorRole::dashboardPrimary, 1, tailGap)
         << unitRun(localized(QStringLiteral("profile.trends.unit.day"), QStringLiteral("day")), tailGap);
    return runs;
}

std::optional<TrendIndicator> scoreDeltaBadge(std::optional<qint64> change)
{
    // An unchanged score has no direction, so it gets no badge instead of a misleading arrow.
    if (!change || *change == 0)
        return std::nullopt;
    return indicator(*change > 0, {numberRun(absolute(*change))});
}

std::optional<TrendIndicator> timeDeltaBadge(std::optional<double> change)
{
    if (!change)
        return std::nullopt;
    const qint64 minutes = roundedMinutes(*change);
    if (minutes == 0)
        return std::nullopt;
    // The arrow carries the sign, so the duration is taken from the absolute value; durationLabel
    // would turn a negative number into 0.
    return indicator(minutes > 0, durationLabel(saturatedInt64(std::fabs(*change)), kIndicatorUnitGap));
}

std::optional<TrendIndicator> dailyDeltaBadge(std::optional<double> change)
{
    // Written as a negated comparison so that NaN, for which >= is false, also gives no badge.
    if (!change || !(std::fabs(*change) >= 1))
        return std::nullopt;
    // 20 seconds round to 0 and read as "<1", 40 read as "1", and -90 round to -2 and read as "2"
    // with the arrow down. The direction below comes from the seconds, since the rounded minutes
    // can be 0.
    const qint64 minutes = absolute(roundedMinutes(*change));
    TrendRuns runs{minutes == 0 ? textRun(QStringLiteral("<1")) : numberRun(minutes),
                   unitRun(minutesUnit(), kIndicatorUnitGap)};
    return indicator(*change > 0, std::move(runs));
}

}  // namespace tavlo::TrendCardsPresenter
