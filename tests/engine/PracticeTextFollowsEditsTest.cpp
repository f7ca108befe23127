// The typing area's text while its custom text changes in the library: the
// heading switch, an edit saved by the library editor, its Revert, content
// fetched from the cloud. The text shown is made anew from the stored
// words, starting at the word the reading position was on.
#include "CoordinatorFixture.h"
#include "customtext/CustomTextCleaner.h"
#include "customtext/CustomTextEditorModel.h"
#include "customtext/CustomTextSaving.h"
#include "engine/SessionLifecycleController.h"
#include "platform/JobRunner.h"
#include "settings/SettingDeclarations.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

QString numbered(const char* stem, int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words.append(QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i));
    return words.join(QLatin1Char(' '));
}

// "Chapter One", a0 … a29, "Chapter Two", b0 … b29: 64 words, "b5" at 39;
// 60 without the headings, "b5" at 35.
const QString kRaw =
    QStringLiteral("Chapter One\n\n") + numbered("a", 30) + QStringLiteral("\n\nChapter Two\n\n") + numbered("b", 30);
const QString kWithoutHeadings = numbered("a", 30) + QStringLiteral("\n\n") + numbered("b", 30);

class PracticeTextFollowsEdits : public CoordinatorFixture {
public:
    // The book at `cursor`, resumed; `cleaned` (as typed in the editor)
    // replaces the text its import made.
    QString addBook(qint64 cursor, const std::optional<QString>& cleaned = std::nullopt)
    {
        store().loadIfNeeded();
        const QString id = store().commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Book"), kRaw)).id;
        store().setLanguageCode(id, false, false, QStringLiteral("en"));
        if (cleaned)
            store().saveCleanedText(id, CustomTextCleaner::clean(*cleaned, {}));
        store().setCursor(id, cursor, false, false);
        deliverQueued();
        hooks.calls.clear();
        return id;
    }

    // The main window practising `id`, its text shown.
    void practise(const QString& id)
    {
        Setting::set(Setting::hasAppliedFirstLaunchDefaults, true, defaults);
        Setting::set(Setting::language, QStringLiteral("en"), defaults);
        Setting::set(Setting::selectedLogicalLayoutId, QStringLiteral("qwerty_en"), defaults);
        Setting::set(Setting::mode, QStringLiteral("practice"), defaults);
        make();
        app().setSelectedWordSetId(id);
        coordinator->applyLayout();
        // As the set-up hands the engine its source.
        engine().prepareGenerator = [this] {
            ++textsMade;
            return coordinator->makeTextGenerator();
        };
        coordinator->prepareFreshText();
        textsMade = 0;
    }

    // The first words the typing area shows.
    QString shown(int words = 3) const
    {
        QString text;
        for (const TypingCharacter& c : coordinator->sessionViewModel().characters())
            text += c.character;
        static const QRegularExpression apart(QStringLiteral("[^A-Za-z0-9]+"));
        return text.split(apart, Qt::SkipEmptyParts).mid(0, words).join(QLatin1Char(' '));
    }
    qint64 stored(const QString& id) { return store().entry(id)->cursorIndex; }
    int positionUploads(const QString& id)
    {
        deliverQueued();
        return int(hooks.requests().count(QStringLiteral("position ") + id));
    }

    // The heading switch of the inspector.
    void switchHeadings(const QString& id, bool on)
    {
        CustomTextCleanupOptions options = store().entry(id)->cleanup;
        options.removeHeadings = on;
        CustomTextSaving::of(store()).reclean(id, options, JobRunner::shared(), {});
        deliverQueued();
    }
    // The library editor on `id`.
    CustomTextEditorModel& openEditor(const QString& id)
    {
        editor = std::make_unique<CustomTextEditorModel>(store(), scheduler, JobRunner::shared());
        editor->setTextId(id);
        deliverQueued();
        return *editor;
    }
    // Content of `id` fetched from the cloud, as the text sync takes it in.
    void fetch(const QString& id, const QString& display)
    {
        const QString cleaned = CustomTextCleaner::clean(display, {});
        CustomText entry = *store().entry(id);
        entry.wordCount = CustomTextCleaner::tokenize(cleaned).size();
        entry.updatedAt = clock.nowDate().addSecs(60);
        writeBytes(filePath(id + QStringLiteral(".txt")), cleaned.toUtf8());
        store().beginRemoteChanges();
        store().applyRemoteContent(entry, cleaned);
        store().endRemoteChanges();
        // The sync's report of applied changes, as the set-up hands it over.
        coordinator->afterInboundTextChanges();
    }

