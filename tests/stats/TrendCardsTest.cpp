/*
 * Checks the five trend cards from their inputs to the screen. Sessions, a rank letter, a score
 * change and times go into the presenter, which returns cards made of styled text runs; small
 * helpers flatten those runs into strings so that whole cards can be compared in tables. The view
 * tests then load a store, let queued work finish and compare what the view shows with the
 * presenter's own output for the same figures. Theme and localized lookup are process-wide, so
 * tests that change them put them back.
 */
#include "StatsTabsTestSupport.h"

#include "kit/DashboardCard.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/StatsSection.h"
#include "model/CardInfoContent.h"
#include "platform/Localized.h"
#include "settings/ThemeManager.h"
#include "stats/TrendCardsPresenter.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/TrendsCalculator.h"
#include "stats/models/TrendsStore.h"
#include "stats/views/TrendCardParts.h"
#include "stats/views/TrendsSectionView.h"

#include <gtest/gtest.h>

using namespace tavlo;
namespace Trend = tavlo::TrendCardsPresenter;

namespace {

using TrendKind = TrendRun::Kind;

// Runs as one line: "1h|5m" style, texts joined by '|', a number in
// brackets ("[12]"), a unit after '_', a leading padding as "+N".
std::string trendLine(const TrendRuns& runs)
{
    // The marks keep the kinds of run apart: 3900 seconds reads "[1] +1_h +4[5] +1_m", while a
    // plain "<1" has no brackets because it is a text run. Role, opacity and tracking are left out
    // and need checks of their own.
    std::string line;
    for (const TrendRun& run : runs) {
        if (!line.empty())
            line += ' ';
        // Padding is written before the text and only when it is not zero, so a missing gap and a
        // gap of another size both change the string.
        if (run.leadingPadding != 0)
            line += '+' + QString::number(run.leadingPadding).toStdString();
        const std::string text = run.text.toStdString();
        switch (run.kind) {
        case TrendKind::number:
            line += '[' + text + ']';
            break;
        case TrendKind::unit:
            line += '_' + text;
            break;
        case TrendKind::text:
            line += text;
            break;
        }
    }
    return line;
}

// An indicator as "^ [5]" or "v [1] _m" with its colour role; "none".
std::string trendBadge(const std::optional<TrendIndicator>& indicator)
{
    if (!indicator)
        return "none";
    // Up must be green and down must be in the error colour. A mismatch adds " (role?)" to the
    // string, so each comparison of a badge also checks its colour without a separate assertion.
    const bool roleMatches =
        indicator->role == (indicator->up ? TrendColorRole::successGreen : TrendColorRole::textError);
    return std::string(indicator->up ? "^ " : "v ") + trendLine(indicator->runs) + (roleMatches ? "" : " (role?)");
}

// Sessions lie one hour apart on the same day, starting at 8, in the order of the given speeds;
// accuracy defaults to 100 so that the score depends on speed alone.
QList<SessionSummary> sessionsAtWpm(std::initializer_list<qint64> speeds, double accuracy = 100)
{
    QList<SessionSummary> list;
    int hour = 8;
    for (qint64 wpm : speeds)
        list << test::summaryAt(test::berlinTime(2025, 5, 20, hour++), wpm, accuracy);
    return list;
}

TrendCard cardOf(const TrendCardInputs& in, TrendCardKind kind)
{
    // The enum value serves as the index, so the presenter's card order and the enum order must
    // stay the same.
    return Trend::present(in).at(int(kind));
}

// Role and opacity of a one-run value.
std::pair<TrendColorRole, double> trendTone(const TrendRuns& runs)
{
    // An empty value gives opacity -1, which none of the expected tones uses, so it fails the
    // comparison instead of crashing in first().
    return runs.isEmpty() ? std::pair{TrendColorRole::dashboardPrimary, -1.0}
                          : std::pair{runs.first().role, runs.first().opacity};
}

}  // namespace

