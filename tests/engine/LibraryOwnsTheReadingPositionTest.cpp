// The reading position of a practice text while the library changes it: the
// words edited in the library editor (whether the main window shows the text,
// a session runs on it or its results show), and Reset Position. The library
// keeps the position on the word it was on; the main window shows and counts
// from where the library says.
#include "LifecycleFixture.h"

#include "customtext/CustomTextEditorModel.h"
#include "db/DatabaseValue.h"
#include "db/StatisticsStore.h"
#include "engine/OverlayRouter.h"
#include "model/BundleCrypto.h"
#include "platform/JobRunner.h"
#include "settings/SettingDeclarations.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// "w<from>" … "w<to - 1>", or with another stem.
QStringList words(int from, int to, const char* stem = "w")
{
    QStringList list;
    for (int i = from; i < to; ++i)
        list.append(QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i));
    return list;
}

class ReadingPlace : public LifecycleFixture {
protected:
    // A resumed text of w0 … w<count - 1> at `cursor`.
    QString addBook(int count, qint64 cursor)
    {
        const QString id = addText(1, words(0, count), cursor, QStringLiteral("resume"));
        store().loadIfNeeded();
        return id;
    }
    // The main window on `id`, its text shown and typed from the library's
    // own source.
    void practise(const QString& id)
    {
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, QStringLiteral("en"), defaults);
        Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("qwerty_en"), defaults);
        Setting::set(Setting::mode, QStringLiteral("practice"), defaults);
        makeLifecycle(false);
        app().setSelectedWordSetId(id);
        app().setSelectedDuration(0);
        app().setHasSeenPracticeOnboarding(true);
        coordinator->applyLayout();
        engine().prepareGenerator = [this] { return coordinator->makeTextGenerator(); };
        coordinator->prepareFreshText();
    }
    // The first words the typing area shows.
    QString shown(int count = 3) const
    {
        QString text;
        for (const TypingCharacter& c : coordinator->sessionViewModel().characters())
            text += c.character;
        static const QRegularExpression apart(QStringLiteral("[^A-Za-z0-9]+"));
        return text.split(apart, Qt::SkipEmptyParts).mid(0, count).join(QLatin1Char(' '));
    }
    // Types the next `count` words as shown, each with its space.
    void typeWords(int count)
    {
        for (int typed = 0; typed < count;) {
            const QString next = *engine().expectedCharacter();
            engine().typeCharacter(next);
            typed += next == QLatin1String(" ");
        }
    }
    // The words of `id` become `now`, saved by the library editor.
    void editInLibrary(const QString& id, const QStringList& now)
    {
        CustomTextEditorModel editor(store(), scheduler, JobRunner::shared());
        editor.setTextId(id);
        deliverQueued();
        editor.userEdited(now.join(QLatin1Char(' ')));
        editor.flushSave(id);
        deliverQueued();
        ASSERT_EQ(store().entry(id)->wordCount, now.size());
    }
    // The session's own file, as the save wrote it.
    std::optional<SessionResult> sessionFile(const QUuid& id)
    {
        deliverQueued();
        QFile file(coordinator->statisticsStore().sessionsURL() + QLatin1Char('/') + DatabaseUuid::toStored(id)
                   + QStringLiteral(".tvl"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return SessionResult::fromJson(BundleCrypto::open(file.readAll()), json::DateForm::referenceSeconds);
    }
    qint64 stored(const QString& id) { return store().entry(id)->cursorIndex; }
};

using ReadingPositionCarriedOver = ReadingPlace;
using ProgressInTheNewWords = ReadingPlace;
using ResetPositionReachesTheWindow = ReadingPlace;

// 160 words read to w110 (a session that typed 100 words from w10 left it
// there); then words go in the library.
TEST_F(ReadingPositionCarriedOver, TheLibraryKeepsThePlaceOnTheWordItWasOn)
{
    enum class Window { none, showingTheText, showingResults };
    struct Case {
        const char* name;
        Window window;
        QStringList edited;
        qint64 position;
        const char* nextShown;  // the main window's text once it shows one
    };
    const Case cases[] = {
        {"the words read deleted, the main window showing the text", Window::showingTheText,
         words(0, 10) + words(110, 160), 10, "w110 w111 w112"},
        {"the words read deleted, no main window", Window::none, words(0, 10) + words(110, 160), 10, ""},
        {"20 words before the place deleted while the results show", Window::showingResults,
         words(0, 50) + words(70, 160), 92, "w112 w113 w114"},
        {"40 words put in front while the results show", Window::showingResults, words(0, 40, "x") + words(0, 160), 152,
         "w112 w113 w114"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator.reset();
        texts.clear();
        const QString id = addBook(160, 110);
        if (c.window != Window::none) {
            practise(id);
            ASSERT_EQ(shown(), QStringLiteral("w110 w111 w112"));
        }
        if (c.window == Window::showingResults) {
            lifecycle().startFromKeyboard();
            typeWords(2);
            lifecycle().finishSession();
            ASSERT_TRUE(app().showResults());
            ASSERT_EQ(stored(id), 112);
        }

        editInLibrary(id, c.edited);
        EXPECT_EQ(stored(id), c.position);
        if (c.window == Window::showingResults)
            coordinator->router().closeResults();
        if (c.window != Window::none) {
            EXPECT_EQ(shown(), QString::fromLatin1(c.nextShown));
        }
    }
}

// A session on a resumed text of 100 words from w50 types 10 words; the
// library's editor changes the words meanwhile. The toolbar, the results and
// the history count the place in the words the text has now.
TEST_F(ProgressInTheNewWords, TheToolbarTheResultsAndTheHistoryCountTheNewWords)
{
    struct Case {
        const char* name;
        QStringList edited;
        int percent;
        qint64 end;
        qint64 wordCount;
        bool completed;
    };
    const Case cases[] = {
        {"the 50 words before the start deleted", words(50, 100), 20, 10, 50, false},
        {"40 words put in front", words(0, 40, "x") + words(0, 100), 71, 100, 140, false},
        {"the words after the place deleted", words(0, 60), 100, 60, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator.reset();
        texts.clear();
        const QString id = addBook(100, 50);
        practise(id);
        lifecycle().startFromKeyboard();
        typeWords(10);
        ASSERT_EQ(coordinator->customTextProgressPercent(), 60);

        editInLibrary(id, c.edited);
        EXPECT_EQ(coordinator->customTextProgressPercent(), c.percent);
        lifecycle().finishSession();
        tasks.completeAll();

        const SessionResult result = results().result();
        EXPECT_EQ(result.customTextEndCursor, c.end);
        EXPECT_EQ(result.customTextWordCount, c.wordCount);
        ASSERT_TRUE(results().customTextProgress());
        EXPECT_EQ(results().customTextProgress()->fraction, double(c.end) / double(c.wordCount));
        EXPECT_EQ(results().customTextProgress()->completed, c.completed);
        EXPECT_EQ(results().customTextProgress()->wordsTyped, 10);
        const std::optional<SessionResult> file = sessionFile(result.id);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->customTextEndCursor, c.end);
        EXPECT_EQ(file->customTextWordCount, c.wordCount);
        EXPECT_EQ(stored(id), c.end);
    }
}

// Reset Position in the library while the main window shows the text at w50.
TEST_F(ResetPositionReachesTheWindow, TheTextShownStartsOverAndTheNextSessionStoresOnlyWhatItRead)
{
    const QString id = addBook(100, 50);
    practise(id);
    ASSERT_EQ(shown(), QStringLiteral("w50 w51 w52"));

    store().resetCursor(id, false, true);  // the inspector's button, or the sidebar's command
    EXPECT_EQ(shown(), QStringLiteral("w0 w1 w2"));
    EXPECT_EQ(coordinator->customTextProgressPercent(), 0);

    lifecycle().startFromKeyboard();
    typeWords(4);
    lifecycle().finishSession();
    EXPECT_EQ(stored(id), 4);
    coordinator->router().closeResults();
    EXPECT_EQ(shown(), QStringLiteral("w4 w5 w6"));
}

}  // namespace
