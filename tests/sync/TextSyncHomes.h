#pragma once

// Computers that share their custom-text libraries through one sync folder,
// each over its own copy of it: another computer's files reach a copy only
// when the test carries them, as a file-sync tool does, in whatever order it
// gets to them. Each home runs what the app runs: the library, its editor,
// the text sync service and the folder container, and can quit and launch
// again over the same data.

#include "customtext/CustomTextEditorModel.h"
#include "customtext/CustomTextStore.h"
#include "customtext/ForwardingCustomTextSyncHooks.h"
#include "platform/AppActivation.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"
#include "platform/TaskRunner.h"
#include "platform/UserDefaults.h"
#include "platform/cloud/EngineStateStore.h"
#include "platform/cloud/FolderCloudContainer.h"
#include "platform/cloud/FolderCloudDatabase.h"
#include "support/AwaitFuture.h"
#include "sync/CustomTextSyncService.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <utility>

namespace tavlo::test {

// Background work, the folder's queue and what they hand back, until quiet.
inline void settleHomes()
{
    for (int round = 0, quiet = 0; round < 2000 && quiet < 3; ++round) {
        sharedPool().waitForDone();
        cloud::FolderCloudDatabase::queue().drain();
        const bool busy = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        quiet = busy ? 0 : quiet + 1;
    }
}

// What one computer's library says of a text: "missing", "deleted", or its
// name and its cleaned text's first word.
inline QString textState(CustomTextStore& store, const QString& id)
{
    const std::optional<CustomText> text = store.entryIncludingDeleted(id);
    if (!text)
        return QStringLiteral("missing");
    if (text->isDeleted())
        return QStringLiteral("deleted");
    const QString words = store.cleanedText(id).value_or(QStringLiteral("?"));
    return text->name + QStringLiteral(" | ") + words.section(u' ', 0, 0);
}

struct TextHome {
    // The data under `root`/<device>, the copy of the sync folder under
    // `root`/<device>-folder. Launched, with sync off and no folder chosen.
    TextHome(ManualClock& clock, const QString& root, const QString& deviceId,
             const TaskRunner& runner = TaskRunner::shared())
        : clock(clock),
          deviceId(deviceId),
          data(root + u'/' + deviceId),
          copy(root + u'/' + deviceId + QStringLiteral("-folder")),
          runner(runner),
          scheduler(clock),
          stateStore(data + QStringLiteral("/CloudSync"))
    {
        QDir().mkpath(copy);
        activation.setActive(true);
        launch();
    }
    ~TextHome() { quit(); }

    // What a launch makes; sync comes up when it was on.
    void launch()
    {
        store = std::make_unique<CustomTextStore>(data + QStringLiteral("/CustomTexts"), clock, hooks);
        store->loadIfNeeded();
        CustomTextSyncService::Dependencies d;
        d.store = store.get();
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.activation = &activation;
        d.stateStore = &stateStore;
        d.clock = &clock;
        d.libraryHooks = &hooks;
        service = std::make_unique<CustomTextSyncService>(d);
        container = std::make_shared<cloud::FolderCloudContainer>(
            defaults, clock, deviceId, cloud::FolderIo::standard(), data + QStringLiteral("/CloudSync/own-files.json"));
        // What installFolderSync does for the shared container.
        container->setAccountChangeHandler([this] { service->resetForAccountChange(); });
        service->setContainer(container);
        service->startAtLaunch();
        settleHomes();
    }
    // As the app quits: the library window closes (what it asks of the
    // sync service on a later turn never runs), the background work ends,
    // the delayed send never fires, and the engine state waiting for its
    // write is written.
    void quit()
    {
        if (!service)
            return;
        editor.reset();
        sharedPool().waitForDone();
        service->persistEngineState();
        SerialQueue::drainAll();
        service.reset();
        container.reset();
        settleHomes();
        store.reset();
    }
    void relaunch()
    {
        quit();
        launch();
    }