TEST(TrendCardsPresenter, CardsFromTheStore)
{
    using Role = TrendColorRole;
    // One row holds the inputs and the flattened form of the first three cards. The time cards
    // have tests of their own.
    struct Case {
        const char* what;
        TrendCardInputs in;
        std::string skill, skillBadge, progress, progressBadge, stability, stabilityFooter;
        std::pair<Role, double> progressTone;
    };
    TrendCardInputs two;
    // Two sessions are too few for a skill score or a stability word, but the progress card needs
    // only the score change and still says "Growing".
    two.sessions = sessionsAtWpm({40, 40});
    two.scoreDelta = 7;
    TrendCardInputs dip;
    // At 40 WPM the score is 55 + 45 × 40 / 60 = 85, the number in the expected "A +2[85]". Equal
    // speeds also make the range 40–40.
    dip.sessions = sessionsAtWpm({40, 40, 40});
    dip.rankLetter = QStringLiteral("A");
    dip.scoreDelta = -5;
    TrendCardInputs growing = dip;
    growing.scoreDelta = 5;
    TrendCardInputs slight = dip;
    // One point short of the limit: -5 is a dip and -4 is still steady, although the badge shows
    // the fall in both cases.
    slight.scoreDelta = -4;
    TrendCardInputs flat = dip;
    flat.scoreDelta = 0;
    TrendCardInputs trendOnly = dip;
    // A missing change must look the same as a change of 0: "Steady" and no badge.
    trendOnly.scoreDelta.reset();
    TrendCardInputs spread;
    // The mean speed is 45, which scores 88.75 and is shown as 89. The letter B is given on
    // purpose although 89 lies in the A band, so that text and colour can be told apart.
    spread.sessions = sessionsAtWpm({32, 45, 58});
    spread.rankLetter = QStringLiteral("B");
    const Case cases[] = {
        {"two sessions with a previous score",
         two,
         "—",
         "^ [7]",
         "Growing",
         "^ [7]",
         "—",
         "STABILITY",
         {Role::successGreen, 1}},
        {"growing",
         growing,
         "A +2[85]",
         "^ [5]",
         "Growing",
         "^ [5]",
         "Stable",
         "STABILITY:  40–40 WPM",
         {Role::successGreen, 1}},
        {"dip", dip, "A +2[85]", "v [5]", "Dip", "v [5]", "Stable", "STABILITY:  40–40 WPM", {Role::textError, 0.8}},
        {"a slight fall is steady",
         slight,
         "A +2[85]",
         "v [4]",
         "Steady",
         "v [4]",
         "Stable",
         "STABILITY:  40–40 WPM",
         {Role::dashboardPrimary, 0.8}},
        {"no change",
         flat,
         "A +2[85]",
         "none",
         "Steady",
         "none",
         "Stable",
         "STABILITY:  40–40 WPM",
         {Role::dashboardPrimary, 0.8}},
        {"a trend label of change 0",
         trendOnly,
         "A +2[85]",
         "none",
         "Steady",
         "none",
         "Stable",
         "STABILITY:  40–40 WPM",
         {Role::dashboardPrimary, 0.8}},
        // The letter is shown as given; its colour follows the score (89: A).
        {"a spread of speeds",
         spread,
         "B +2[89]",
         "none",
         "Steady",
         "none",
         "Shaky",
         "STABILITY:  32–58 WPM",
         {Role::dashboardPrimary, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<TrendCard> cards = Trend::present(c.in);
        // The cards are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(cards.size(), 5);
        EXPECT_EQ(trendLine(cards[0].value), c.skill);
        EXPECT_EQ(trendBadge(cards[0].footer.indicator), c.skillBadge);
        EXPECT_EQ(trendLine(cards[1].value), c.progress);
        EXPECT_EQ(trendBadge(cards[1].footer.indicator), c.progressBadge);
        EXPECT_EQ(trendTone(cards[1].value), c.progressTone);
        EXPECT_EQ(trendLine(cards[2].value), c.stability);
        EXPECT_FALSE(cards[2].footer.indicator.has_value());
        // The first run ends in a space and the join adds another, which is why the expected
        // footers have two spaces after the colon.
        QStringList footerTexts;
        for (const TrendRun& run : cards[2].footer.label)
            footerTexts << run.text;
        EXPECT_EQ(footerTexts.join(u' ').toStdString(), c.stabilityFooter);
        // Below three sessions the placeholder is dimmed to 0.4, and the footer is the bare label
        // without colon or range.
        if (c.in.sessions.size() < 3) {
            EXPECT_EQ(trendTone(cards[0].value), (std::pair{Role::dashboardPrimary, 0.4}));
            EXPECT_EQ(cards[2].footer.label.size(), 1);
            EXPECT_EQ(cards[2].footer.label.first().text, QStringLiteral("STABILITY"));
            EXPECT_EQ(cards[2].footer.label.first().opacity, 0.9);
        }
    }
    // The spread: prefix at 0.9 and tracked, the range at 0.7 without.
    const TrendFooter footer = cardOf(spread, TrendCardKind::stability).footer;
    ASSERT_EQ(footer.label.size(), 2);
    EXPECT_EQ(footer.label[0].text, QStringLiteral("STABILITY: "));
    EXPECT_EQ(std::pair(footer.label[0].opacity, footer.label[0].tracking), std::pair(0.9, 0.5));
    EXPECT_EQ(footer.label[1].text, QStringLiteral("32–58 WPM"));
    EXPECT_EQ(std::pair(footer.label[1].opacity, footer.label[1].tracking), std::pair(0.7, 0.0));
    EXPECT_EQ(trendTone(cardOf(spread, TrendCardKind::stability).value), (std::pair{Role::textError, 0.8}));
    EXPECT_EQ(trendTone(cardOf(spread, TrendCardKind::skillScore).value), (std::pair{Role::accentActive, 1.0}));
    // A label without the letter shows the placeholder.
    TrendCardInputs noLetter = dip;
    noLetter.rankLetter.reset();
    EXPECT_EQ(trendLine(cardOf(noLetter, TrendCardKind::skillScore).value), "—");
    // Every footer but STABILITY's is one tracked label at full strength.
    const QList<TrendCard> cards = Trend::present(spread);
    // Index 2 is left out because the stability footer has two runs when a range is known.
    for (int i : {0, 1, 3, 4}) {
        ASSERT_EQ(cards[i].footer.label.size(), 1);
        EXPECT_EQ(std::pair(cards[i].footer.label[0].opacity, cards[i].footer.label[0].tracking), std::pair(1.0, 0.5));
    }
    EXPECT_EQ(cards[3].footer.label[0].text, QStringLiteral("TIME LOGGED"));
    // Only the two time cards may scale their value down to fit; the word and score cards keep
    // their size.
    EXPECT_TRUE(cards[3].shrinks && cards[4].shrinks && !cards[0].shrinks && !cards[1].shrinks && !cards[2].shrinks);
}

TEST(TrendCardsPresenter, RankColoursFollowTheScoreInEveryLanguage)
{
    using Role = TrendColorRole;
    // At 100 % accuracy a session scores 55 + 45 × wpm / 60.
    const struct {
        qint64 wpm;
        std::pair<Role, double> tone;
    } ranks[] = {{60, {Role::learnAccent, 1}},
                 {40, {Role::accentActive, 1}},
                 {24, {Role::dashboardPrimary, 1}},
                 {12, {Role::dashboardPrimary, 0.6}},
                 {4, {Role::textError, 0.7}}};
    for (const auto& r : ranks) {
        SCOPED_TRACE(r.wpm);
        TrendCardInputs in;
        // Three equal sessions are the fewest that produce a score, and they keep the mean at the
        // speed under test.
        in.sessions = sessionsAtWpm({r.wpm, r.wpm, r.wpm});
        in.rankLetter = QStringLiteral("?");  // the letter's text does not choose the colour
        EXPECT_EQ(trendTone(cardOf(in, TrendCardKind::skillScore).value), r.tone);
        // Run 0 is the letter and run 1 the number; only the letter takes the rank colour.
        EXPECT_EQ(cardOf(in, TrendCardKind::skillScore).value.at(1).role, Role::dashboardPrimary);
    }
    // The popover's C is a fixed white, its D the full error colour.
    const ThemeColors colors = kit::colors();
    const CardInfoContent info = CardInfoContent::skillScoreInfo();
    // On the card, C is the primary colour at 0.6 and D the error colour at 0.7, so the popover
    // does not simply reuse the card's tones.
    EXPECT_EQ(info.variants.at(3).color, QColor::fromRgbF(1, 1, 1, 0.6f));
    EXPECT_EQ(info.variants.at(4).color, colors.textError);

    // German labels colour as the English ones do.
    setLocalizedLookup([](const QString& key, const QString& fallback) {
        static const QHash<QString, QString> german{
            {QStringLiteral("stats.consistency.stable"), QStringLiteral("Stabil")},
            {QStringLiteral("stats.consistency.mixed"), QStringLiteral("Gemischt")},
            {QStringLiteral("stats.consistency.shaky"), QStringLiteral("Wackelig")},
            {QStringLiteral("stats.trend.growing"), QStringLiteral("Steigend")},
            {QStringLiteral("stats.trend.steady"), QStringLiteral("Stabil")}};
        return german.value(key, fallback);
    });
    TrendCardInputs even;
    // Almost equal speeds with no score change set: the stability card gets its stable word and
    // the progress card its steady one, and both read "Stabil" in German.
    even.sessions = sessionsAtWpm({50, 50, 51});
    TrendCardInputs shaky;
    shaky.sessions = sessionsAtWpm({20, 45, 70});
    const TrendRun stable = cardOf(even, TrendCardKind::stability).value.first();
    EXPECT_EQ(stable.text, QStringLiteral("Stabil"));
    EXPECT_EQ(stable.role, Role::successGreen);
    // Only the tone is compared, since the translated word must not matter to the choice of
    // colour.
    EXPECT_EQ(trendTone(cardOf(shaky, TrendCardKind::stability).value), (std::pair{Role::textError, 0.8}));
    // "Stabil" is also the German steady trend: the change decides, not the word.
    const TrendRun steady = cardOf(even, TrendCardKind::progress).value.first();
    EXPECT_EQ(steady.text, QStringLiteral("Stabil"));
    EXPECT_EQ(std::pair(steady.role, steady.opacity), std::pair(Role::dashboardPrimary, 0.8));
    // Without this, later tests would see German labels. The checks above are EXPECTs, which carry
    // on after a failure, so the reset is still reached.
    setLocalizedLookup(nullptr);
}

TEST(TrendCardsPresenter, TimeChanges)
{
    struct Case {
        const char* what;
        std::optional<double> change;
        std::string time;   // timeDeltaBadge
        std::string daily;  // dailyDeltaBadge
    };
    // The two badges turn seconds into minutes differently. The time badge cuts: 45 s gives 0 and
    // -90 s gives 1. The daily badge rounds: 45 s gives 1 and -90 s gives 2. It also shows 20 s as
    // "<1", where the time badge stays hidden, and keeps to minutes, so 3900 s is 65 m and not 1 h
    // 5 m.
    const Case cases[] = {
        {"none", std::nullopt, "none", "none"},       {"+0.5 s", 0.5, "none", "none"},
        {"+20 s", 20.0, "none", "^ <1 +1_m"},         {"+45 s", 45.0, "^ [0] +1_m", "^ [1] +1_m"},
        {"-90 s", -90.0, "v [1] +1_m", "v [2] +1_m"}, {"+1 h 5 m", 3900.0, "^ [1] +1_h +4[5] +1_m", "^ [65] +1_m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(trendBadge(Trend::timeDeltaBadge(c.change)), c.time);
        EXPECT_EQ(trendBadge(Trend::dailyDeltaBadge(c.change)), c.daily);
    }
    // TIME LOGGED compares only with a previous period that has sessions.
    TrendCardInputs in;
    // The times differ by 90 seconds, yet no badge appears until the previous period has a
    // session; the difference is then cut to 1 minute.
    in.totalTime = 200;
    in.prevTotalTime = 110;
    EXPECT_EQ(trendBadge(cardOf(in, TrendCardKind::timeLogged).footer.indicator), "none");
    in.prevSessions = sessionsAtWpm({40});
    EXPECT_EQ(trendBadge(cardOf(in, TrendCardKind::timeLogged).footer.indicator), "^ [1] +1_m");
    // The daily change is taken as given, without a look at the previous sessions, and -90 rounds
    // to 2 minutes.
    in.avgTimePerDayDelta = -90;
    EXPECT_EQ(trendBadge(cardOf(in, TrendCardKind::dailyAverage).footer.indicator), "v [2] +1_m");
}

TEST(TrendCardsDuration, DurationAndDailyAverage)
{
    // Seconds are cut, never rounded up: 59 s is 0 m and 3599 s is 59 m. A full hour drops its
    // minutes, and minutes after an hour get the wider gap of 4 to set them apart from the hour.
    const std::pair<qint64, std::string> durations[] = {
        {0, "[0] +1_m"}, {59, "[0] +1_m"}, {3599, "[59] +1_m"}, {3600, "[1] +1_h"}, {3900, "[1] +1_h +4[5] +1_m"}};
    for (const auto& [seconds, line] : durations) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(trendLine(Trend::durationLabel(seconds, 1)), line);
    }
    // Zero and "<1" are plain text runs, unlike the bracketed numbers. 90 s is cut to 1 m here,
    // whereas the daily badge rounds the same amount to 2.
    const std::pair<double, std::string> averages[] = {
        {0, "0 +1_m +1/ +1_day"},      {30, "<1 +1_m +1/ +1_day"},
        {90, "[1] +1_m +1/ +1_day"},   {5400, "[1] +1_h +4[30] +1_m +1/ +1_day"},
        {7200, "[2] +1_h +1/ +1_day"},
    };
    for (const auto& [seconds, line] : averages) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(trendLine(Trend::dailyAverageLabel(seconds, 1, 1)), line);
    }
    // The values of the two time cards.
    TrendCardInputs in;
    in.totalTime = 3900.9;  // cut to whole seconds
    in.avgTimePerDay = 30;
    EXPECT_EQ(trendLine(cardOf(in, TrendCardKind::timeLogged).value), "[1] +1_h +4[5] +1_m");
    EXPECT_EQ(trendLine(cardOf(in, TrendCardKind::dailyAverage).value), "<1 +1_m +1/ +1_day");
    // Numbers carry no grouping.
    EXPECT_EQ(trendLine(Trend::durationLabel(3600 * 12345, 1)), "[12345] +1_h");
}

TEST(TrendCardsPresenter, InfoCardsFromTheirTables)
{
    const ThemeColors c = kit::colors();
    using V = CardInfoContent::Variant;
    // Builds the expected content field by field. The variants default to an empty list because
    // the two time cards explain themselves without a table.
    auto card = [](QString title, QString description, QList<V> variants = {}) {
        CardInfoContent info;
        info.title = std::move(title);
        info.description = std::move(description);
        info.variants = std::move(variants);
        return info;
    };
    // Each pair holds the content in use and the expected one. Comparing whole objects covers
    // title, description, variant order and colours, so a change to any of these texts has to be
    // made here as well.
    const std::pair<CardInfoContent, CardInfoContent> cases[] = {
        {CardInfoContent::skillScoreInfo(),
         card(
             QStringLiteral("Skill Score"),
             QStringLiteral("A single rating of your speed and accuracy, from 0 to 100. Accuracy counts a little more, "
                            "so fast but sloppy typing scores lower.\n\nTo reach S rank, aim for 50+ WPM with 95%+ "
                            "accuracy. Slow typing limits your score even with no typos."),
             {V{QStringLiteral("S (90–100)"), c.learnAccent, QStringLiteral("excellent"), {}},
              V{QStringLiteral("A (80–89)"), c.accentActive, QStringLiteral("great"), {}},
              V{QStringLiteral("B (70–79)"), c.dashboardPrimary, QStringLiteral("good"), {}},
              V{QStringLiteral("C (60–69)"), QColor::fromRgbF(1, 1, 1, 0.6f), QStringLiteral("average"), {}},
              V{QStringLiteral("D (below 60)"), c.textError, QStringLiteral("needs work"), {}}})},
        {CardInfoContent::progressInfo(),
         card(QStringLiteral("Progress"),
              QStringLiteral("Shows whether your typing is getting better, based on your last 10 sessions."),
              {V{QStringLiteral("Growing"), c.successGreen, QStringLiteral("score rose by 5+ points"), {}},
               V{QStringLiteral("Steady"), c.dashboardPrimary, QStringLiteral("changed less than 5 points"), {}},
               V{QStringLiteral("Dip"), c.textError, QStringLiteral("score dropped by 5+ points"), {}}})},
        {CardInfoContent::stabilityInfo(),
         card(QStringLiteral("Stability"),
              QStringLiteral("How consistent your speed is from session to session. The range shows your lowest and "
                             "highest WPM."),
              {V{QStringLiteral("Stable"), c.successGreen, QStringLiteral("speed varies less than 8%"), {}},
               V{QStringLiteral("Mixed"), c.dashboardPrimary, QStringLiteral("speed varies 8–15%"), {}},
               V{QStringLiteral("Shaky"), c.textError, QStringLiteral("speed varies more than 15%"), {}}})},
        {CardInfoContent::timeLoggedInfo(),
         card(QStringLiteral("Time Logged"),
              QStringLiteral("Your total practice time during the chosen period. The arrow shows how it compares with "
                             "the same length of time just before."))},
        {CardInfoContent::dailyAverageInfo(),
         card(QStringLiteral("Daily Average"),
              QStringLiteral("Your average practice time on the days you were active. Rest days don’t count — only "
                             "days when you actually practiced."))},
    };
    for (const auto& [got, want] : cases) {
        SCOPED_TRACE(want.title.toStdString());
        EXPECT_EQ(got, want);
    }
}

namespace {

// Loads three sessions on three successive days, enough for a skill score, and runs the queued
// tasks to the end so that the store is filled before a test builds its view.
struct TrendsViewFixture : test::TabsFixture {
    TrendsViewFixture()
    {
        test::pinKitLook(ThemeId::dracula);
        loadHistory({test::practiceAt(test::berlinTime(2025, 5, 30, 10), 40),
                     test::practiceAt(test::berlinTime(2025, 5, 31, 10), 44),
                     test::practiceAt(test::berlinTime(2025, 6, 1, 8), 48)});
        tasks.completeAll();
    }
    // Delivers posted events at once, without an event loop. Call it after each change and before
    // reading the evaluation count, otherwise the view may not have caught up yet.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
};

}  // namespace

TEST(TrendCardsView, FiveCardsInOneRowFollowingTheStore)
{
    TrendsViewFixture f;
    TrendsSectionView view(*f.model, 12);
    view.resize(1000, 200);
    view.show();
    TrendsViewFixture::settle();
    ASSERT_EQ(view.cards().size(), 5);
    QStringList titles;
    // The titles come from the info content of each card, so this checks the order on screen and
    // that each card has its own popover text.
    for (DashboardCard* card : view.cards())
        titles << card->info()->title;
    EXPECT_EQ(titles, QStringLiteral("Skill Score,Progress,Stability,Time Logged,Daily Average").split(u','));
    EXPECT_EQ(view.row()->height(), 78);
    for (int i = 0; i + 1 < 5; ++i) {
        const QRect a = view.cards()[i]->geometry();
        const QRect b = view.cards()[i + 1]->geometry();
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a card
        // covering 0 to 99 and the next starting at 112 leave 112 - 99 - 1 = 12.
        EXPECT_EQ(b.left() - a.right() - 1, 12);
        EXPECT_EQ(a.height(), 78);
    }
    EXPECT_EQ(view.section()->header()->text(), QStringLiteral("TRENDS"));

    // One reload: four lists, each with its derived figures, one evaluation.
    const int before = view.evaluations();
    f.model->allHistory().reloadTrends();
    // The reload only queues work. The tasks have to finish first and their events be delivered
    // next, before the count is compared.
    f.tasks.completeAll();
    TrendsViewFixture::settle();
    EXPECT_EQ(view.evaluations(), before + 1);
    ASSERT_EQ(f.model->allHistory().trends()->sessions().size(), 3);
    const TrendsStore& store = *f.model->allHistory().trends();
    // Copies the store's figures into presenter inputs by hand. Equality with what the view
    // presented shows that the view passes on each of these figures unchanged.
    TrendCardInputs in;
    in.sessions = store.sessions();
    in.prevSessions = store.prevSessions();
    in.rankLetter = store.rankLetter();
    in.scoreDelta = store.scoreDelta();
    in.totalTime = store.totalTime();
    in.prevTotalTime = store.prevTotalTime();
    in.avgTimePerDay = store.avgTimePerDay();
    in.avgTimePerDayDelta = store.avgTimePerDayDelta();
    EXPECT_EQ(view.presented(), Trend::present(in));
    // Guards the comparison above: two sets of placeholders would be equal too, so a real score
    // must be present.
    EXPECT_NE(trendLine(view.presented().at(0).value), "—");
    EXPECT_EQ(view.valueView(2)->runs(), view.presented().at(2).value);

    // A theme change repaints from what was presented.
    ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
    TrendsViewFixture::settle();
    EXPECT_EQ(view.evaluations(), before + 1);
    // The theme is shared by the process, so the dark one is pinned again before the test goes on.
    test::pinKitLook(ThemeId::dracula);

    // A replaced store is followed; the old one no longer is.
    QPointer<TrendsStore> old = f.model->allHistory().trends();
    auto* replacement = new TrendsStore(f.model.get());
    f.model->allHistory().setTrends(replacement);
    TrendsViewFixture::settle();
    EXPECT_EQ(view.evaluations(), before + 2);
    // The replacement has no sessions loaded, so the placeholder shows that the view now reads
    // from it.
    EXPECT_EQ(trendLine(view.presented().at(0).value), "—");
    // One change on the new store gives exactly one evaluation, which shows that the view is
    // connected to it, and connected once.
    replacement->setPeriod(TrendsPeriod::week);
    TrendsViewFixture::settle();
    EXPECT_EQ(view.evaluations(), before + 3);
    if (old)
        old->setPeriod(TrendsPeriod::day);
    TrendsViewFixture::settle();
    // The count stays the same after the old store changes. A connection left behind would raise
    // it to four.
    EXPECT_EQ(view.evaluations(), before + 3);
}

TEST(TrendCardsView, TimeValueShrinksBeforeItElides)
{
    test::pinKitLook(ThemeId::dracula);
    TrendValueView value;
    // The second argument allows shrinking, as on the two time cards.
    value.setValue(Trend::durationLabel(3900, 1), true);
    const qreal natural = value.naturalWidth();
    ASSERT_GT(natural, 40);
    // The scale follows the available width down to a floor of 0.7. At 0.8 of the natural width
    // the text still fits whole; at half the width it would need 0.5, so it stops at 0.7 and is
    // elided.
    const struct {
        qreal width;
        qreal scale;
        bool elided;
    } cases[] = {{natural + 4, 1, false}, {natural * 0.8, 0.8, false}, {natural * 0.5, 0.7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Widget widths are whole pixels. Rounding up adds less than one pixel, so the scale can
        // end slightly above the requested one, which is why the check has a tolerance.
        value.resize(int(std::ceil(c.width)), value.sizeHint().height());
        EXPECT_NEAR(value.drawnScale(), c.scale, 0.02);
        EXPECT_EQ(value.isElided(), c.elided);
    }
    // The other cards keep full size.
    value.setValue({TrendRun{TrendKind::text, QStringLiteral("Growing")}}, false);
    // 20 pixels is far too narrow for the word, but with shrinking off the scale stays at 1.
    value.resize(20, value.height());
    EXPECT_EQ(value.drawnScale(), 1);
}

TEST(TrendCardsView, ValueAndArrowColours)
{
    test::pinKitLook(ThemeId::dracula);
    const ThemeColors colors = kit::colors();
    TrendFooterView footer;
    TrendFooter f;
    f.label = {TrendRun{TrendKind::text, QStringLiteral("SKILL SCORE"), TrendColorRole::dashboardPrimary, 1, 0, 0.5}};
    // A fall of 4 gives a downward arrow, whose role is the error colour.
    f.indicator = Trend::scoreDeltaBadge(-4);
    footer.setFooter(f);
    // The size has to be set before rendering and before the arrow's position is read; the few
    // extra pixels leave room around the preferred size.
    footer.resize(footer.sizeHint() + QSize(20, 4));
    const QImage image = test::renderAt(footer, 2);
    // Some pixel of the arrow is drawn in the error colour.
    const QRect arrow = footer.arrowRect().toAlignedRect();
    bool found = false;
    // The arrow rectangle is in widget coordinates and the image is drawn at 2×, so both bounds
    // are doubled. The search ends at the first match, since edge pixels are blended and one solid
    // pixel is proof enough.
    for (int y = arrow.top() * 2; y < arrow.bottom() * 2 && !found; ++y)
        for (int x = arrow.left() * 2; x < arrow.right() * 2 && !found; ++x) {
            const QColor px = image.pixelColor(x, y);
            found = px.alpha() > 200 && std::abs(px.red() - colors.textError.red()) < 8
                    && std::abs(px.green() - colors.textError.green()) < 8
                    && std::abs(px.blue() - colors.textError.blue()) < 8;
        }
    EXPECT_TRUE(found);
    // A role's opacity ends up as the alpha of the theme colour, here 0.6, and does not alter its
    // red, green or blue.
    EXPECT_EQ(trendRoleColor(colors, TrendColorRole::dashboardPrimary, 0.6),
              kit::withAlpha(colors.dashboardPrimary, 0.6));
}
