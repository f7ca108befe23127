/*
 * Checks the text that updateUnlockProgressHint() builds from its two flags, accuracy met and
 * speed met, and the change notices that go with it. A test first calls make(), then ties a
 * ChangeLog to that engine, so only later updates are logged. take() hands out the names logged
 * since the last take(), which lets one log check several updates in a row.
 */
#include "LearnEngineTestSupport.h"

#include "platform/Localized.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using ProgressHint = LearnEngineFixture;

TEST_F(ProgressHint, NamesTheMissedGoalsAccuracyFirst)
{
    struct Case {
        bool accuracyMet;
        bool wpmMet;
        std::optional<QString> hint;
    };
    const Case cases[] = {
        {false, true, QStringLiteral("Need 95% accuracy to unlock next stage")},
        {true, false, QStringLiteral("Need 25 WPM to unlock next stage")},
        {false, false, QStringLiteral("Need 95% accuracy + 25 WPM to unlock next stage")},
        {true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accuracyMet << c.wpmMet);
        make();
        ChangeLog changes(*engine);
        engine->updateUnlockProgressHint(c.accuracyMet, c.wpmMet);
        EXPECT_EQ(engine->unlockProgressHint(), c.hint);
        // An absent hint that stays absent tells nobody.
        EXPECT_EQ(changes.take(), c.hint ? QStringList{"unlockProgressHint"} : QStringList());
        // The same flags give the same text, so the second update must stay silent even when a
        // hint is set.
        engine->updateUnlockProgressHint(c.accuracyMet, c.wpmMet);
        EXPECT_EQ(changes.take(), QStringList());
    }
}

TEST_F(ProgressHint, BothGoalsMetClearsAHintThatWasSet)
{
    make();
    engine->updateUnlockProgressHint(false, false);
    ChangeLog changes(*engine);
    engine->updateUnlockProgressHint(true, true);
    EXPECT_FALSE(engine->unlockProgressHint());
    EXPECT_EQ(changes.take(), QStringList{"unlockProgressHint"});
}

// The parts are looked up in the interface language and joined there.
TEST_F(ProgressHint, TheTextsComeFromTheInterfaceLanguage)
{
    // In the patterns %lld takes the goal's number and %% prints one percent sign, giving "95%
    // Genauigkeit". The parts are joined with " + " and put in for %@.
    setLocalizedLookup([](const QString& key, const QString& englishDefault) {
        static const QMap<QString, QString> german{
            {"learn.progressHint.accuracy", "%lld%% Genauigkeit"},
            {"learn.progressHint.wpm", "%lld WpM"},
            {"learn.progressHint.full", "Noch %@ zum Freischalten der nächsten Stufe"},
        };
        return german.value(key, englishDefault);
    });
    make();
    engine->updateUnlockProgressHint(false, false);
    // The hint is already finished text by now, so the lookup can be removed before the check and
    // does not reach later tests.
    setLocalizedLookup(nullptr);
    EXPECT_EQ(engine->unlockProgressHint(),
              QString::fromUtf8("Noch 95% Genauigkeit + 25 WpM zum Freischalten der nächsten Stufe"));
}

}  // namespace
