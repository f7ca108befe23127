/*
 * Derives what the Learn course list and overview display from two sources: the stored progress
 * and the figures taken from session history. Stage numbers come from LearnCourse::stagesOf, or
 * from defaults when there is no progress, and courseStageRowModels builds its rows from them one
 * stage at a time. For the Final Test both sources are weighed: finalTestRowFigures prefers
 * history, while finalTestTier takes the better of the two. The functions change nothing they are
 * given.
 */
#include "stats/LearnCourseRules.h"

#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "model/LearnCourse.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "stats/SessionFormatters.h"
#include "stats/StatsValueTexts.h"

#include <algorithm>

namespace tavlo {
namespace {

// Tested from the top down, so the highest flag decides even when the lower ones are not set.
FinalTestTier tierOf(bool passed, bool honors, bool perfect)
{
    if (perfect)
        return FinalTestTier::perfect;
    if (honors)
        return FinalTestTier::honors;
    if (passed)
        return FinalTestTier::passed;
    return FinalTestTier::none;
}

}  // namespace

QString learnFilteredLanguage(const std::optional<QString>& filter)
{
    return filter.value_or(QStringLiteral("en"));
}

bool learnTabShowsEmptyState(bool hasLearnProgress, qint64 totalLearnSessions)
{
    return !hasLearnProgress && totalLearnSessions == 0;
}

qint64 defaultLearnStage(const std::optional<LanguageLearnProgress>& progress)
{
    return progress ? LearnCourse::stagesOf(*progress).current : LearnCourse::kFirstStage;
}

bool stageHeatHeaderVisible(const std::optional<qint64>& selected, qint64 letterGroupCount, bool hasLayout)
{
    if (!selected)
        return false;
    // Hides the header for letter slots the language does not fill, the same ones for which
    // courseDetailContent shows the prompt. The limit of 10 lets the later phases through,
    // although their numbers also exceed the group count.
    if (*selected <= 10 && *selected >= letterGroupCount)
        return false;
    return hasLayout;
}

CourseStageRowModel courseStageRowModel(qint64 index, const QString& language, qint64 letterGroupCount,
                                        const LearnProgressTabViewModel::StageStatsMap& stats,
                                        const std::optional<LanguageLearnProgress>& progress)
{
    const LearnCourse::Stages stages = progress ? LearnCourse::stagesOf(*progress) : LearnCourse::Stages{};
    const qint64 current = stages.current;
    const qint64 highest = stages.highest;
    CourseStageRowModel row;
    row.index = index;
    row.language = language;
    // Phase names are tried first; an index with neither a phase name nor a letter group leaves
    // the detail at its default.
    if (const std::optional<QString> name = Curriculum::phaseName(index))
        row.detail = *name;
    else if (index < letterGroupCount)
        row.detail = Curriculum::groupLetters(index, language).join(QLatin1Char(' '));
    const auto entry = stats.constFind(index);
    // An absent entry yields the end iterator, which must not be dereferenced, so the figures are
    // read behind this flag and otherwise keep their defaults.
    const bool hasEntry = entry != stats.cend();
    if (hasEntry) {
        row.stars = entry->bestStars;
        row.bestWpm = entry->bestWpm;
        // One session's pair, never the best speed of one beside the best
        // accuracy of another.
        row.bestAcc = entry->bestWpmAccuracy;
    }
    row.isCurrent = index == current;
    row.isFuture = index > highest;
    // Needs the two flags set just above. With current 4 and highest 6, a starred stage 5 is
    // completed, a starred stage 4 is not because it is current, and stage 7 counts as future
    // whatever its stars.
    row.isCompleted = hasEntry && entry->bestStars > 0 && !row.isCurrent && !row.isFuture;
    return row;
}

QList<CourseStageRowModel> courseStageRowModels(const QString& language, qint64 letterGroupCount,
                                                const LearnProgressTabViewModel::StageStatsMap& stats,
                                                const std::optional<LanguageLearnProgress>& progress)
{
    QList<CourseStageRowModel> rows;
    rows.reserve(kCourseStageRows);
    // Rows are appended in stage order, so a row's position equals its stage index.
    for (qint64 i = 0; i < kCourseStageRows; ++i)
        rows.append(courseStageRowModel(i, language, letterGroupCount, stats, progress));
    return rows;
}

FinalTestRowFigures finalTestRowFigures(const GraduationMission& mission,
                                        const std::optional<LearnProgressTabViewModel::LearnStageStats>& liveStats)
{
    FinalTestRowFigures figures;
    // The history's fastest attempt with its own accuracy, else the stored
    // best attempt, itself one attempt's pair.
    const bool live = liveStats && liveStats->bestWpm > 0;
    figures.wpm = live ? liveStats->bestWpm : mission.bestWpm;
    figures.accuracy = live ? liveStats->bestWpmAccuracy : mission.bestAccuracy;
    // Stars from history are used even when the speed above came from the store. Failing those,
    // they are computed from the chosen speed and accuracy pair; without a speed they keep their
    // default.
    if (liveStats && liveStats->bestStars > 0)
        figures.stars = liveStats->bestStars;
    else if (figures.wpm > 0)
        figures.stars = LearnEngine::stars(figures.wpm, figures.accuracy);
    return figures;
}

FinalTestTier finalTestTier(const LearnProgressTabViewModel::FinalTestStatus& history,
                            const std::optional<GraduationMission>& stored)
{
    const FinalTestTier fromHistory = tierOf(history.passed, history.honors, history.perfect);
    const FinalTestTier fromStore =
        stored ? tierOf(stored->passed, stored->honors, stored->perfect) : FinalTestTier::none;
    // std::max compares the enumerators' underlying values, so FinalTestTier must be declared in
    // rising order, from none to perfect.
    return std::max(fromHistory, fromStore);
}

LearnOverviewTexts learnOverviewTexts(const std::optional<LanguageLearnProgress>& progress, qint64 bestWpm,
                                      qint64 sessions, double totalSeconds, SpeedUnit unit)
{
    LearnOverviewTexts texts;
    // Stages count from 0 but are shown from 1: a highest stage of 6 reads as 7 before the slash.
    const qint64 reached = (progress ? LearnCourse::stagesOf(*progress).highest : LearnCourse::kFirstStage) + 1;
    texts.stageReached = QStringLiteral("%1/%2").arg(reached).arg(kCourseStageTotal);
    texts.bestSpeed = bestWpm < 1 ? missingFigureText() : QString::number(wholeSpeedInUnit(bestWpm, unit));
    texts.bestSpeedLabel =
        localizedFormat(QStringLiteral("profile.tile.bestSpeed"), QStringLiteral("BEST %@"), {SpeedUnits::label(unit)});
    texts.sessions = QString::number(sessions);
    // A negative total is shown as zero time.
    texts.totalTime = formatStatsDuration(std::max(0.0, totalSeconds));
    return texts;
}

QString learnAvgStarsDescription(SpeedUnit unit)
{
    // The threshold is 50 wpm, written as 250 in cpm at five characters a word. The cast supplies
    // the 64-bit integer that %lld expects.
    return localizedFormat(
        QStringLiteral("profile.info.avgStars.description"),
        QStringLiteral("Your average star rating across your Learn sessions. Stars come from your accuracy: 95%+ "
                       "earns 3 stars, 98%+ earns 4, and 100% earns 5. You get a +½★ speed bonus at %lld+ %@."),
        {qint64(unit == SpeedUnit::cpm ? 250 : 50), SpeedUnits::label(unit)});
}

}  // namespace tavlo
