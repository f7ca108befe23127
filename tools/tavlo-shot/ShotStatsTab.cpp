// stats-tab: a statistics tab alone, over a window model of its own. Without
// --sessions it holds none (the empty state); with it, that many practice
// sessions of a made-up history (15 and 60 seconds, never 30 or 120), shown
// in the Practice tab's overview and personal bests.
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "db/SessionStore.h"
#include "platform/UserDefaults.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/AllHistoryTab.h"
#include "stats/views/PracticeStatsTab.h"

#include <QDateTime>
#include <QUuid>
#include <QVBoxLayout>

namespace tavlo::shot {
namespace {

// Owns the models the tab reads; they go after the tab.
class StatsTabStage final : public QWidget {
public:
    StatsTabStage(const QString& tab, int sessions, SpeedUnit unit)
    {
        app_.setSpeedUnit(unit);
        PracticeStatsTabViewModel& practice = model_.practice();
        StatsSessionList rows;
        const QDateTime start(QDate(2025, 5, 1), QTime(9, 0));
        for (int i = 0; i < sessions; ++i) {
            SessionStore::StatsSession s;
            s.id = QUuid::createUuid();
            s.date = start.addSecs(3600 * (sessions - i));
            s.wpm = 40 + (i * 7) % 31;
            s.accuracy = 90 + (i * 3) % 11;
            s.duration = i % 2 ? 15 : 60;
            s.targetDuration = s.duration;
            s.wordSetId = QStringLiteral("en_200");
            s.language = QStringLiteral("en");
            s.layoutId = QStringLiteral("qwerty_en");
            rows.append(s);
        }
        practice.setPracticeSessions(rows);
        practice.refreshPracticeLanguages(QStringLiteral("en"), QStringLiteral("qwerty_en"));
        practice.recomputePracticeStats();
        model_.allHistory().setTotalSessionCount(sessions);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (tab == QLatin1String("practice"))
            layout->addWidget(new PracticeStatsTab(model_, store_, nullptr, {}, unit));
        else
            layout->addWidget(new AllHistoryTab(model_, app_, store_, {}, 12));
    }

    // The tab goes before the models it reads.
    ~StatsTabStage() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

private:
    UserDefaults defaults_;
    AppViewModel app_{defaults_};
    SessionStore store_;
    ProfileViewModel model_;
};

const Registrar registrar({
    QStringLiteral("stats-tab"),
    QStringLiteral("[--tab allHistory|practice] [--sessions N] [--cpm]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const QString tab = optionValue(request.options, QStringLiteral("--tab"), QStringLiteral("practice"));
        bool ok = false;
        const int sessions = optionValue(request.options, QStringLiteral("--sessions"), QStringLiteral("0")).toInt(&ok);
        if ((tab != QLatin1String("practice") && tab != QLatin1String("allHistory")) || !ok || sessions < 0) {
            *error = QStringLiteral("stats-tab: --tab allHistory|practice, --sessions N");
            return {};
        }
        const SpeedUnit unit = hasFlag(request.options, QStringLiteral("--cpm")) ? SpeedUnit::cpm : SpeedUnit::wpm;
        return ShotView{std::make_unique<StatsTabStage>(tab, sessions, unit), QSize(1150, 560)};
    },
});

}  // namespace
}  // namespace tavlo::shot
