#pragma once

// Machines for the custom-text sync service: each with its own library,
// defaults, scheduler, activation and state folder, over one in-memory
// cloud and one manual clock.

#include "customtext/CustomTextStore.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/InMemoryCloud.h"
#include "support/AwaitFuture.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "sync/CustomTextCloudCodec.h"
#include "sync/CustomTextSyncService.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>

namespace tavlo::test {

// One computer: its library in `folder`, its engine state beside it; the
// library's requests reach the service as in the app.
struct TextSyncDevice {
    TextSyncDevice(cloud::InMemoryCloud& cloud, ManualClock& clock, const QString& folder, const QString& deviceId,
                   bool withContainer = true)
        : cloudRef(cloud),
          clockRef(clock),
          deviceId(deviceId),
          scheduler(clock),
          stateStore(folder + QStringLiteral("/CloudSync")),
          store(folder + QStringLiteral("/CustomTexts"), clock, libraryHooks)
    {
        activation.setActive(true);
        service = makeService();
        if (withContainer)
            service->setContainer(cloud.container(deviceId));
    }

    // A service over this machine's library, defaults and state, as a new
    // launch makes it (no container yet); the library's requests go to it
    // from now on.
    std::unique_ptr<CustomTextSyncService> makeService()
    {
        CustomTextSyncService::Dependencies d;
        d.store = &store;
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = &stateStore;
        d.clock = &clockRef;
        d.libraryHooks = &libraryHooks;
        return std::make_unique<CustomTextSyncService>(d);
    }

    void switchOn(bool on = true) { defaults.setBool(QStringLiteral("iCloudSyncEnabled"), on); }
    std::optional<QByteArray> storedState() const
    {
        return stateStore.data(QString::fromLatin1(CustomTextSyncService::kEngineStateKey));
    }

    cloud::InMemoryCloud& cloudRef;
    ManualClock& clockRef;
    QString deviceId;
    ManualScheduler scheduler;
    AppActivation activation;
    UserDefaults defaults;
    cloud::EngineStateStore stateStore;
    ForwardingCustomTextSyncHooks libraryHooks;
    CustomTextStore store;
    std::unique_ptr<CustomTextSyncService> service;
};

struct TextSyncHarness {
    explicit TextSyncHarness(bool withContainer = true)
        : device(cloud, clock, home.file(QStringLiteral("A")), QStringLiteral("device-A"), withContainer)
    {
    }

    // Another computer on the same cloud, its files in the same home.
    std::unique_ptr<TextSyncDevice> otherDevice(const QString& deviceId = QStringLiteral("device-B"))
    {
        return std::make_unique<TextSyncDevice>(cloud, clock, home.file(deviceId), deviceId);
    }

    // --- Another computer's writes, as the codec builds them.
    static cloud::ZoneID textZone() { return cloud::ZoneID{QStringLiteral("TavloCustomTexts")}; }
    // A live text of another computer: `id` (a fresh one when empty), 60
    // words, made at the clock's time.
    CustomText remoteText(const QString& name, QString id = {}) const
    {
        CustomText text;
        text.id = id.isEmpty() ? QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces) : id;
        text.name = name;
        text.createdAt = clock.nowDate();
        text.updatedAt = text.createdAt;
        text.wordCount = 60;
        text.byteSize = 300;
        text.languageCode = QStringLiteral("en");
        return text;
    }
    static QByteArray remoteWords(const QString& word = QStringLiteral("tide"))
    {
        return (word + u' ').repeated(60).trimmed().toUtf8();
    }
    // B's version of `text`: its name and words made by B at the text's
    // updatedAt, on the words the text carried.
    cloud::Record contentRecord(const CustomText& text, const std::optional<QByteArray>& cleaned,
                                const std::optional<QByteArray>& raw = std::nullopt) const
    {
        CustomText version = text;
        const cloud::VersionStamp made{text.updatedAt.toMSecsSinceEpoch(), QStringLiteral("device-B")};
        if (made != text.wordsStamp) {
            version.wordsBasis.prepend(text.wordsStamp);
            version.wordsBasis.resize(std::min(version.wordsBasis.size(), CustomText::kMaxWordsBasis));
        }
        version.nameStamp = made;
        version.wordsStamp = made;
        return CustomTextCloudCodec::encodeContent(version, cleaned, raw, cloud::RecordID{text.id, textZone()},
                                                   std::nullopt, remoteStaging);
    }
    cloud::Record positionRecord(const CustomText& text) const
    {
        return CustomTextCloudCodec::encodePosition(
            text, cloud::RecordID{CustomTextCloudCodec::positionRecordName(text.id), textZone()}, std::nullopt);
    }
    // Stores the record as device B wrote it.
    void putRemote(const cloud::Record& record) { cloud.putFromOtherDevice(record, QStringLiteral("device-B")); }
    void putRemoteText(const CustomText& text, const QByteArray& cleaned = remoteWords(),
                       const std::optional<QByteArray>& raw = std::nullopt)
    {
        putRemote(contentRecord(text, cleaned, raw));
    }
    void deleteRemote(const QString& recordName)
    {
        cloud.deleteFromOtherDevice(cloud::RecordID{recordName, textZone()}, QStringLiteral("device-B"));
    }
    // A local text of `words` words, made now.
    CustomText addLocalText(const QString& name, int words = 60)
    {
        return store().commitImport(
            CustomTextStore::prepareTextImport(name, QString(QStringLiteral("harbour ")).repeated(words).trimmed()));
    }

    CustomTextSyncService& service() { return *device.service; }
    CustomTextStore& store() { return device.store; }
    int calls(cloud::InMemoryCloud::Operation operation) const { return cloud.callCount(operation); }

    // Starts a boot and lets it run to its end.
    void boot()
    {
        service().startBoot();
        settle();
    }

    // Lets background work and what it hands back run until the event loop
    // has been quiet for a few turns in a row.
    static void settle()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int round = 0, quiet = 0; round < 2000 && quiet < 3; ++round) {
            sharedPool().waitForDone();
            const bool busy = dispatcher->processEvents(QEventLoop::AllEvents);
            quiet = busy ? 0 : quiet + 1;
        }
    }

    static bool turnUntil(const std::function<bool()>& done) { return test::turnUntil(done); }

    TempHome home;
    ManualClock clock;
    cloud::InMemoryCloud cloud{clock};
    // Where B's texts wait on their way up.
    cloud::AssetStaging remoteStaging{clock, home.file(QStringLiteral("tmp/B-staging"))};
    RecordingDiagnosticSink diagnostics;
    LogCapture log;
    TextSyncDevice device;
};

// A harness booted at once that counts the inbound applications; `sync`
// runs one pass a second later.
struct BootedTextSync : TextSyncHarness {
    BootedTextSync()
    {
        service().onInboundChangesApplied = [this] { ++applied; };
        boot();
    }
    void sync()
    {
        clock.advance(1);
        await(service().syncNow());
        settle();
    }

    int applied = 0;
};

}  // namespace tavlo::test
