#pragma once

#include "appmodel/AppViewModel.h"
#include "customtext/StoreFixture.h"
#include "db/SessionStore.h"
#include "engine/SessionCoordinator.h"
#include "engine/TypingSessionViewModel.h"
#include "platform/AppActivation.h"
#include "platform/JobRunner.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "support/KeyInput.h"
#include "support/ObservedTextSync.h"
#include "sync/CustomTextSyncService.h"

#include <QFile>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavlo::test {

// A coordinator over test doubles: in-memory settings, a manual clock, a
// database provider that counts its calls, a custom text library in a
// temporary folder whose sync requests are recorded, and seeded drawing; the
// set-up's legacy import counts as done.
// Tests arrange the settings first and then make() the coordinator; nothing
// is set up unless a test says so.
class CoordinatorFixture : public StoreFixture {
protected:
    CoordinatorFixture() { defaults.setBool(QStringLiteral("dbMigrationComplete"), true); }
    ~CoordinatorFixture() override
    {
        coordinator.reset();
        deliverQueued();
    }

    // `adjust` may put other doubles in the services before the coordinator
    // is built.
    SessionCoordinator& make(const std::function<void(SessionCoordinatorServices&)>& adjust = {})
    {
        SessionCoordinatorServices services{.defaults = &defaults,
                                            .scheduler = &scheduler,
                                            .activation = &activation,
                                            .pointer = &pointer,
                                            .sounds = &clicks,
                                            .dbProvider = countingProvider(),
                                            .customTexts = &store(),
                                            .customTextSync = &sync,
                                            .random = drawing,
                                            // The history is never read,
                                            // the database never awaited.
                                            .learnTrackExecutor = [](std::function<void()>) {},
                                            .whenDatabaseOpen = [](Jobs&, const QString&, std::function<void()>) {},
                                            .maintenanceRunner = [](std::function<void()>) {}};
        if (adjust)
            adjust(services);
        coordinator = std::make_unique<SessionCoordinator>(AppViewModelServices{}, std::move(services));
        // Refills are held: a test asks for each piece itself.
        engine().setBackgroundRunner(JobRunner([](TaskPriority, std::function<void()>) {}));
        return *coordinator;
    }

    AppViewModel& app() { return *coordinator->appViewModel(); }
    TypingSessionViewModel& engine() { return coordinator->sessionViewModel(); }

    DatabaseProvider countingProvider()
    {
        return [this] {
            ++databaseCalls;
            return std::shared_ptr<DatabaseWriter>();
        };
    }

    // A visible text of `words` tokens "w0" … with the given position and
    // start mode (none: the field is absent).
    QString addText(int n, qint64 words, qint64 cursor, std::optional<QString> startMode = std::nullopt,
                    bool rememberPosition = true)
    {
        QStringList tokens;
        for (qint64 i = 0; i < words; ++i)
            tokens.append(QStringLiteral("w%1").arg(i));
        return addText(n, tokens, cursor, std::move(startMode), rememberPosition);
    }

    QString addText(int n, const QStringList& tokens, qint64 cursor = 0,
                    std::optional<QString> startMode = std::nullopt, bool rememberPosition = true)
    {
        CustomText text = makeText(n, n, tokens.size());
        text.cursorIndex = cursor;
        text.startModeRaw = std::move(startMode);
        text.rememberPosition = rememberPosition;
        texts.append(text);
        writeIndex(texts);
        writeBytes(filePath(text.id + QStringLiteral(".txt")), tokens.join(QLatin1Char(' ')).toUtf8());
        if (store().isLoaded())
            store().reload();
        return text.id;
    }

    // Replaces the engine's text with `text` (repeated as needed, at least
    // 800 characters), without touching the coordinator's reader, and starts
    // an untimed session on it.
    void runSessionOn(const QString& text)
    {
        engine().prepareGenerator = [text] { return [text] { return text; }; };
        engine().loadText();
        engine().start(0);
    }

    // Types each character of `keys` (one grapheme each).
    void type(const QString& keys)
    {
        for (const QChar c : keys)
            engine().typeCharacter(QString(c));
    }

    ManualClock sessionClock;
    ManualScheduler scheduler{sessionClock};
    UserDefaults defaults;
    AppActivation activation;
    CountingPointer pointer;
    RecordingClicks clicks;
    ObservedTextSync sync{hooks};
    SeededRandom random{7};
    // What the coordinator draws with; a test may put another in its place.
    Random* drawing = &random;
    int databaseCalls = 0;
    QList<CustomText> texts;
    std::unique_ptr<SessionCoordinator> coordinator;
};

}  // namespace tavlo::test
