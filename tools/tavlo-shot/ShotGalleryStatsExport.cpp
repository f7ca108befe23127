// gallery stats-export [--mode practice|learn] [--error] [--open wordset]:
// the statistics export window over canned inputs (English and German
// practice with a custom text, three learn stages) at a fixed clock.
// --error shows the line of a failed export; --open wordset opens the word
// set menu (the content row's) and draws it into the picture.
#include "ShotRegistry.h"
#include "backup/views/PickerRow.h"
#include "backup/views/StatsExportView.h"
#include "backup/views/StatsExportWindow.h"
#include "platform/Announcer.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/UserDefaults.h"

#include <QMenu>
#include <QPushButton>
#include <QTimeZone>

namespace tavlo::shot {
namespace {

// Answers every save dialog at once with a folder that does not exist, so
// an export fails as a full disk would.
class FailingSaveDialog final : public FileDialogs {
public:
    // Runs the completion inside the call with no choice made, which is how the two unneeded
    // pickers are kept from putting up a real dialog.
    void chooseFolder(QObject*, const FileDialogTexts&, const QString&, Completion done) override
    {
        done(std::nullopt);
    }
    void chooseFileOrFolder(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        done(std::nullopt);
    }
    void chooseSaveLocation(QObject*, const FileDialogTexts&, const QString&, const QStringList&,
                            Completion done) override
    {
        // A path rather than an empty answer: the export has to get as far as writing and fail
        // there, since an empty answer would give it no place to write.
        done(QStringLiteral("/nonexistent/tavlo-shot/stats.json"));
    }
};

// Builds one session from the few fields that differ between rows; speed, year and time of day are
// the same throughout. Practice rows leave the stage empty, learn rows pass their group index.
// Month and day must form a real date of 2025.
SessionStore::StatsSession cannedRow(int month, int day, const char* language, const char* layout,
                                     const QString& wordSet, std::optional<qint64> stage = std::nullopt)
{
    SessionStore::StatsSession s;
    s.id = QUuid::createUuid();
    // UTC is named so that the row's date does not depend on the time zone of the machine taking
    // the shot.
    s.date = QDateTime(QDate(2025, month, day), QTime(18, 30), QTimeZone(QByteArrayLiteral("UTC")));
    s.wpm = 55;
    s.language = QString::fromLatin1(language);
    s.layoutId = QString::fromLatin1(layout);
    s.wordSetId = wordSet;
    s.learnGroupIndex = stage;
    return s;
}

// Fills the practice and the learn list whichever mode is asked for; the mode only sets where the
// window starts. Both lists run from the newest row to the oldest.
StatsExportInputs cannedInputs(StatsExportMode mode)
{
    StatsExportInputs inputs;
    inputs.initialMode = mode;
    const QString custom = QStringLiteral("custom_3f1c2a90-5b7e-4c1d-9a2e-7d6b8c0e1f42");
    // Gives twelve English rows in falling date order: days 14 to 10 fall in February, days 9 to 3
    // in January. Days 12, 8 and 4 divide by four and take en_1k, the other nine en_200.
    for (int day = 14; day >= 3; --day)
        inputs.practiceSessions << cannedRow(day > 9 ? 2 : 1, day, "en", "qwerty_en",
                                             day % 4 == 0 ? QStringLiteral("en_1k") : QStringLiteral("en_200"));
    inputs.practiceSessions << cannedRow(1, 2, "en", "qwerty_en", custom)
                            << cannedRow(1, 1, "de", "qwertz_de", QStringLiteral("de_200"));
    inputs.learnSessions << cannedRow(2, 10, "en", "qwerty_en", QStringLiteral("learn"), 3)
                         << cannedRow(2, 2, "en", "qwerty_en", QStringLiteral("learn"), 1)
                         << cannedRow(1, 20, "en", "qwerty_en", QStringLiteral("learn"), 0);
    inputs.initialLanguage = QStringLiteral("en");
    return inputs;
}

const Registrar registrar({
    QStringLiteral("gallery-stats-export"),
    QStringLiteral("[--mode practice|learn] [--error] [--open wordset] (as: gallery stats-export)"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const auto mode = StatsExportMode::fromRawValue(
            optionValue(request.options, QStringLiteral("--mode"), QStringLiteral("practice")));
        if (!mode) {
            *error = QStringLiteral("--mode takes practice or learn");
            return {};
        }
        const QString open = optionValue(request.options, QStringLiteral("--open"));
        // A missing --open reads as empty and passes. Options are checked before the window is
        // opened, so a refused request leaves nothing to close.
        if (!open.isEmpty() && open != QLatin1String("wordset")) {
            *error = QStringLiteral("--open takes wordset");
            return {};
        }
        // Static because the services carry plain addresses of these objects, while the window and
        // the callback below go on after this function has returned.
        static UserDefaults defaults;
        // Noon UTC on 20 February 2025, six days after the newest canned row.
        static ManualClock clock(double(
            QDateTime(QDate(2025, 2, 20), QTime(12, 0), QTimeZone(QByteArrayLiteral("UTC"))).toSecsSinceEpoch()));
        static FailingSaveDialog dialogs;
        static RecordingAnnouncer announcer;
        StatsExportWindow::Services services;
        services.viewModel.defaults = &defaults;
        services.viewModel.clock = &clock;
        services.viewModel.dialogs = &dialogs;
        services.announcer = &announcer;
        StatsExportWindow::setServices(services);
        StatsExportWindow::open(cannedInputs(*mode), nullptr, nullptr);
        QWidget* window = StatsExportWindow::window();
        if (!window) {
            *error = QStringLiteral("the window did not open");
            return {};
        }
        if (hasFlag(request.options, QStringLiteral("--error")))
            StatsExportWindow::view()->exportButton()->click();
        window->hide();
        const QSize size = window->size();
        // The view takes ownership of the window here, yet the callback still reaches it through
        // StatsExportWindow's static functions, so it must run while the view is alive. The option
        // text is captured by value because the local is gone by then.
        return ShotView{std::unique_ptr<QWidget>(window), size, [open] {
                            StatsExportWindow::refit();
                            if (open != QLatin1String("wordset"))
                                return;
                            // popup() returns at once, where exec() would wait for a choice nobody
                            // makes. The point is the button's lower left corner in global
                            // coordinates, so the menu hangs below it.
                            PickerMenuButton* button = StatsExportWindow::view()->contentRow()->menuButton();
                            button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
                        }};
    },
});

}  // namespace
}  // namespace tavlo::shot
