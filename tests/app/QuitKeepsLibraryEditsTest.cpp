// What the user just did in the library window, then a quit: the menu's
// Quit and SIGTERM (both end the event loop, which emits aboutToQuit), or
// closing the last window that carries the menu bar. The quit runs no
// posted step, so whatever the library still had to take in is in the
// index (count, date, upload flag, clean-up) before the process ends, and
// the next launch reads it.
#include "AppTestSupport.h"
#include "app/views/WindowRegistry.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextManagerState.h"
#include "customtext/LibraryFixture.h"
#include "customtext/views/CustomTextEditorView.h"
#include "customtext/views/CustomTextInspectorView.h"
#include "customtext/views/CustomTextManagerWindow.h"
#include "customtext/views/PlainTextEditor.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

const QString kLibraryWindow = QStringLiteral("TavloCustomTextsWindow");

QString sentences(const QString& sentence, int times)
{
    return QStringList(times, sentence).join(QLatin1Char(' '));
}

// Ten words per sentence.
const QString kNotes = QStringLiteral("The quiet river runs past the old mill every morning.");
const QString kChapter = QStringLiteral("She walked along the shore and counted the boats again.");

enum class Quit { menuOrSignal, lastWindowClosed, signalThroughTheLoop };

class QuitKeepsLibraryEdits : public StoreFixture {
protected:
    QuitKeepsLibraryEdits()
    {
        store().loadIfNeeded();
        // 40 words: not offered for practice until it grows past 50.
        notes = addShort(QStringLiteral("Notes"), sentences(kNotes, 4));
        // Headings kept until the switch says otherwise: 124 words, 120
        // without them.
        book = add(QStringLiteral("Book"), QStringLiteral("CHAPTER ONE\n\n") + sentences(kChapter, 6)
                                               + QStringLiteral("\n\nCHAPTER TWO\n\n") + sentences(kChapter, 6));
        clock.advance(3600);

        registry.setGlobalMenuCheck([](QWidget*) { return false; });
        registry.setQuit([this] { quit(); });
        registry.registerWindow(
            kLibraryWindow,
            {[this]() -> QWidget* { return new CustomTextManagerWindow(*state, desktop.desktop()); }, true});
    }
    ~QuitKeepsLibraryEdits() override
    {
        delete registry.window(kLibraryWindow);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
    }

    QString add(const QString& name, const QString& text)
    {
        const CustomText added = store().commitImport(CustomTextStore::prepareTextImport(name, text));
        store().setLanguageCode(added.id, false, false, QStringLiteral("en"));
        return added.id;
    }
    // Too short for an import: typed into a new text.
    QString addShort(const QString& name, const QString& text)
    {
        const QString id = store().createEmptyText().id;
        store().rename(id, name);
        store().saveCleanedText(id, text);
        store().setLanguageCode(id, false, false, QStringLiteral("en"));
        return id;
    }

    // The library window on `id`, its text loaded.
    CustomTextManagerWindow& openLibraryAt(const QString& id)
    {
        if (!state)
            state = std::make_unique<CustomTextManagerState>(store(), scheduler);
        state->setSelectedTextId(id);
        auto* window = qobject_cast<CustomTextManagerWindow*>(registry.openWindow(kLibraryWindow));
        deliverQueued();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window && editor(*window).textId() == id);
        return *window;
    }
    static CustomTextEditorView& editor(CustomTextManagerWindow& window) { return *window.content()->editor(); }

    // Typed at the end of the text.
    static void typeAtEnd(CustomTextManagerWindow& window, const QString& typed)
    {
        PlainTextEditor* text = editor(window).textView();
        text->setFocus();
        QTextCursor cursor = text->textCursor();
        cursor.movePosition(QTextCursor::End);
        text->setTextCursor(cursor);
        QTest::keyClicks(text, typed);
    }

    // The quit as the app runs it, and what the process does after
    // aboutToQuit: windows closed meanwhile are deleted, the pool's jobs
    // end, and nothing posted to the event loop runs any more.
    void quitBy(Quit how, CustomTextManagerWindow& window)
    {
        switch (how) {
        case Quit::menuOrSignal:
            QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
            break;
        case Quit::lastWindowClosed:
            window.close();
            // The registry's decision, one turn later; a deferred delete
            // waits for the end of the event loop.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(std::exchange(quits, 0), 1);
            break;
        case Quit::signalThroughTheLoop:
            installQuitOnSignals();
            ::raise(SIGTERM);
            QCoreApplication::exec();
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
    }
    void quit()
    {
        ++quits;
        QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    }

    // The entry of `id` as index.json holds it now.
    QJsonObject indexed(const QString& id) const
    {
        for (const QJsonValue& value : indexArray()) {
            if (value.toObject().value(QStringLiteral("id")).toString() == id)
                return value.toObject();
        }
        return {};
    }
    QString cleanedFile(const QString& id) const { return QString::fromUtf8(readBytes(filePath(id + ".txt"))); }

    // A new launch over the same folder.
    void relaunch()
    {
        delete registry.window(kLibraryWindow);
        state.reset();
        destroyStore();
        store().loadIfNeeded();
        deliverQueued();  // the launch's word counts land
    }

    FakeStartup fake;
    ManualScheduler scheduler{clock};
    FakeDesktop desktop;
    WindowRegistry registry;
    std::unique_ptr<CustomTextManagerState> state;
    QString notes;
    QString book;
    int quits = 0;
};

