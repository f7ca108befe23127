// An import into the library still being read when the app quits (the
// menu's Quit or SIGTERM end the event loop, which emits aboutToQuit): the
// quit waits for it and takes it in, so the text is in the library the next
// launch reads.
#include "AppTestSupport.h"
#include "customtext/StoreFixture.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class QuitTakesInImports : public StoreFixture {
protected:
    // 60 words.
    static QString essay()
    {
        return QStringList(6, QStringLiteral("The quiet river runs past the old mill every morning.")).join(u' ');
    }
    // The quit as the app runs it, and what the process does after it: the
    // pool's jobs end, and nothing posted to the event loop runs any more.
    static void quit()
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
        QThreadPool::globalInstance()->waitForDone();
    }
    // The names in the library a new launch reads.
    QStringList namesAfterRelaunch()
    {
        destroyStore();
        store().loadIfNeeded();
        QStringList names;
        for (const CustomText& text : store().visibleEntries())
            names.append(text.name);
        return names;
    }

    FakeStartup fake;
};

TEST_F(QuitTakesInImports, AnImportUnderWayAtTheQuitReachesTheLibrary)
{
    const QString file = filePath(QStringLiteral("../Essay.txt"));
    writeBytes(file, essay().toUtf8());
    struct Case {
        const char* name;
        std::function<void(CustomTextStore&, CustomTextStore::ImportCompletion)> import;
        QString added;
    };
    const Case cases[] = {
        {"pasted",
         [](CustomTextStore& store, auto done) { store.importText(QStringLiteral("Pasted Text"), essay(), done); },
         QStringLiteral("Pasted Text")},
        {"a file", [file](CustomTextStore& store, auto done) { store.importFile(file, done); },
         QStringLiteral("Essay")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        store().loadIfNeeded();
        int completions = 0;
        {
            TavloApp app(fake.services());
            c.import(store(), [&completions](const CustomTextStore::ImportResult&) { ++completions; });
            quit();
        }
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(namesAfterRelaunch(), QStringList{c.added});
    }
}

}  // namespace
