// The learn engine's state: creation, the observed properties, the track
// switches and what is derived from the current track.

#include "learn/LearnEngine.h"

#include "diagnostics/DiagnosticLogger.h"
#include "model/Curriculum.h"
#include "model/Unicode.h"
#include "platform/Clock.h"
#include "platform/LocalizedFormat.h"
#include "platform/Observable.h"
#include "platform/SerialQueue.h"
#include "settings/AppSettings.h"
#include "settings/SettingDeclarations.h"

#include <algorithm>
#include <mutex>

namespace tavlo {
namespace {

// Both flag writes and the destructor reach the queue through this function, so the destructor
// waits on the very queue the writes went to. Being serial, it keeps them in call order: when a
// flag is set twice, the later value is the one that stays.
SerialQueue& defaultsQueue()
{
    return SerialQueue::named(QStringLiteral("com.tavlo.learn.defaults"));
}

}  // namespace

// Each null service falls back to the app's own. The store and the clock are kept as references,
// so whatever is passed in must outlive the engine. The steps in the body build on each other:
// progress and track first, then the group index looked up with them, and the unlocked letters
// last.
LearnEngine::LearnEngine(Services services, QObject* parent)
    : QObject(parent),
      services_(services),
      defaults_(services.defaults ? *services.defaults : Setting::standardStore()),
      clock_(services.clock ? *services.clock : Clock::system())
{
    progress_ = LearnProgress::load(AppSettings::activeProfileId(defaults_));
    currentLanguage_ = QStringLiteral("en");
    currentLayoutId_ = Curriculum::defaultLayoutId(currentLanguage_);
    // Made from the language and the layout set just above, so it has to follow them. Every lookup
    // of the current track in the progress uses this key.
    trackKey_ = LearnEngineState::trackKey();
    refreshGroupIndex();
    // The stage choice is only read; the final-test flag goes through its
    // setter and so is written back.
    userSelectedRegularStage_ = Setting::value(Setting::learnUserSelectedRegularStage, defaults_);
    setIsGraduationTestActive(Setting::value(Setting::learnGraduationTestActive, defaults_));
    // Needs the progress and the track key in place, because it completes the entry stored under
    // that key. The change is made in memory only.
    backfillBestStars();
    recomputeUnlockedLetters();
}

// A queued write holds a pointer to the store and none to the engine. The wait therefore protects
// the store: once the destructor is done, its owner may destroy it.
LearnEngine::~LearnEngine()
{
    // The queued flag writes reach the defaults, which outlive the engine.
    defaultsQueue().drain();
}

QStringList LearnEngine::sortedLetters(const QSet<QString>& letters)
{
    // A QSet has no fixed order, so the same letters could come out differently from one run to
    // the next. Sorting makes the lists stable; the default comparison is case-sensitive and puts
    // "B" before "a".
    QStringList list(letters.begin(), letters.end());
    list.sort();
    return list;
}

DiagnosticLogger& LearnEngine::liveLog() const
{
    return services_.logger ? *services_.logger : DiagnosticLogger::shared();
}

// ---------------------------------------------------------------- properties

void LearnEngine::setProgress(const LearnProgress& progress)
{
    // The group index is refreshed before the signal, so a listener that reads currentGroupIndex()
    // gets the stage of the new progress. The unlocked letters are not touched here; applyProfile
    // recomputes them afterwards.
    progress_ = progress;
    refreshGroupIndex();
    Q_EMIT progressChanged();
}

void LearnEngine::setCurrentLanguage(const QString& language)
{
    // The mutex is recursive, which lets switchLanguage and applyProfile call this while they
    // already hold it.
    std::lock_guard lock(generatorLock());
    // The key and the group index depend on the language, so they are derived again only when it
    // really changed. The layout stays as it was, and the unlocked letters are left to the caller.
    if (setIfChanged(this, currentLanguage_, language, &LearnEngine::currentLanguageChanged)) {
        trackKey_ = LearnEngineState::trackKey();
        refreshGroupIndex();
    }
}

void LearnEngine::setCurrentLayoutId(const QString& layoutId)
{
    std::lock_guard lock(generatorLock());
    if (setIfChanged(this, currentLayoutId_, layoutId, &LearnEngine::currentLayoutIdChanged)) {
        trackKey_ = LearnEngineState::trackKey();
        refreshGroupIndex();
    }
}

void LearnEngine::setUnlockedLetters(const QSet<QString>& letters)
{
    std::lock_guard lock(generatorLock());
    setIfChanged(this, unlockedLetters_, letters, &LearnEngine::unlockedLettersChanged);
}

void LearnEngine::setUnlockMessage(const std::optional<QString>& message)
{
    setIfChanged(this, unlockMessage_, message, &LearnEngine::unlockMessageChanged);
}

void LearnEngine::setLastUnlockKind(const std::optional<LearnUnlockKind>& kind)
{
    setIfChanged(this, lastUnlockKind_, kind, &LearnEngine::lastUnlockKindChanged);
}

void LearnEngine::setWeakLetterHint(const std::optional<QString>& hint)
{
    setIfChanged(this, weakLetterHint_, hint, &LearnEngine::weakLetterHintChanged);
}

void LearnEngine::setUnlockProgressHint(const std::optional<QString>& hint)
{
    setIfChanged(this, unlockProgressHint_, hint, &LearnEngine::unlockProgressHintChanged);
}

void LearnEngine::setSession(const SessionTracker& session)
{
    session_ = session;
    Q_EMIT sessionChanged();
}

void LearnEngine::setProgressSnapshot(const std::optional<LearnProgress>& snapshot)
{
    progressSnapshot_ = snapshot;
    Q_EMIT progressSnapshotChanged();
}

void LearnEngine::setUserSelectedRegularStage(bool selected)
{
    setIfChanged(this, userSelectedRegularStage_, selected, &LearnEngine::userSelectedRegularStageChanged);
    // Runs even when the value did not change. After a profile switch the new profile's flag may
    // equal the old one, and it still has to be queued under the new profile. It reads the member,
    // so the assignment must come first.
    persistUserSelectedRegularStage();
}

void LearnEngine::setIsGraduationTestActive(bool active)
{
    setIfChanged(this, isGraduationTestActive_, active, &LearnEngine::isGraduationTestActiveChanged);
    persistGraduationTestActive();
}

void LearnEngine::setLastFinalTestResult(const std::optional<FinalTestResult>& result)
{
    lastFinalTestResult_ = result;
    Q_EMIT lastFinalTestResultChanged();
}

void LearnEngine::setLastSessionStars(std::optional<double> stars)
{
    setIfChanged(this, lastSessionStars_, stars, &LearnEngine::lastSessionStarsChanged);
}

void LearnEngine::setLastSessionEffectiveAccuracy(std::optional<double> accuracy)
{
    setIfChanged(this, lastSessionEffectiveAccuracy_, accuracy, &LearnEngine::lastSessionEffectiveAccuracyChanged);
}

void LearnEngine::setLastEvaluatedGroupIndex(qint64 index)
{
    setIfChanged(this, lastEvaluatedGroupIndex_, index, &LearnEngine::lastEvaluatedGroupIndexChanged);
}

void LearnEngine::setSessionDelta(const LearnSessionDelta& delta)
{
    sessionDelta_ = delta;
    Q_EMIT sessionDeltaChanged();
}

// ---------------------------------------------------------------- flags

void LearnEngine::persistUserSelectedRegularStage()
{
    persistFlag(Setting::learnUserSelectedRegularStage, userSelectedRegularStage_);
}

void LearnEngine::persistGraduationTestActive()
{
    persistFlag(Setting::learnGraduationTestActive, isGraduationTestActive_);
}

// The value and the profile id are copied into the queued job, while the setting is captured by
// reference and must still exist when the job runs.
void LearnEngine::persistFlag(const FlagSetting& setting, bool value)
{
    // The profile is taken now, with the value: a write still queued when
    // the profile switches must land under the profile it was made for.
    const QString profileId = AppSettings::activeProfileId(defaults_);
    UserDefaults* store = &defaults_;
    defaultsQueue().async([store, &setting, value, profileId] { Setting::set(setting, value, *store, profileId); });
}

// ---------------------------------------------------------------- the track

LanguageLearnProgress LearnEngine::currentLanguageProgress() const
{
    // Returns a copy, so edits to it have no effect until they are handed to
    // setCurrentLanguageProgress.
    return progress_.languageProgress.value(trackKey_);
}

void LearnEngine::setCurrentLanguageProgress(const LanguageLearnProgress& track)
{
    setLanguageProgress(trackKey_, track);
}

void LearnEngine::setLanguageProgress(const QString& trackKey, const LanguageLearnProgress& track)
{
    // Replaces the whole entry. A copy taken earlier and stored now overwrites whatever changed in
    // that track in between, so read, edit and store belong close together.
    progress_.languageProgress.insert(trackKey, track);
    if (trackKey == trackKey_)
        refreshGroupIndex();
    Q_EMIT progressChanged();
}

void LearnEngine::refreshGroupIndex()
{
    // Read here without the lock: only this thread writes the progress. The
    // lock is taken only for a real change, so a session start or cancel
    // never waits for a refill.
    const auto track = progress_.languageProgress.constFind(trackKey_);
    // A track without an entry counts as being at group 0, the first stage.
    const qint64 group = track == progress_.languageProgress.cend() ? 0 : track->currentGroupIndex;
    if (group == groupIndex_)
        return;
    std::lock_guard lock(generatorLock());
    groupIndex_ = group;
}

void LearnEngine::recomputeUnlockedLetters()
{
    // Reads the group index and the language, so call it after both are up to date.
    setUnlockedLetters(Curriculum::unlockedLetters(groupIndex_, currentLanguage_));
}

void LearnEngine::backfillBestStars()
{
    // Works on a copy and stores it once at the end, which gives one progressChanged however many
    // stages are filled in. The loop walks bestAccuracy and inserts only into bestStars, so its
    // iterators stay valid.
    LanguageLearnProgress track = currentLanguageProgress();
    for (auto it = track.bestAccuracy.cbegin(); it != track.bestAccuracy.cend(); ++it) {
        if (track.bestStars.contains(it.key()))
            continue;
        // The star rule's speed bonus needs a stored best speed.
        const qint64 wpm = track.bestWpm.value(it.key(), 0);
        // A stage without a stored speed is graded with 0 WPM: a best accuracy of 96 alone gives
        // stars(0, 96).
        track.bestStars.insert(it.key(), stars(wpm, it.value()));
    }
    // Written even when nothing was filled in: the track then has an entry.
    setCurrentLanguageProgress(track);
}

void LearnEngine::clearDrillStateForSwitch()
{
    // Only the practice drill letters go; the rest of the tracker, its weak letters included,
    // stays.
    session_.practiceDrillLetters.clear();
    Q_EMIT sessionChanged();
    generator_.resetForSwitch();
}

void LearnEngine::switchLanguage(const QString& language)
{
    // Held across all the steps, so a background refill sees the track either before or after the
    // switch and never a new language with old letters.
    std::lock_guard lock(generatorLock());
    // Comes before the switch and names no track, so the pending practice records of every track
    // are flushed.
    flushPracticeEMAOverrides();
    setCurrentLanguage(language);
    recomputeUnlockedLetters();
    clearDrillStateForSwitch();
}

void LearnEngine::switchLayout(const QString& layoutId)
{
    // Checked before the lock, so choosing the current layout again neither waits for a refill nor
    // clears the drill letters.
    if (layoutId == currentLayoutId_)
        return;
    std::lock_guard lock(generatorLock());
    flushPracticeEMAOverrides();
    setCurrentLayoutId(layoutId);
    recomputeUnlockedLetters();
    clearDrillStateForSwitch();
}

void LearnEngine::applyProfile(const LearnProgress& progress, const QString& language, const QString& layoutId)
{
    std::lock_guard lock(generatorLock());
    // The group index is first looked up under the old track key here, and again by the two
    // setters below if they change the key. When the new profile uses the same language and
    // layout, those setters do nothing and this lookup is the one that counts.
    setProgress(progress);
    setCurrentLanguage(language);
    setCurrentLayoutId(layoutId);
    backfillBestStars();
    recomputeUnlockedLetters();
    // Both through their setters, so both are written for the new profile.
    setUserSelectedRegularStage(Setting::value(Setting::learnUserSelectedRegularStage, defaults_));
    // The write is queued under the profile active at this moment, so the active profile must
    // already be the new one when applyProfile is called.
    setIsGraduationTestActive(Setting::value(Setting::learnGraduationTestActive, defaults_));
    clearDrillStateForSwitch();
}

// ---------------------------------------------------------------- derived

QStringList LearnEngine::currentGroupLetters() const
{
    // Phases are asked first; a stage without phase labels falls through to the letters of its
    // group.
    if (auto labels = Curriculum::phaseKeyLabels(groupIndex_, currentLanguage_))
        return *labels;
    return Curriculum::groupLetters(groupIndex_, currentLanguage_);
}

QStringList LearnEngine::currentWeakLetters() const
{
    // Both ends are included: stage 2 gives an empty list, stage 3 is the first that can give
    // letters.
    if (groupIndex_ < kFirstDrillStage || groupIndex_ > Curriculum::numbersStage)
        return {};
    return sortedLetters(weakLettersNow(currentLanguageProgress()));
}

QSet<QString> LearnEngine::weakLettersNow(const LanguageLearnProgress& track) const
{
    return findWeakLetters(unlockedLetters_, track.letterStats, session_.weakLetters);
}

QStringList LearnEngine::sessionDrillLetters() const
{
    // The drill set was chosen when the session started. Intersecting it leaves out letters that
    // have since been locked, for instance by a switch of track, without changing the session
    // itself.
    return sortedLetters(session_.weakLetters & unlockedLetters_);
}

QString LearnEngine::currentStageTitle() const
{
    const qint64 g = groupIndex_;
    if (auto name = Curriculum::phaseName(g))
        return *name;
    // Group indexes count from 0 and titles from 1, so group 0 reads "Stage 1". An index past the
    // letter groups that is no phase either falls through to "Complete".
    if (g < Curriculum::letterGroups(currentLanguage_).size())
        return localizedFormat(QStringLiteral("learn.stage.numbered"), QStringLiteral("Stage %lld"), {g + 1});
    return localized(QStringLiteral("learn.stage.complete"), QStringLiteral("Complete"));
}

LearnEngine::LearnGenSnapshot LearnEngine::generationContext() const
{
    // Everything is copied, so a text can be made from the result while the engine's own state
    // moves on.
    LearnGenSnapshot context;
    context.groupIndex = groupIndex_;
    context.unlockedLetters = unlockedLetters_;
    context.isAdvancedPhase = groupIndex_ >= Curriculum::capitalsStage && groupIndex_ <= Curriculum::numbersStage;
    context.isGraduationTest = isGraduationTestActive_;
    context.weakLetters = session_.weakLetters;
    const auto track = progress_.languageProgress.constFind(trackKey_);
    if (track != progress_.languageProgress.cend()) {
        for (auto it = track->letterStats.cbegin(); it != track->letterStats.cend(); ++it) {
            // A letter stays on watch while at least 1 is left on its count; at 0 it drops out.
            // Keys of more than one character are passed over, since the statistics map is not
            // limited to single ones here.
            if (it->watchRemaining >= 1 && text::isSingleCharacter(it.key()))
                context.watchLetters.insert(it.key());
        }
    }
    return context;
}

double LearnEngine::bestStarsForStage(qint64 stageIndex) const
{
    const auto track = progress_.languageProgress.constFind(trackKey_);
    // A missing track and a stage never graded both give 0, which cannot be mistaken for a grade,
    // as those start at 1.0.
    if (track == progress_.languageProgress.cend())
        return 0;
    return track->bestStars.value(Curriculum::phaseId(stageIndex), 0);
}

// ---------------------------------------------------------------- practice records

void LearnEngine::setPracticeEMAOverride(const QString& trackKey, const QString& letter, const LetterMastery& mastery)
{
    // The first record of a track creates its map. A second one for the same letter replaces the
    // first, so the caller must pass the complete updated mastery and not just a difference.
    practiceEMAOverrides_[trackKey].insert(letter, mastery);
}

QMap<QString, LetterMastery> LearnEngine::takePracticeEMAOverrides(const QString& trackKey)
{
    // Removes the records as it returns them, so each is handed out once. A track with nothing
    // pending gives an empty map.
    return practiceEMAOverrides_.take(trackKey);
}

// ---------------------------------------------------------------- the generator

QString LearnEngine::generateLearnText(WordListProvider& provider, const QString& language,
                                       const CharacterResolver* resolver, const LearnGenSnapshot& context,
                                       Random& random)
{
    return generator_.generateLearnText(provider, language, resolver, context, random);
}

void LearnEngine::invalidateWordCaches()
{
    generator_.invalidateWordCaches();
}

QSet<QString> LearnEngine::findWeakLetters(const QSet<QString>& letters, const QMap<QString, LetterMastery>& statistics,
                                           const QSet<QString>& drilled)
{
    return LearnTextGenerator::findWeakLetters(letters, statistics, drilled);
}

LetterMastery LearnEngine::practiceMastery(const QString& trackKey, const QString& letter)
{
    return generator_.practiceMastery(trackKey, letter);
}

void LearnEngine::flushPracticeEMAOverrides(const std::optional<QString>& trackKey)
{
    // The engine holds the pending records, but the generator does the flushing; it was built with
    // this engine as its LearnEngineState, the interface that offers takePracticeEMAOverrides and
    // setLanguageProgress.
    generator_.flushPracticeEMAOverrides(trackKey);
}

}  // namespace tavlo