// Typed and quit at once: the editor's delayed save has not started yet, or
// Save started one that is still under way.
TEST_F(QuitKeepsLibraryEdits, WordsTypedJustBeforeTheQuitReachTheIndexAndTheNextLaunch)
{
    const struct {
        const char* name;
        Quit how;
        bool savePressed;
    } cases[] = {
        {"menu or SIGTERM, delayed save waiting", Quit::menuOrSignal, false},
        {"menu or SIGTERM, save under way", Quit::menuOrSignal, true},
        {"last window closed, delayed save waiting", Quit::lastWindowClosed, false},
        {"last window closed, save under way", Quit::lastWindowClosed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!store().isLoaded())
            store().loadIfNeeded();
        const QString id = addShort(QString::fromLatin1(c.name), sentences(kNotes, 4));
        store().markContentUploaded(id, store().entry(id)->nameStamp, store().entry(id)->wordsStamp, false);
        clock.advance(60);
        auto app = std::make_unique<TavloApp>(fake.services());
        CustomTextManagerWindow& window = openLibraryAt(id);
        typeAtEnd(window, QLatin1Char(' ') + kNotes);
        if (c.savePressed)
            editor(window).save();
        quitBy(c.how, window);
        app.reset();

        EXPECT_EQ(cleanedFile(id), sentences(kNotes, 5));
        const QJsonObject entry = indexed(id);
        EXPECT_EQ(entry.value(QStringLiteral("wordCount")).toInteger(), 50);
        EXPECT_EQ(QDateTime::fromString(entry.value(QStringLiteral("updatedAt")).toString(), Qt::ISODate),
                  clock.nowDate());
        EXPECT_TRUE(entry.value(QStringLiteral("needsContentUpload")).toBool());

        relaunch();
        ASSERT_TRUE(store().entry(id));
        EXPECT_EQ(store().entry(id)->wordCount, 50);
        const QList<CustomText> offered = store().practiceSources();
        EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const CustomText& t) { return t.id == id; }));
        // Uploaded by the next launch's sync, which asks the index.
        EXPECT_TRUE(store().pendingContentUploadIds().contains(id));
    }
}

// A SIGTERM as the process gets it: the handler's byte wakes the event
// loop, which quits.
TEST_F(QuitKeepsLibraryEdits, ASigtermRightAfterTypingKeepsTheWords)
{
    TavloApp app(fake.services());
    CustomTextManagerWindow& window = openLibraryAt(notes);
    typeAtEnd(window, QLatin1Char(' ') + kNotes);
    quitBy(Quit::signalThroughTheLoop, window);

    EXPECT_EQ(cleanedFile(notes), sentences(kNotes, 5));
    EXPECT_EQ(indexed(notes).value(QStringLiteral("wordCount")).toInteger(), 50);
}

// The inspector's heading switch and the editor's Revert rebuild the text
// from its raw file through the same saving.
TEST_F(QuitKeepsLibraryEdits, ARebuildJustBeforeTheQuitReachesTheIndex)
{
    {
        TavloApp app(fake.services());
        CustomTextManagerWindow& window = openLibraryAt(book);
        QCheckBox* headings = window.content()->inspector()->removeHeadingsSwitch();
        ASSERT_TRUE(headings);
        headings->click();
        quitBy(Quit::menuOrSignal, window);
    }
    EXPECT_FALSE(cleanedFile(book).contains(QStringLiteral("CHAPTER")));
    QJsonObject entry = indexed(book);
    EXPECT_EQ(entry.value(QStringLiteral("wordCount")).toInteger(), 120);
    EXPECT_TRUE(entry.value(QStringLiteral("cleanup")).toObject().value(QStringLiteral("removeHeadings")).toBool());
    EXPECT_TRUE(entry.value(QStringLiteral("needsContentUpload")).toBool());

    // An edit stored normally, then Revert to Original… and a quit.
    relaunch();
    clock.advance(60);
    {
        TavloApp app(fake.services());
        CustomTextManagerWindow& window = openLibraryAt(book);
        typeAtEnd(window, QStringLiteral(" And then the tide came in."));
        editor(window).save();
        deliverQueued();
        ASSERT_EQ(store().entry(book)->wordCount, 126);
        desktop.confirmations = {0};
        editor(window).revertButton()->click();
        quitBy(Quit::menuOrSignal, window);
    }
    EXPECT_EQ(cleanedFile(book),
              sentences(kChapter, 6) + CustomTextCleaner::paragraphSeparator + sentences(kChapter, 6));
    entry = indexed(book);
    EXPECT_EQ(entry.value(QStringLiteral("wordCount")).toInteger(), 120);
    relaunch();
    EXPECT_EQ(store().entry(book)->wordCount, 120);
}

}  // namespace
