/*
 * Captures what the learning engine has just unlocked and words it as a headline, a subtitle and
 * an accessibility announcement. fromEngine copies the engine's state into a celebration, and
 * UnlockPresentation::of reduces that to one of five cases held in a variant. The text methods
 * then choose their wording by the case, with English text beside each localization key.
 */
#include "learn/UnlockCelebration.h"

#include "learn/LearnEngine.h"
#include "model/Curriculum.h"
#include "platform/LocalizedFormat.h"

namespace tavlo {
namespace {

// The message without the exclamation marks that open or close it; marks
// inside it stay.
QString withoutOuterExclamations(const QString& message)
{
    // Both loops stop where the ends meet, so a message of marks alone becomes empty. "!Go! Now!!"
    // becomes "Go! Now".
    qsizetype first = 0;
    qsizetype last = message.size();
    while (first < last && message.at(first) == QLatin1Char('!'))
        ++first;
    while (last > first && message.at(last - 1) == QLatin1Char('!'))
        --last;
    return message.mid(first, last - first);
}

// Merges the lambdas' call operators into one object, so std::visit picks the lambda by the type
// held. With no catch-all lambda, a case added to the variant will not compile until both visits
// handle it.
template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

// Takes the engine's current stage as the one unlocked, so the engine must already have moved on
// to it. Each call makes a new id, even for the same unlock.
UnlockCelebration UnlockCelebration::fromEngine(const LearnEngine& engine, const KeyboardLayoutDefinition& layout)
{
    const qint64 stage = engine.currentGroupIndex();
    const QString language = engine.currentLanguage();
    const QSet<QString> focus = Curriculum::stageCharacters(stage, language);
    QSet<QString> prior;
    // At stage 0 nothing comes earlier, and `prior` stays empty.
    for (qint64 earlier = 0; earlier < stage; ++earlier)
        prior.unite(Curriculum::stageCharacters(earlier, language));
    // Keeps the two sets apart: a character that returns in this stage counts as focus only.
    prior.subtract(focus);
    // The values are matched by position, so their order matters. The stage number counts from 1
    // (index 4 shows as 5) and is left out for a stage that has a phase name.
    return UnlockCelebration{
        QUuid::createUuid(),
        engine.unlockMessage().value_or(QString()),
        engine.lastUnlockKind(),
        Curriculum::phaseName(stage) ? std::nullopt : std::optional<qint64>(stage + 1),
        engine.currentGroupLetters(),
        focus,
        prior,
        layout,
    };
}

UnlockPresentation UnlockPresentation::of(const UnlockCelebration& celebration)
{
    return of(celebration.unlockKind, celebration.unlockedStageNumber, celebration.message);
}

// The order decides the case: no kind gives Generic with the message, and whatever is neither
// letters nor an advanced phase ends as FinalTest. A new kind would land there too unless it is
// tested first.
UnlockPresentation UnlockPresentation::of(const std::optional<LearnUnlockKind>& kind,
                                          std::optional<qint64> unlockedStageNumber, const QString& message)
{
    if (!kind)
        return Generic{message};
    if (const LearnUnlockKind::Letters* letters = kind->asLetters()) {
        // A stage number takes precedence over the letters, which are then not carried along.
        if (unlockedStageNumber)
            return Stage{*unlockedStageNumber};
        // An empty `list` here makes the subtitle use its general wording; the letters a and b
        // would give "a, b".
        if (letters->newLetters.isEmpty())
            return Letters{};
        return Letters{letters->newLetters.join(QStringLiteral(", "))};
    }
    if (const LearnUnlockKind::AdvancedPhase* phase = kind->asAdvancedPhase())
        return Phase{phase->name};
    return FinalTest{};
}

// Generic has a fixed headline; its own message appears in the subtitle instead.
QString UnlockPresentation::headline() const
{
    return std::visit(Overloaded{
                          [](const Stage& s) {
                              return localizedFormat(QStringLiteral("learn.unlock.stage.headline"),
                                                     QStringLiteral("Stage %lld Unlocked!"), {s.number});
                          },
                          [](const Letters&) {
                              return localized(QStringLiteral("learn.unlock.letters.headline"),
                                               QStringLiteral("New Letters Unlocked!"));
                          },
                          [](const Phase& p) {
                              return localizedFormat(QStringLiteral("learn.unlock.phase.headline"),
                                                     QStringLiteral("%@ Unlocked!"), {p.name});
                          },
                          [](const Generic&) {
                              return localized(QStringLiteral("learn.unlock.generic.headline"),
                                               QStringLiteral("Next Stage Unlocked!"));
                          },
                          [](const FinalTest&) {
                              return localized(QStringLiteral("learn.unlock.finalTest.headline"),
                                               QStringLiteral("Final Test Unlocked!"));
                          },
                      },
                      value_);
}

// Stage has no subtitle, so callers must expect an empty string.
QString UnlockPresentation::subtitle() const
{
    return std::visit(Overloaded{
                          [](const Stage&) { return QString(); },
                          [](const Letters& l) {
                              if (!l.list || l.list->isEmpty())
                                  return localized(QStringLiteral("learn.unlock.letters.subtitle"),
                                                   QStringLiteral("New letters will be added"));
                              return localizedFormat(QStringLiteral("learn.unlock.letters.subtitleWithList"),
                                                     QStringLiteral("New letters will be added — %@"), {*l.list});
                          },
                          [](const Phase& p) {
                              return localizedFormat(QStringLiteral("learn.unlock.phase.subtitle"),
                                                     QStringLiteral("%@ will be mixed in next"), {p.name});
                          },
                          [](const Generic& g) { return withoutOuterExclamations(g.message); },
                          [](const FinalTest&) {
                              return localized(QStringLiteral("learn.unlock.finalTest.subtitle"),
                                               QStringLiteral("Final test is ready — show what you've learned"));
                          },
                      },
                      value_);
}

// `message` is used only for Stage, which holds no text of its own. Its outer exclamation marks go
// because the format adds a full stop: "Well done!" for stage 5 gives "Stage 5 unlocked. Well
// done." in the English wording. Generic returns the message it holds, marks included.
QString UnlockPresentation::accessibilityAnnouncement(const QString& message) const
{
    if (const auto* stage = std::get_if<Stage>(&value_))
        return localizedFormat(QStringLiteral("learn.a11y.unlock.stage"), QStringLiteral("Stage %lld unlocked. %@."),
                               {stage->number, withoutOuterExclamations(message)});
    if (const auto* generic = std::get_if<Generic>(&value_))
        return generic->message;
    // Reached only by the cases that have a subtitle; Stage would leave a trailing space here.
    return headline() + QLatin1Char(' ') + subtitle();
}

}  // namespace tavlo
