// main-window: the whole main window over a fresh coordinator, on one of its
// screens, every move landed.
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "engine/ResultsViewModel.h"
#include "engine/SessionCoordinator.h"
#include "platform/AccessibilityPrefs.h"
#include "stats/models/ProfileViewModel.h"
#include "window/ContentView.h"
#include "window/MainWindow.h"

#include <QRegularExpression>

namespace tavlo::shot {
namespace {

// The window owns its coordinator; the root view goes first, as it watches
// the coordinator's models.
class CoordinatedMainWindow final : public MainWindow {
public:
    CoordinatedMainWindow() : coordinator_(std::make_unique<SessionCoordinator>()) {}
    ~CoordinatedMainWindow() override { delete contentView(); }

    SessionCoordinator& coordinator() { return *coordinator_; }

private:
    std::unique_ptr<SessionCoordinator> coordinator_;
};

const QStringList kScreens = {QStringLiteral("typing"), QStringLiteral("practiceOnboarding"),
                              QStringLiteral("learnOnboarding"), QStringLiteral("results"), QStringLiteral("profile")};

const Registrar registrar({
    QStringLiteral("main-window"),
    QStringLiteral("[--size WxH] [--screen ") + kScreens.join(u'|') + QStringLiteral("] [--loaded]"),
    [](const ShotRequest& request, QString* error) {
        const QString sizeText = optionValue(request.options, QStringLiteral("--size"), QStringLiteral("1150x680"));
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^(\\d{3,4})x(\\d{3,4})$")).match(sizeText);
        const QString screen = optionValue(request.options, QStringLiteral("--screen"), kScreens.first());
        if (!size.hasMatch() || !kScreens.contains(screen)) {
            *error = QStringLiteral("main-window: --size takes WxH, --screen one of ") + kScreens.join(u' ');
            return ShotView{};
        }
        AccessibilityPrefs::shared().setReduceMotion(true);
        auto window = std::make_unique<CoordinatedMainWindow>();
        SessionCoordinator& coordinator = window->coordinator();
        AppViewModel& app = *coordinator.appViewModel();
        const bool learn = screen == QLatin1String("learnOnboarding");
        app.setMode(learn ? AppMode::learn : AppMode::practice);
        app.setHasSeenPracticeOnboarding(screen != QLatin1String("practiceOnboarding"));
        app.setHasSeenLearnOnboarding(!learn);
        if (screen == QLatin1String("results")) {
            SessionResult result;
            result.id = QUuid::createUuid();
            result.date = QDateTime::currentDateTimeUtc();
            result.duration = 15;
            result.targetDuration = 15;
            result.wpm = 62;
            result.accuracy = 98.5;
            coordinator.resultsViewModel().setResult(result, std::nullopt, std::nullopt);
            app.setShowResults(true);
        }
        app.setShowProfile(screen == QLatin1String("profile"));
        // Set up at once: the text is on screen before the picture.
        coordinator.setup();
        // The statistics as after their first load, with nothing stored.
        if (hasFlag(request.options, QStringLiteral("--loaded")))
            coordinator.profileViewModel().setIsLoaded(true);
        window->installContentView(coordinator, {});
        const QSize windowSize(size.captured(1).toInt(), size.captured(2).toInt());
        MainWindow* shown = window.get();
        // The offscreen screen (800 × 600) is smaller than the window, which
        // held itself to it as it showed: the picture takes the asked size.
        return ShotView{std::move(window), windowSize, [shown, windowSize] { shown->resize(windowSize); }};
    },
});

}  // namespace
}  // namespace tavlo::shot
