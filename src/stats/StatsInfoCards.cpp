// The information cards of the statistics screen.
#include "model/CardInfoContent.h"

#include "platform/Localized.h"
#include "settings/ThemeManager.h"
#include "stats/StreaksSectionRules.h"

namespace tavlo {
namespace {

// The theme in force at the call.
ThemeColors statsCardColors()
{
    // Asks the manager anew on each call instead of keeping a palette, so a card built after a
    // theme switch gets the new colours.
    return ThemeManager::shared().effectiveThemeId().colors();
}

// The one place where the cards of this screen are put together. A card that needs no colour
// legend leaves out the last argument and gets an empty variant list.
CardInfoContent statsCard(QString title, QString description, QList<CardInfoContent::Variant> variants = {})
{
    // The fields are set by name, so other members of CardInfoContent keep their defaults and the
    // order of its members does not matter here.
    CardInfoContent card;
    // The parameters are this function's own copies, so they can be moved from; they must not be
    // read after this point.
    card.title = std::move(title);
    card.description = std::move(description);
    card.variants = std::move(variants);
    return card;
}

}  // namespace

// Explains the S to D ranks with one coloured variant each. The limits 90, 80, 70 and 60 are
// written into the labels and not computed, so a change to the scoring bands has to be repeated in
// these texts. A score of 89 belongs to A and 90 to S.
CardInfoContent CardInfoContent::skillScoreInfo()
{
    // Read once for the whole card, so the swatches that come from the theme all belong to the
    // same one.
    const ThemeColors palette = statsCardColors();
    // Each variant is filled by position: label, colour, description and an optional fourth value,
    // left empty here. The list runs from the best rank to the worst.
    return statsCard(
        localized(QStringLiteral("profile.info.skillScore.title"), QStringLiteral("Skill Score")),
        localized(QStringLiteral("profile.info.skillScore.description"),
                  QStringLiteral("A single rating of your speed and accuracy, from 0 to 100. Accuracy counts a "
                                 "little more, so fast but sloppy typing scores lower.\n\nTo reach S rank, aim for "
                                 "50+ WPM with 95%+ accuracy. Slow typing limits your score even with no typos.")),
        {
            {localized(QStringLiteral("profile.info.skillScore.variant.s.label"), QStringLiteral("S (90–100)")),
             palette.learnAccent,
             localized(QStringLiteral("profile.info.skillScore.variant.s.description"), QStringLiteral("excellent")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.skillScore.variant.a.label"), QStringLiteral("A (80–89)")),
             palette.accentActive,
             localized(QStringLiteral("profile.info.skillScore.variant.a.description"), QStringLiteral("great")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.skillScore.variant.b.label"), QStringLiteral("B (70–79)")),
             palette.dashboardPrimary,
             localized(QStringLiteral("profile.info.skillScore.variant.b.description"), QStringLiteral("good")),
             std::nullopt},
            // A fixed white: the card's own C follows the theme.
            {localized(QStringLiteral("profile.info.skillScore.variant.c.label"), QStringLiteral("C (60–69)")),
             QColor::fromRgbF(1, 1, 1, 0.6f),
             localized(QStringLiteral("profile.info.skillScore.variant.c.description"), QStringLiteral("average")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.skillScore.variant.d.label"), QStringLiteral("D (below 60)")),
             palette.textError,
             localized(QStringLiteral("profile.info.skillScore.variant.d.description"), QStringLiteral("needs work")),
             std::nullopt},
        });
}

// Explains the three directions of the progress figure. A change of exactly 5 points belongs to
// the outer bands: +5 is growing, +4 or -4 is steady and -5 is a dip. As with the ranks, the
// numbers exist here only as text.
CardInfoContent CardInfoContent::progressInfo()
{
    const ThemeColors palette = statsCardColors();
    // Rise, no real change and fall take the success, primary and error colours, in that order.
    return statsCard(
        localized(QStringLiteral("profile.info.progress.title"), QStringLiteral("Progress")),
        localized(QStringLiteral("profile.info.progress.description"),
                  QStringLiteral("Shows whether your typing is getting better, based on your last 10 sessions.")),
        {
            {localized(QStringLiteral("profile.info.progress.variant.growing.label"), QStringLiteral("Growing")),
             palette.successGreen,
             localized(QStringLiteral("profile.info.progress.variant.growing.description"),
                       QStringLiteral("score rose by 5+ points")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.progress.variant.steady.label"), QStringLiteral("Steady")),
             palette.dashboardPrimary,
             localized(QStringLiteral("profile.info.progress.variant.steady.description"),
                       QStringLiteral("changed less than 5 points")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.progress.variant.dip.label"), QStringLiteral("Dip")),
             palette.textError,
             localized(QStringLiteral("profile.info.progress.variant.dip.description"),
                       QStringLiteral("score dropped by 5+ points")),
             std::nullopt},
        });
}

// Explains how strongly speed varies between sessions. The middle band owns both of its edges: 7%
// is stable, 8% and 15% are mixed, and 20% is shaky. The label, the description and the colour of
// a band must be changed together.
CardInfoContent CardInfoContent::stabilityInfo()
{
    const ThemeColors palette = statsCardColors();
    // The order runs from the least variation to the most, with the same three colours as the
    // progress card, so green means the good end on both.
    return statsCard(
        localized(QStringLiteral("profile.info.stability.title"), QStringLiteral("Stability")),
        localized(QStringLiteral("profile.info.stability.description"),
                  QStringLiteral("How consistent your speed is from session to session. The range shows your "
                                 "lowest and highest WPM.")),
        {
            {localized(QStringLiteral("profile.info.stability.variant.stable.label"), QStringLiteral("Stable")),
             palette.successGreen,
             localized(QStringLiteral("profile.info.stability.variant.stable.description"),
                       QStringLiteral("speed varies less than 8%")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.stability.variant.mixed.label"), QStringLiteral("Mixed")),
             palette.dashboardPrimary,
             localized(QStringLiteral("profile.info.stability.variant.mixed.description"),
                       QStringLiteral("speed varies 8–15%")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.stability.variant.shaky.label"), QStringLiteral("Shaky")),
             palette.textError,
             localized(QStringLiteral("profile.info.stability.variant.shaky.description"),
                       QStringLiteral("speed varies more than 15%")),
             std::nullopt},
        });
}

// A text-only card: there are no bands to explain, so no palette is read. The comparison it
// describes is with a period of equal length directly before, so a 7 day period is set against the
// 7 days preceding it.
CardInfoContent CardInfoContent::timeLoggedInfo()
{
    // Each text is given as a lookup key together with its English wording, so an edit to the
    // wording leaves the key as it is.
    return statsCard(localized(QStringLiteral("profile.info.timeLogged.title"), QStringLiteral("Time Logged")),
                     localized(QStringLiteral("profile.info.timeLogged.description"),
                               QStringLiteral("Your total practice time during the chosen period. The arrow shows "
                                              "how it compares with the same length of time just before.")));
}

// The wording defines the divisor: only days with practice count. With 60 minutes spread over two
// days of a week, the figure described is 30 minutes, not the 8 or 9 that dividing by seven would
// give.
CardInfoContent CardInfoContent::dailyAverageInfo()
{
    // The literal holds typographic apostrophes and dashes as they are, so the file has to keep an
    // encoding that the compiler reads correctly.
    return statsCard(localized(QStringLiteral("profile.info.dailyAverage.title"), QStringLiteral("Daily Average")),
                     localized(QStringLiteral("profile.info.dailyAverage.description"),
                               QStringLiteral("Your average practice time on the days you were active. Rest days "
                                              "don’t count — only days when you actually practiced.")));
}

// The colours come from streakBandColor instead of being named here, so they follow the rule that
// has the limits. The labels do not: if the limits 2 and 13 in streakColor move, the three labels
// and the sample lengths below have to move with them.
CardInfoContent CardInfoContent::dayStreakInfo()
{
    // The variants explain the number's colour: one per band, at a length
    // inside it.
    const ThemeColors palette = statsCardColors();
    // The samples 0, 3 and 14 are the first lengths of their bands and give dashboardPrimary,
    // accentActive and learnAccent.
    return statsCard(
        localized(QStringLiteral("profile.info.dayStreak.title"), QStringLiteral("Day Streak")),
        localized(QStringLiteral("profile.info.dayStreak.description"),
                  QStringLiteral("How many days in a row you've practiced, including today. Miss a day and it "
                                 "resets to zero.")),
        {
            {localized(QStringLiteral("profile.info.dayStreak.variant.low.label"), QStringLiteral("0–2 days")),
             streaks::streakBandColor(palette, 0),
             localized(QStringLiteral("profile.info.dayStreak.variant.low.description"),
                       QStringLiteral("just started")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.dayStreak.variant.mid.label"), QStringLiteral("3–13 days")),
             streaks::streakBandColor(palette, 3),
             localized(QStringLiteral("profile.info.dayStreak.variant.mid.description"),
                       QStringLiteral("building a habit")),
             std::nullopt},
            {localized(QStringLiteral("profile.info.dayStreak.variant.high.label"), QStringLiteral("14+ days")),
             streaks::streakBandColor(palette, 14),
             localized(QStringLiteral("profile.info.dayStreak.variant.high.description"),
                       QStringLiteral("amazing streak!")),
             std::nullopt},
        });
}

// Describes the longest run, not the current one: three days of practice, a day off and then two
// more days leave the best at 3. It has no variants, so the colour bands are explained on the day
// streak card alone.
CardInfoContent CardInfoContent::bestStreakInfo()
{
    return statsCard(localized(QStringLiteral("profile.info.bestStreak.title"), QStringLiteral("Best Streak")),
                     localized(QStringLiteral("profile.info.bestStreak.description"),
                               QStringLiteral("Your longest run of consecutive practice days. Keep at it daily to "
                                              "set a new record!")));
}

// The figure described counts days and not sessions: three sessions on one day add one, and the
// days need not be consecutive.
CardInfoContent CardInfoContent::activeDaysInfo()
{
    return statsCard(localized(QStringLiteral("profile.info.activeDays.title"), QStringLiteral("Active Days")),
                     localized(QStringLiteral("profile.info.activeDays.description"),
                               QStringLiteral("The total number of days you’ve practiced at least once. It shows "
                                              "how steadily you keep at it.")));
}

// The record described is a number of sessions, not minutes: days with 2, 7 and 4 finished
// sessions give 7.
CardInfoContent CardInfoContent::bestDayInfo()
{
    return statsCard(localized(QStringLiteral("profile.info.bestDay.title"), QStringLiteral("Best Day")),
                     localized(QStringLiteral("profile.info.bestDay.description"),
                               QStringLiteral("The most sessions you’ve finished in a single day — your daily "
                                              "practice record.")));
}

}  // namespace tavlo
