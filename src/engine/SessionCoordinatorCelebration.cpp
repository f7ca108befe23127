// The learn course's screens: the course-finished test, the final test's
// start, the unlock celebration, the introduction card and the heat map of
// the course-complete screen.
#include "engine/SessionCoordinator.h"

#include "appmodel/AppViewModel.h"
#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/PhysicalLayout.h"
#include "keyboard/ShiftOnlyCharacters.h"
#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "stats/HeatRamp.h"

namespace tavlo {

// Supplies the learn course's screens from the learn engine's current state and starts the final
// test. The celebration, the introduction card and the heat map each pair the engine's data with
// the layout definition for the current physical keyboard. The celebration is withheld once the
// course counts as finished, and the heat map is the one result kept between calls.
bool SessionCoordinator::isCourseFinished() const
{
    return LearnEngine::isCourseComplete(learnEngine_->currentLanguageProgress());
}

void SessionCoordinator::startFinalTest()
{
    learnEngine_->startFinalTest();
    prepareFreshText();
}

std::optional<UnlockCelebration> SessionCoordinator::makeUnlockCelebration() const
{
    const LearnEngine& learn = *learnEngine_;
    const std::optional<LearnUnlockKind>& kind = learn.lastUnlockKind();
    // The mode, a stored result on screen, a lacking message or kind, a final-test unlock and a
    // finished course each rule the celebration out. The test of kind has to stay ahead of
    // kind->isFinalTest(), which reads the optional's value.
    if (appViewModel_->mode() != AppMode::learn || historicalResult_ || !learn.unlockMessage() || !kind
        || kind->isFinalTest() || isCourseFinished())
        return std::nullopt;
    return UnlockCelebration::fromEngine(
        learn, layoutProvider_->layoutDefinition(learn.currentLayoutId(), appViewModel_->physicalLayout()));
}

SessionCoordinator::LearnIntroContent SessionCoordinator::learnIntroContent() const
{
    const QString language = learnEngine_->currentLanguage();
    // Group and stage 0 are fixed here, whatever stage the learner has reached, so there are no
    // earlier keys to list.
    return LearnIntroContent{
        .firstLessonLetters = Curriculum::groupLetters(0, language),
        .focusKeys = Curriculum::stageCharacters(0, language),
        .priorKeys = {},
        .layout = layoutProvider_->layoutDefinition(learnEngine_->currentLayoutId(), appViewModel_->physicalLayout()),
    };
}

SessionCoordinator::CourseCompleteHeatmap SessionCoordinator::courseCompleteHeatmap()
{
    const LearnEngine& learn = *learnEngine_;
    const LanguageLearnProgress track = learn.currentLanguageProgress();
    const PhysicalLayout physical = appViewModel_->physicalLayout();
    // The keyboard's shape and the profile belong in it too: either changes
    // the picture while the counts may stay equal.
    const QString signature = QStringList{learn.currentLayoutId(),
                                          learn.trackKey(),
                                          QString::number(track.letterStats.size()),
                                          QString::number(track.highestUnlockedGroup),
                                          PhysicalLayouts::rawValue(physical),
                                          sessionStore_->profileId()}
                                  .join(QLatin1Char('|'));
    if (courseCompleteHeatmapCache_ && courseCompleteHeatmapCache_->first == signature)
        return courseCompleteHeatmapCache_->second;

    CourseCompleteHeatmap map{layoutProvider_->layoutDefinition(learn.currentLayoutId(), physical), {}, {}};
    for (auto it = track.letterStats.cbegin(); it != track.letterStats.cend(); ++it) {
        // A letter without attempts gets no entry in either map, which also keeps the division
        // below from dividing by zero.
        if (it->total <= 0)
            continue;
        // Heat is the share typed correctly, from 0 to 1: 45 correct of 50 gives 90.0, stored as
        // 0.9.
        map.heat.insert(it.key(), (double(it->correct) / double(it->total) * 100.0) / 100.0);
        map.counts.insert(it.key(), it->total);
    }
    addShiftHeatEntry(map.heat, map.counts, shiftOnlyCharacters(map.layout));
    // There is a single entry, so going back to an earlier track or keyboard builds its map again.
    courseCompleteHeatmapCache_ = CourseCompleteHeatmapCache{signature, map};
    return map;
}

}  // namespace tavlo
