// The statistics export offers and picks a learn session's stage as the
// course reads it: a session of a stage the course lacks (taken in from
// another computer or an archive) is exported with all stages and offered
// under none, never as "Stage 1001".
#include "StatsExportTestSupport.h"

#include "backup/StatsExportSessions.h"
#include "backup/StatsExportViewModel.h"
#include "model/Curriculum.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

using test::tokyoTime;

TEST(LearnStageWithinTheCourse, TheExportOffersNoStageTheCourseLacks)
{
    test::TempHome home;
    test::ExportStore s;
    const auto learn = [&](int day, qint64 index, const QString& phase) {
        SessionResult r = SessionResult::sample();
        r.id = QUuid::createUuid();
        r.date = tokyoTime(2025, 2, day);
        r.wordSetId = QStringLiteral("learn");
        r.language = QStringLiteral("en");
        r.layoutId = QStringLiteral("qwerty_en");
        r.learnGroupIndex = index;
        r.curriculumPhaseId = phase;
        EXPECT_TRUE(s.store->saveSession(r));
        return r.id;
    };
    learn(1, 3, Curriculum::phaseId(3));
    learn(2, 1000, Curriculum::phaseId(1000));
    learn(3, 16, QStringLiteral("letter_g1000"));
    learn(4, -1000, Curriculum::phaseId(-1000));
    const QUuid capitals = learn(5, 5, Curriculum::phaseId(Curriculum::capitalsStage));

    const StatsExportSessions::Lists lists = StatsExportSessions::read(*s.store, 4);
    EXPECT_EQ(lists.learn.size(), 5) << "every session is exported with all stages";

    StatsExportInputs inputs;
    inputs.initialMode = StatsExportMode::learn;
    inputs.learnSessions = lists.learn;
    ManualClock clock{double(tokyoTime(2025, 2, 20).toSecsSinceEpoch())};
    UserDefaults defaults;
    StatsExportModel model{StatsExportMode::learn};
    StatsExportViewModel::Services services;
    services.defaults = &defaults;
    services.clock = &clock;
    StatsExportViewModel vm(
        &model, inputs, nullptr, nullptr, [] {}, services);

    ASSERT_EQ(vm.contentOptions().size(), 1);
    QStringList ids;
    QStringList labels;
    for (const auto& option : vm.contentOptions().at(0).items) {
        ids << option.id.value_or(QStringLiteral("*"));
        labels << option.label;
    }
    EXPECT_EQ(ids, (QStringList{"*", "3", "11"})) << labels.join(", ").toStdString();
    EXPECT_EQ(labels.at(2), QStringLiteral("Stage 12"));

    // The capitals stage picks the session its phase id names.
    QList<QUuid> capitalsRows;
    for (const auto& session : lists.learn) {
        if (session.learnGroupIndex == Curriculum::capitalsStage)
            capitalsRows << session.id;
    }
    EXPECT_EQ(capitalsRows, QList<QUuid>{capitals});
}

}  // namespace
}  // namespace tavlo