    int textsMade = 0;
    std::unique_ptr<CustomTextEditorModel> editor;
};

TEST_F(PracticeTextFollowsEdits, TheTextShownFollowsTheNewWordsFromTheSameWord)
{
    const struct {
        const char* what;
        std::optional<QString> cleaned;  // stored before: none, the import's
        std::function<void(PracticeTextFollowsEdits&, const QString& id)> change;
        qint64 cursorBefore;
        const char* shownBefore;
        const char* shownAfter;
        qint64 cursorAfter;
    } cases[] = {
        {"headings switched off, at the start", std::nullopt,
         [](PracticeTextFollowsEdits& t, const QString& id) { t.switchHeadings(id, true); }, 0, "Chapter One a0",
         "a0 a1 a2", 0},
        {"headings switched off, in chapter two", std::nullopt,
         [](PracticeTextFollowsEdits& t, const QString& id) { t.switchHeadings(id, true); }, 39, "b5 b6 b7", "b5 b6 b7",
         35},
        {"an edit saved in the editor", std::nullopt,
         [](PracticeTextFollowsEdits& t, const QString& id) {
             CustomTextEditorModel& editor = t.openEditor(id);
             editor.userEdited(kWithoutHeadings);
             editor.flushSave(id);
             t.deliverQueued();
         },
         39, "b5 b6 b7", "b5 b6 b7", 35},
        {"Revert in the editor", kWithoutHeadings,
         [](PracticeTextFollowsEdits& t, const QString& id) {
             t.openEditor(id).revertToOriginal({});
             t.deliverQueued();
         },
         35, "b5 b6 b7", "b5 b6 b7", 39},
        {"Revert in the editor, at the start", kWithoutHeadings,
         [](PracticeTextFollowsEdits& t, const QString& id) {
             t.openEditor(id).revertToOriginal({});
             t.deliverQueued();
         },
         0, "a0 a1 a2", "Chapter One a0", 0},
        // Words fetched leave the reading position as it was made: the
        // computer that changed the words sends the place it carried over.
        {"fetched from the cloud", std::nullopt,
         [](PracticeTextFollowsEdits& t, const QString& id) { t.fetch(id, kWithoutHeadings); }, 39, "b5 b6 b7",
         "b9 b10 b11", 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        coordinator.reset();
        editor.reset();
        const QString id = addBook(c.cursorBefore, c.cleaned);
        practise(id);
        ASSERT_EQ(shown(), QString::fromLatin1(c.shownBefore));

        c.change(*this, id);
        EXPECT_EQ(shown(), QString::fromLatin1(c.shownAfter));
        EXPECT_EQ(stored(id), c.cursorAfter);
        EXPECT_EQ(positionUploads(id), c.cursorAfter == c.cursorBefore ? 0 : 1);
    }
}

TEST_F(PracticeTextFollowsEdits, OnlyThePracticeTextOutsideASessionIsShownAnew)
{
    const QString id = addBook(39);
    const QString other = addBook(39);
    practise(id);

    // Another text's words: nothing to show anew; the library keeps that
    // text's place on its word too.
    switchHeadings(other, true);
    EXPECT_EQ(textsMade, 0);
    EXPECT_EQ(stored(other), 35);

    // A running session types on in the words it started with; its end
    // stores the place it reached in the new ones and shows them.
    app().beginSession();
    engine().start(0);
    type(QStringLiteral("b5 b6 "));
    switchHeadings(id, true);
    EXPECT_EQ(shown(), QStringLiteral("b5 b6 b7"));
    type(QStringLiteral("b7 "));
    coordinator->lifecycle().cancelSession();
    EXPECT_EQ(stored(id), 38);
    EXPECT_EQ(shown(), QStringLiteral("b8 b9 b10"));

    // Changed twice in one session: the stored place follows each change.
    store().setCursor(id, 35, false, false);
    coordinator->prepareFreshText();
    app().beginSession();
    engine().start(0);
    switchHeadings(id, false);
    EXPECT_EQ(stored(id), 39);
    switchHeadings(id, true);
    EXPECT_EQ(stored(id), 35);
    coordinator->lifecycle().cancelSession();
    EXPECT_EQ(stored(id), 35);
    EXPECT_EQ(shown(), QStringLiteral("b5 b6 b7"));

    // A position reset in the library meanwhile stays where it was put.
    store().resetCursor(id, false, true);
    switchHeadings(id, false);
    EXPECT_EQ(stored(id), 0);
    EXPECT_EQ(shown(), QStringLiteral("Chapter One a0"));
}

}  // namespace