    // The settings: this computer's copy becomes the sync folder, then sync
    // goes on and its first pass ends.
    void joinFolder()
    {
        ASSERT_EQ(container->chooseFolder(copy), std::nullopt);
        switchOn();
    }
    void switchOn()
    {
        defaults.setBool(QStringLiteral("iCloudSyncEnabled"), true);
        service->startBoot();
        settleHomes();
    }
    void switchOff()
    {
        defaults.setBool(QStringLiteral("iCloudSyncEnabled"), false);
        service->disable();
        settleHomes();
    }
    void syncNow()
    {
        clock.advance(1);
        await(service->syncNow());
        settleHomes();
    }
    // The send the library's last change kicked off goes out.
    void letTheKickSend()
    {
        settleHomes();
        scheduler.advance(CustomTextSyncService::kSendKickDelay);
        settleHomes();
    }

    // The library window shows `id` in its editor (opened when closed).
    CustomTextEditorModel& show(const QString& id)
    {
        if (!editor)
            editor = std::make_unique<CustomTextEditorModel>(*store, scheduler, runner);
        editor->setTextId(id);
        settleHomes();
        return *editor;
    }
    // The name typed into the editor's name field, then Return.
    void typeName(const QString& name)
    {
        editor->setNameDraft(name);
        editor->commitName(editor->textId());
        settleHomes();
    }
    void closeLibrary()
    {
        editor.reset();
        settleHomes();
    }

    QString state(const QString& id) { return textState(*store, id); }
    bool flagged(const QString& id) const
    {
        const std::optional<CustomText> text = store->entryIncludingDeleted(id);
        return text && text->needsContentUpload;
    }
    // A text of 60 copies of `word`, added here.
    CustomText add(const QString& name, const QString& word)
    {
        const CustomText text =
            store->commitImport(CustomTextStore::prepareTextImport(name, QString(word + u' ').repeated(60).trimmed()));
        settleHomes();
        return text;
    }

    ManualClock& clock;
    const QString deviceId;
    const QString data;
    const QString copy;
    const TaskRunner& runner;
    ManualScheduler scheduler;
    AppActivation activation;
    UserDefaults defaults;
    cloud::EngineStateStore stateStore;
    ForwardingCustomTextSyncHooks hooks;
    std::unique_ptr<CustomTextStore> store;
    std::unique_ptr<CustomTextSyncService> service;
    std::shared_ptr<cloud::FolderCloudContainer> container;
    std::unique_ptr<CustomTextEditorModel> editor;
};

// The file-sync tool brings every finished file of `from`'s copy that `to`'s
// copy lacks (files in the folder are never changed once written; one still
// being written, a hidden temporary file, is not carried).
inline void deliver(const TextHome& from, const TextHome& to)
{
    QDirIterator it(from.copy, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(u'.'))
            continue;
        const QString target = QDir(to.copy).filePath(QDir(from.copy).relativeFilePath(path));
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QFile::copy(path, target)) << qPrintable(target);
    }
}

// Two computers sync, each after the other's files arrived.
inline void syncBoth(TextHome& a, TextHome& b)
{
    deliver(a, b);
    deliver(b, a);
    a.syncNow();
    a.letTheKickSend();
    b.syncNow();
    b.letTheKickSend();
}

// A starts the folder with "Draft" (harbour…) and "Other" (meadow…), and B
// joins it with both.
inline std::pair<CustomText, CustomText> startWithDraftAndOther(TextHome& a, TextHome& b)
{
    a.joinFolder();
    CustomText draft = a.add(QStringLiteral("Draft"), QStringLiteral("harbour"));
    CustomText other = a.add(QStringLiteral("Other"), QStringLiteral("meadow"));
    a.letTheKickSend();
    deliver(a, b);
    b.joinFolder();
    return {draft, other};
}

}  // namespace tavlo::test
