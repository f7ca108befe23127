/*
 * Copies the settings and the learn state into a plain value at one moment, so that later changes
 * in either model do not reach a session already under way.
 */
#include "engine/SessionConfig.h"

#include "appmodel/AppViewModel.h"
#include "learn/LearnEngine.h"

namespace tavlo {

SessionConfig SessionConfig::capture(const AppViewModel& app, const LearnEngine& learn)
{
    // The profile id stays empty, since neither model is asked for it; the caller has to set it.
    SessionConfig config;
    config.mode = app.mode();
    config.languageCode = app.language().rawValue();
    config.layoutId = app.selectedLogicalLayoutId();
    config.wordSetId = app.effectiveWordSetId();
    config.punctuation = app.punctuationEnabled();
    config.numbers = app.numbersEnabled();
    config.capitals = app.capitalsEnabled();
    config.smartDrill = app.smartDrillEnabled();
    config.finalTestActive = learn.isGraduationTestActive();
    config.currentGroupIndex = learn.currentLanguageProgress().currentGroupIndex;
    config.weakLetters = learn.session().weakLetters;
    config.practiceDrillLetters = learn.session().practiceDrillLetters;
    return config;
}

}  // namespace tavlo
