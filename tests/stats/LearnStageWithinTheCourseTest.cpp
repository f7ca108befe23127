// Deleting, in the statistics window, a learn session of a stage the course
// lacks (taken in from another computer or an archive) rebuilds no stage:
// the course keeps its bests and its graduation.
#include "WindowFixture.h"

#include "model/Curriculum.h"
#include "stats/LearnCourseRules.h"
#include "stats/SessionFormatters.h"
#include "stats/models/HistoryStores.h"
#include "stats/models/LearnProgressTabViewModel.h"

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
        parts << QStringLiteral("final test %1 wpm%2%3%4")
                     .arg(m.bestWpm)
                     .arg(m.passed ? " passed" : "")
                     .arg(m.honors ? " honors" : "")
                     .arg(t.graduation->completed ? ", graduated" : "");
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

// The Learn tab reads a session's stage as the course does: its phase id
// where it names one, else its index. A session of a stage the course lacks
// counts in the tab's totals as practice for the course, and under no stage:
// not in the stage bests or the final test, not in the stage menu, not in a
// stage's history, and its row is labelled as a learn session without one.
TEST(LearnStageWithinTheCourse, TheLearnTabListsASessionOutsideTheCourseUnderNoStage)
{
    WindowFixture f;
    const QDateTime at = berlinTime(2025, 5, 20, 9);
    const auto learn = [&](int minute, qint64 index, const QString& phase, qint64 wpm) {
        SessionResult r = learnAt(at.addSecs(60 * minute), index, wpm, 99, 1);
        r.curriculumPhaseId = phase;
        return f.save(r);
    };
    const QUuid third = learn(0, 2, Curriculum::phaseId(2), 30);
    const QUuid capitals = learn(1, 5, Curriculum::phaseId(Curriculum::capitalsStage), 35);  // the phase decides
    const QUuid groupOf1000 = learn(2, 16, QStringLiteral("letter_g1000"), 70);
    const QUuid stage1001 = learn(3, 1000, Curriculum::phaseId(1000), 80);
    const QUuid largest = learn(4, 3, QStringLiteral("letter_g9223372036854775807"), 90);
    f.s.seal();
    f.load();

    LearnProgressTabViewModel& tab = f.model->learn();
    EXPECT_EQ(tab.filteredTotalLearnSessions(), 5) << "every session stays in the history";
    EXPECT_EQ(tab.filteredLearnBestWpm(), 90);
    EXPECT_EQ(tab.filteredLearnStageStats().keys(), (QList<qint64>{2, Curriculum::capitalsStage}));
    EXPECT_FALSE(tab.finalTestStatus().passed) << "a best of the final test from a stage the course lacks";
    const CourseStageRowModel finalRow = courseStageRowModel(Curriculum::finalTestStage, QStringLiteral("en"), 11,
                                                             tab.filteredLearnStageStats(), std::nullopt);
    EXPECT_EQ(finalRow.bestWpm, 0);

    LearnHistoryStore& history = *tab.learnHistory();
    const auto rowsOf = [&](const std::optional<QString>& stage) {
        history.setStageFilter(stage);
        tab.reloadLearnHistory();
        f.tasks.completeAll();
        return history.sessions();
    };
    const QList<SessionSummary> all = rowsOf(std::nullopt);
    EXPECT_EQ(history.availableStages(), (QStringList{"2", "11"}));
    QStringList menu;
    for (const QString& stage : history.availableStages())
        menu << learnStageLabel(stage, QStringLiteral("en"));
    EXPECT_FALSE(menu.join(' ').contains(QStringLiteral("1001"))) << menu.join(", ").toStdString();

    QHash<QUuid, QString> labels;
    for (const SessionSummary& row : all)
        labels.insert(row.id, row.contentLabel());
    ASSERT_EQ(labels.size(), 5);
    EXPECT_EQ(labels.value(capitals), learnStageTitle(Curriculum::capitalsStage, QStringLiteral("en")));
    SessionSummary noStage;
    noStage.wordSetId = QStringLiteral("learn");
    noStage.language = QStringLiteral("en");
    for (const QUuid& outside : {groupOf1000, stage1001, largest})
        EXPECT_EQ(labels.value(outside), noStage.contentLabel());

    struct Case {
        QString stage;
        QList<QUuid> rows;
    };
    const Case cases[] = {
        {QStringLiteral("2"), {third}}, {QStringLiteral("11"), {capitals}}, {QStringLiteral("5"), {}},
        {QStringLiteral("16"), {}},     {QStringLiteral("1000"), {}},       {QStringLiteral("3"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage.toStdString());
        QList<QUuid> ids;
        for (const SessionSummary& row : rowsOf(c.stage))
            ids << row.id;
        EXPECT_EQ(ids, c.rows);
    }
}
