// A learn session from another computer whose stage the course does not
// have counts as practice for the course: it stays in the history and its
// keys count for the letters, but it moves no stage and sets no best. Seen
// where the user sees the course: the stage menu and the statistics.
#include "RouterFixture.h"

#include "db/SessionStore.h"
#include "learn/views/LessonPickerRules.h"
#include "model/UuidText.h"
#include "platform/cloud/Record.h"
#include "platform/cloud/RecordIdentity.h"
#include "stats/LearnCourseRules.h"
#include "sync/SessionCloudCodec.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class LearnStageWithinTheCourse : public RouterFixture {
protected:
    SessionStore& store() { return coordinator->sessionStore(); }

    // The session as this computer takes it from the sync folder: through
    // the record codec, then into the history.
    void arrivesFromAnotherComputer(const SessionResult& result)
    {
        const cloud::Record record =
            SessionCloudCodec::makeRecord(result,
                                          cloud::RecordID{DatabaseUuid::toStored(result.id),
                                                          cloud::ZoneID{QString::fromLatin1(cloud::kSessionsZoneName)}},
                                          QStringLiteral("default"));
        ASSERT_TRUE(store().saveSession(SessionCloudCodec::sessionResult(record)));
        coordinator->refreshAfterInboundSync();
        runLearnReads();
    }

    // What the stage menu and the statistics' overview show of the track.
    struct Shown {
        QString menuTitle;
        int reachableStages = 0;
        QString stageReached;
        friend bool operator==(const Shown&, const Shown&) = default;
        friend void PrintTo(const Shown& s, std::ostream* out)
        {
            *out << "menu \"" << s.menuTitle.toStdString() << "\", " << s.reachableStages
                 << " stages reachable, stage reached " << s.stageReached.toStdString();
        }
    };
    Shown shown()
    {
        const LessonPickerSnapshot menu = readLessonPickerSnapshot(learn());
        Shown s;
        s.menuTitle = LessonPicker::selectorTitle(menu);
        for (int i = 0; i <= LessonPicker::kFinalTestIndex; ++i)
            s.reachableStages += LessonPicker::isReachable(menu, i) ? 1 : 0;
        s.stageReached = learnOverviewTexts(learn().currentLanguageProgress(), 30, 4, 600, SpeedUnit::wpm).stageReached;
        return s;
    }
};

TEST_F(LearnStageWithinTheCourse, ASyncedSessionOfAStageTheCourseLacksMovesNoStage)
{
    struct Case {
        const char* name;
        qint64 index;
        QString phaseId;
    };
    const Case cases[] = {
        {"stage 1000", 1000, Curriculum::phaseId(1000)},
        {"stage -1000", -1000, Curriculum::phaseId(-1000)},
        {"stage 17, one past the final test", 17, Curriculum::phaseId(17)},
        {"a letter group of the largest integer", 3, QStringLiteral("letter_g9223372036854775807")},
        {"a letter group of 1000 with the index of the final test", 16, QStringLiteral("letter_g1000")},
        // The course has eleven letter groups: a twelfth names no stage, though
        // its number is a stage's.
        {"a letter group past the letters, at stage 4's index", 3, QStringLiteral("letter_g13")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A course at its third stage, its history behind it.
        learn().setCurrentLanguageProgress(LanguageLearnProgress{});
        database->write([](Connection& db) { db.execute(QStringLiteral("DELETE FROM sessions")); });
        for (qint64 stage = 0; stage < 3; ++stage)
            storeLearnSession(store(), stage, 30, 97, QStringLiteral("e"), 9, 10);
        coordinator->refreshAfterInboundSync();
        runLearnReads();
        const Shown before = shown();
        ASSERT_EQ(before, (Shown{QStringLiteral("Stage 3"), 3, QStringLiteral("3/17")}));
        const QStringList bestsBefore = learn().currentLanguageProgress().bestWpm.keys();

        SessionResult neighbour =
            resultAt(QDateTime(QDate(2024, 3, 2), QTime(9, 0), Qt::UTC), 40, QStringLiteral("learn"), 98);
        neighbour.language = QStringLiteral("en");
        neighbour.layoutId = QStringLiteral("qwerty_en");
        neighbour.learnGroupIndex = c.index;
        neighbour.curriculumPhaseId = c.phaseId;
        neighbour.correctByCharacter = {{QStringLiteral("e"), 5}};
        neighbour.errorsByCharacter = {};
        arrivesFromAnotherComputer(neighbour);

        EXPECT_EQ(shown(), before);
        const LanguageLearnProgress track = learn().currentLanguageProgress();
        EXPECT_EQ(track.currentGroupIndex, 2);
        EXPECT_EQ(track.highestUnlockedGroup, 2);
        EXPECT_EQ(track.bestWpm.keys(), bestsBefore) << "a best of a stage the course lacks";
        // Kept in the history, and its keys count for the letters.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sessions")), 4);
        EXPECT_EQ(track.letterStats.value(QStringLiteral("e")).total, 35);
    }
}

}  // namespace
