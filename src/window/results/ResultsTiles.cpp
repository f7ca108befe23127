/*
 * Turns the results figures into descriptions of the tiles under the chart: caption, value, spoken
 * value and the info text behind each tile. The entry point picks a builder by slot, and two slots
 * change their content with the session: stage gives way to a session count without a learn
 * context, and text progress to drilled letters without a custom text. A tile's value kind tells
 * which fields carry its value, so kind, text or letters, and spoken value must be set together.
 * The builders only read their inputs and keep no state.
 */
#include "window/results/ResultsTiles.h"

#include "model/LearnCourse.h"
#include "model/PercentFormat.h"
#include "platform/LocalizedFormat.h"
#include "stats/SessionFormatters.h"

#include <cmath>

namespace tavlo::results {
namespace {

// Fixed numbers of the tile texts; the learn engine's goals are not read.
constexpr qint64 kStageCount = LearnCourse::kStageCount;
constexpr qint64 kFinalStageIndex = LearnCourse::kLastStage;
// These percentages are only printed in the info texts; changing one alters what the user reads,
// not when a stage unlocks or a letter is drilled.
constexpr qint64 kUnlockAccuracy = 95;
constexpr qint64 kDrillEntryAccuracy = 93;
constexpr qint64 kDrillExitAccuracy = 97;
constexpr qint64 kDrillMinSessions = 2;

QString localizedText(const char* key, const char* english)
{
    // The keys are plain ASCII, but the English texts hold curly quotes and dashes, so those must
    // be decoded as UTF-8.
    return localized(QString::fromLatin1(key), QString::fromUtf8(english));
}

QString noData()
{
    // Spoken in place of the dash, which the stage and drilled tiles both use when they have
    // nothing to show.
    return localizedText("results.a11y.noData", "No data");
}

TileSpec timeTile(const ResultsInputs& in)
{
    // The time comes from the same field for a live and a stored session; the flag only switches
    // the wording between today and that day, so whoever fills the inputs must supply the figure
    // for the right day.
    TileSpec t;
    const bool h = in.isHistorical;
    t.caption = h ? localizedText("results.tile.time.labelThatDay", "TIME THAT DAY")
                  : localizedText("results.tile.time.labelToday", "TIME TODAY");
    t.kind = TileValueKind::styledText;
    t.text = formatStatsDurationShort(in.todayTotalTime);
    t.spokenValue = t.text;
    t.info.title = h ? localizedText("results.tile.time.titleThatDay", "Time That Day")
                     : localizedText("results.tile.time.titleToday", "Time Today");
    t.info.description =
        h ? localizedText("results.tile.time.descriptionThatDay",
                          "Total time spent in completed typing sessions on the day this session was finished.")
          : localizedText("results.tile.time.descriptionToday",
                          "Total time you’ve spent in completed typing sessions today (since midnight). Cancelled "
                          "sessions don’t count.");
    return t;
}

TileSpec streakTile(const ResultsInputs& in)
{
    TileSpec t;
    // Only exactly 1 takes the singular; a streak of 0 reads as plural.
    t.caption = in.currentStreak == 1 ? localizedText("results.tile.streak.labelSingular", "DAY STREAK")
                                      : localizedText("results.tile.streak.labelPlural", "DAYS STREAK");
    t.kind = TileValueKind::streak;
    t.text = QString::number(in.currentStreak);
    t.spokenValue = t.text;
    t.info.title = localizedText("results.tile.streak.title", "Streak");
    t.info.description =
        in.isHistorical
            ? localizedText("results.tile.streak.descriptionThatDay",
                            "Streak as of the day this session was completed — consecutive days ending on that date "
                            "with at least one finished typing session.")
            : localizedText("results.tile.streak.descriptionToday",
                            "Number of consecutive days ending today on which you completed at least one typing "
                            "session. Skip a day and the counter resets.");
    t.info.footer = localizedText("results.tile.streak.footer", "Cancelled sessions don’t count toward the streak.");
    return t;
}

TileSpec stageTile(const ResultsInputs& in)
{
    // The caller must have checked that a learn context is present, as tileSpec does; an empty
    // optional must not be dereferenced.
    const LearnResultsContext& learn = *in.learn;
    // A session of a stage the course lacks is shown with none.
    const std::optional<qint64> index =
        LearnCourse::sessionStage(in.result.learnGroupIndex, in.result.curriculumPhaseId);
    TileSpec t;
    // The index counts from 0 and the caption from 1, so index 2 reads as stage 3 of the total.
    // Without a label or a known index the caption drops the numbers.
    t.caption = learn.stageLabel && index
                    ? localizedFormat(QStringLiteral("results.tile.stage.short"), QStringLiteral("STAGE %lld / %lld"),
                                      {*index + 1, kStageCount})
                    : localizedText("results.tile.stage.label", "STAGE");
    // New letters win over everything else, even on the last stage. Without them, an unknown stage
    // or one before the last shows the dash, and only the last stage gets the final badge.
    if (!learn.stageNewLetters.isEmpty()) {
        t.kind = TileValueKind::letterChips;
        t.letters = learn.stageNewLetters;
        t.chipKind = LetterChipKind::newLetter;
        t.spokenValue = letterListLabel(t.letters, t.chipKind);
    } else if (!index || *index < kFinalStageIndex) {
        // An unknown index lands here too, so the badge below is reached only with an index that
        // is present.
        t.kind = TileValueKind::noDataDash;
        t.spokenValue = noData();
    } else {
        // The badge shows a short word while the spoken value uses a fuller phrase, so the two are
        // localized under separate keys.
        t.kind = TileValueKind::finalBadge;
        t.text = localizedText("results.tile.stage.finalBadge", "FINAL");
        t.spokenValue = localizedText("results.tile.stage.finalTestA11y", "Final Test");
    }
    t.info.title = localizedText("results.tile.stage.title", "Stage");
    // Built first because it goes as one piece into the description: the number is 125 in cpm and
    // 25 otherwise, followed by a plus sign and the unit's label.
    const QString goal =
        localizedFormat(QStringLiteral("results.tile.stage.speedThreshold"), QStringLiteral("%lld+ %@"),
                        {in.speedUnit == SpeedUnit::cpm ? 125 : 25, SpeedUnits::label(in.speedUnit)});
    // Tests the same list as the value above, so the text mentions green letters only when the
    // tile shows chips. The doubled percent sign prints one, giving “95%+”.
    t.info.description =
        learn.stageNewLetters.isEmpty()
            ? localizedFormat(
                QStringLiteral("results.tile.stage.descriptionNoNewKeys"),
                QStringLiteral("The Learn stage you’re on. No new keys were introduced at this stage — it "
                               "focuses on the letters you already know.\n\nUnlock the next stage by "
                               "reaching %lld%%+ accuracy at %@."),
                {kUnlockAccuracy, goal})
            : localizedFormat(
                QStringLiteral("results.tile.stage.descriptionNewKeys"),
                QStringLiteral("The Learn stage you’re on. The green letters above are introduced at this "
                               "stage — your task is to master them.\n\nUnlock the next stage by reaching "
                               "%lld%%+ accuracy at %@. Keep practising until you hit those numbers "
                               "consistently."),
                {kUnlockAccuracy, goal});
    return t;
}

TileSpec sessionsTile(const ResultsInputs& in)
{
    // Stands in the stage slot when there is no learn context. As in the time tile, one field
    // serves both wordings.
    TileSpec t;
    const bool h = in.isHistorical;
    t.caption = h ? localizedText("results.tile.sessions.labelThatDay", "SESSIONS THAT DAY")
                  : localizedText("results.tile.sessions.labelToday", "SESSIONS TODAY");
    t.kind = TileValueKind::styledText;
    t.text = QString::number(in.sessionsToday);
    t.spokenValue = t.text;
    t.info.title = h ? localizedText("results.tile.sessions.titleThatDay", "Sessions That Day")
                     : localizedText("results.tile.sessions.titleToday", "Sessions Today");
    t.info.description =
        h ? localizedText("results.tile.sessions.descriptionThatDay",
                          "Total completed typing sessions on the day this session was finished. Cancelled "
                          "sessions don’t count.")
          : localizedText("results.tile.sessions.descriptionToday",
                          "Number of completed typing sessions you’ve finished today. Cancelled sessions "
                          "don’t count.");
    return t;
}

TileSpec progressTile(const CustomTextResultProgress& p)
{
    TileSpec t;
    // Completion is tested first, so a finished text shows the seal whether or not it has a
    // fraction. The seal carries no text, only a spoken value.
    if (p.completed) {
        t.caption = localizedText("results.tile.textProgress.labelDone", "TEXT FINISHED");
        t.kind = TileValueKind::finishedSeal;
        t.spokenValue = localizedText("results.tile.textProgress.doneA11y", "Text finished");
    } else if (!p.fraction) {
        // Without a fraction there is no percentage to give, so the words typed in this session
        // stand in for it. This test also guards the dereference in the last branch.
        t.caption = localizedText("results.tile.textProgress.labelWords", "WORDS TYPED");
        t.kind = TileValueKind::plainText;
        t.text = QString::number(p.wordsTyped);
        t.spokenValue = t.text;
    } else {
        t.caption = localizedText("results.tile.textProgress.label", "TEXT PROGRESS");
        t.kind = TileValueKind::plainText;
        // The fraction runs on a scale of 1, so 0.456 becomes “46%”. Rounding lets 0.996 read
        // “100%” while the text is still unfinished; only the completed flag brings the seal.
        t.text = PercentFormat::digits(*p.fraction * 100, 0) + QLatin1Char('%');
        t.spokenValue = t.text;
    }
    t.info.title = localizedText("results.tile.textProgress.title", "Text Progress");
    t.info.description = localizedFormat(QStringLiteral("results.tile.textProgress.description"),
                                         QStringLiteral("How far you are through “%@”. Your position is saved — the "
                                                        "next session picks up right where this one ended."),
                                         {p.name});
    // Added in all three cases, so the session's word count can be read even when the tile shows a
    // percentage or the seal.
    t.info.footer = localizedFormat(QStringLiteral("results.tile.textProgress.footer"),
                                    QStringLiteral("You typed %lld words this session."), {p.wordsTyped});
    return t;
}

TileSpec drilledTile(const ResultsInputs& in, const ThemeColors& palette)
{
    // A learn context decides alone: if its list is empty the tile shows the dash, and the letters
    // stored with the result are not consulted.
    const QStringList letters = in.learn ? in.learn->stageDrillLetters : in.result.drilledLetters;
    TileSpec t;
    t.caption = localizedText("results.tile.drilled.label", "DRILLED");
    t.info.title = localizedText("results.tile.drilled.title", "Drilled");
    // Leaves early with its own description, so the lifetime list and the footer below are added
    // only when there are letters to explain.
    if (letters.isEmpty()) {
        t.kind = TileValueKind::noDataDash;
        t.spokenValue = noData();
        t.info.description = localizedFormat(
            QStringLiteral("results.tile.drilled.descriptionEmpty"),
            QStringLiteral("Letters mixed back into your sessions when their recent accuracy drops below %lld%%. "
                           "Nothing was drilled this session — your weakest letters are still above the threshold."),
            {kDrillEntryAccuracy});
        return t;
    }
    t.kind = TileValueKind::letterChips;
    t.letters = letters;
    t.chipKind = LetterChipKind::drilled;
    t.spokenValue = letterListLabel(letters, t.chipKind);
    // Ends in a colon because the variants appended next form the list it introduces.
    t.info.description =
        localizedText("results.tile.drilled.descriptionWithLetters",
                      "Letters automatically mixed into this session as your weakest, picked from your "
                      "lifetime stats.\n\nLifetime accuracy across every session you’ve done:");
    // One row for each drilled letter, in the order of the chips. The letter keeps its given case
    // here; only the accuracy lookup changes it.
    for (const QString& letter : letters)
        t.info.variants.append({letter, palette.textError, lifetimeAccuracyText(letter, in.letterAccuracies), {}});
    // The arguments fill the placeholders in order: 97 as the percentage, then 2 as the number of
    // sessions. The exit figure lies above the 93 named in the empty description, so the text
    // tells of a gap between entering and leaving the drill.
    t.info.footer = localizedFormat(QStringLiteral("results.tile.drilled.footer"),
                                    QStringLiteral("Numbers above are lifetime. A letter leaves the drill once its "
                                                   "recent accuracy climbs back to %lld%%+ (after at least %lld drill "
                                                   "sessions)."),
                                    {kDrillExitAccuracy, kDrillMinSessions});
    return t;
}

TileSpec consistencyTile(const ResultsInputs& in)
{
    TileSpec t;
    t.caption = localizedText("results.tile.consistency.label", "CONSISTENCY");
    t.kind = TileValueKind::styledText;
    // Rounded to a whole percent, as on the share card, so a consistency of 87.4 reads “87%” in
    // both places.
    t.text = PercentFormat::digits(in.result.consistency, 0) + QLatin1Char('%');
    t.spokenValue = t.text;
    t.info.title = localizedText("results.tile.consistency.title", "Consistency");
    t.info.description =
        localizedText("results.tile.consistency.description",
                      "How even your typing speed was over the course of this session. Higher = steadier "
                      "rhythm; lower = lots of bursts and pauses.");
    t.info.footer =
        localizedText("results.tile.consistency.footer",
                      "Calculated from how much your per-second WPM varied during the session: the steadier "
                      "your speed, the higher the figure.");
    return t;
}

}  // namespace

TileSpec tileSpec(ResultsTileSlot slot, const ResultsInputs& inputs, const ThemeColors& palette)
{
    switch (slot) {
    case ResultsTileSlot::time:
        return timeTile(inputs);
    case ResultsTileSlot::streak:
        return streakTile(inputs);
    case ResultsTileSlot::stage:
        // This check is what allows stageTile to dereference the learn context.
        return inputs.learn ? stageTile(inputs) : sessionsTile(inputs);
    case ResultsTileSlot::progress:
        // A custom text takes the slot even in a learn session; the drilled letters appear only
        // without one.
        return inputs.customTextProgress ? progressTile(*inputs.customTextProgress) : drilledTile(inputs, palette);
    case ResultsTileSlot::consistency:
        return consistencyTile(inputs);
    }
    // Reached only by a slot value that matches no case above; the caller then gets a default
    // tile.
    return {};
}

QString letterListLabel(const QStringList& letters, LetterChipKind kind)
{
    // The noun is singular and the plural ending is a separate argument chosen from the count. Two
    // new letters F and J give “2”, the noun with its ending, a colon and “F, J”.
    const QString noun = kind == LetterChipKind::newLetter
                             ? localizedText("results.a11y.chip.newLetter", "new letter")
                             : localizedText("results.a11y.chip.drilledLetter", "drilled letter");
    return localizedFormat(QStringLiteral("results.a11y.chip.letterList"), QStringLiteral("%lld %@%@: %@"),
                           {letters.size(), noun, pluralSuffix(letters.size()), letters.join(QStringLiteral(", "))});
}

QString lifetimeAccuracyText(const QString& letter, const QMap<QString, double>& accuracies)
{
    // The map is keyed by upper-case letters, so “e” has to be looked up as “E” or it would seem
    // to have no data.
    const auto found = accuracies.constFind(letter.toUpper());
    // A missing letter is told apart from a stored 0, which is formatted as a real percentage.
    if (found == accuracies.cend())
        return localizedText("results.tile.drilled.noDataYet", "no data yet");
    // The stored value is already a percentage and is not multiplied: 91.6 reads “92% lifetime”.
    return localizedFormat(QStringLiteral("results.tile.drilled.lifetimeAccuracy"), QStringLiteral("%.0f%% lifetime"),
                           {*found});
}

}  // namespace tavlo::results
