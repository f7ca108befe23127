// Deleting, in the statistics window, a learn session of a stage the course
// lacks (taken in from another computer or an archive) rebuilds no stage:
// the course keeps its bests and its graduation.
#include "WindowFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// What the course shows of a track: its stages, its bests and its final test.
std::string courseShown(const LanguageLearnProgress& t)
{
    QStringList parts{QStringLiteral("stage %1/%2").arg(t.currentGroupIndex).arg(t.highestUnlockedGroup)};
    for (auto it = t.bestWpm.cbegin(); it != t.bestWpm.cend(); ++it)
        parts << QStringLiteral("%1 %2 wpm").arg(it.key()).arg(it.value());
    if (t.graduation) {
        const GraduationMission& m = t.graduation->finalTest;
        parts << QStringLiteral("final test %1 wpm%2%3%4").arg(m.bestWpm).arg(m.passed ? " passed" : "")
                     .arg(m.honors ? " honors" : "").arg(t.graduation->completed ? ", graduated" : "");
    }
    return parts.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

TEST(LearnStageWithinTheCourse, DeletingASessionOfAStageTheCourseLacksRebuildsNoStage)
{
    const QString track = QStringLiteral("en|qwerty_en");
    LearnProgress progress = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress& t = progress.languageProgress[track];
    t.highestUnlockedGroup = 15;
    t.currentGroupIndex = 15;
    t.bestWpm.insert(QStringLiteral("letter_g3"), 40);
    t.bestStars.insert(QStringLiteral("letter_g3"), 4.0);
    GraduationState graduation;
    graduation.finalTest = {true, true, false, 45, 99};
    graduation.completed = true;
    graduation.celebratedRank = 2;
    t.graduation = graduation;

    const QDateTime at = berlinTime(2025, 5, 20, 9);
    for (const qint64 stage : {17LL, 1000LL, -5LL}) {
        for (const bool rowLimit : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << (rowLimit ? ", lists at their limit" : ""));
            // At the limit the lists hold the newest row alone, and the
            // stage would be read again from the database.
            WindowFixture f(nullptr, rowLimit ? 1 : 0);
            f.save(learnAt(at, 16, 45, 99, 1));
            f.save(learnAt(at.addSecs(60), 3, 40, 98, 1));
            const SessionResult synced = learnAt(at.addSecs(120), stage, 70, 100, 0);
            f.save(synced);
            f.s.seal();
            f.load(progress);

            f.model->deleteLearnSession(synced.id, *f.s.store);
            f.tasks.completeAll();

            ASSERT_TRUE(f.model->learnProgress());
            const LanguageLearnProgress after = f.model->learnProgress()->languageProgress.value(track);
            EXPECT_EQ(courseShown(after), courseShown(t));
            EXPECT_EQ(after, t);
            EXPECT_EQ(f.saves.pendingCount(), 0u) << "nothing to save";
        }
    }
}
