// Bringing texts into the library from the library window: dropped files,
// the file dialog, the clipboard, and the alert every failure ends in.
#include "LibraryFixture.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using ImportError = CustomTextStore::ImportError;

// Start of the record FakeDesktop::showAlert writes for a warning with this title, in its form
// "alert <style>: <title> | <message>". Tests append the message they expect and compare the whole
// string, so a change to that format, or to the title in the view, breaks every comparison built
// on it.
const QString kFailed = QStringLiteral("alert warning: Couldn't Import This Text | ");

// Joins count numbered words with single spaces, the number running from 0 to 6 and starting over:
// words(8) ends in "lantern6 lantern0". The count matters because an import needs at least 50
// words after cleaning, so 60 gets through and 10 does not. A word of its own tells one text from
// another.
QString words(int count, const QString& word = QStringLiteral("lantern"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << word + QString::number(i % 7);
    return list.join(u' ');
}

// Adds files on disk and a lazily built manager view to the library fixture. Imports finish in the
// background, so a test starts one, calls settle(), and only then looks at names(), the selection
// or the desktop's record.
class LibraryImport : public LibraryFixture {
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files_.filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    // Grows an empty file to the wanted size instead of writing content, which is enough where
    // only the size should decide the outcome.
    QString sparseFile(const QString& name, qint64 size)
    {
        const QString path = file(name, {});
        QFile(path).resize(size);
        return path;
    }
    QString folder(const QString& name)
    {
        QDir(files_.path()).mkpath(name);
        return files_.filePath(name);
    }
    static QList<QUrl> local(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        return urls;
    }
    // Visible texts by name, in library order.
    QStringList names()
    {
        QStringList list;
        for (const CustomText& text : store().visibleEntries())
            list << text.name;
        return list;
    }
    // Built on first use, so tests that call only the view's static functions never create it. Its
    // dialogs go to the fixture's desktop, whose record and queued answers can still be read and
    // changed afterwards.
    CustomTextManagerView& view()
    {
        if (!view_)
            view_ = std::make_unique<CustomTextManagerView>(state(), true, desktop.desktop());
        return *view_;
    }
    // The view has to go before the state and desktop it was built over. Both belong to the base
    // fixture, whose destructor resets the state only after this one has run.
    ~LibraryImport() override { view_.reset(); }

private:
    QTemporaryDir files_;
    std::unique_ptr<CustomTextManagerView> view_;
};

}  // namespace

TEST_F(LibraryImport, ADropTakesOnlyLocalFilesOfTheImportableKinds)
{
    const QString image = file(QStringLiteral("cover.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Long enough to import, so the missing ending is the only reason left to refuse it.
    const QString noEnding = file(QStringLiteral("README"), words(60).toUtf8());
    const QString plainFolder = folder(QStringLiteral("texts"));
    const QStringList before = names();
    struct Case {
        const char* name;
        QList<QUrl> urls;
    };
    // Each web address has a text ending, which shows that being a local file is a condition of
    // its own. The last case holds several refused kinds at once, and together they still start
    // nothing.
    const Case refused[] = {
        {"nothing", {}},
        {"a folder", local({plainFolder})},
        {"an image", local({image})},
        {"a file without an ending", local({noEnding})},
        {"a web address", {QUrl(QStringLiteral("https://example.com/notes.txt"))}},
        {"all of them", local({plainFolder, image}) << QUrl(QStringLiteral("https://example.com/a.md"))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(view().handleDrop(c.urls));
        // Background work is run even after a refusal, so an import started by mistake would show
        // up in the names or the record.
        settle();
        EXPECT_EQ(names(), before);
        EXPECT_TRUE(desktop.calls.isEmpty());
    }

    // The ending is compared in lower case.
    state().setSelectedTextId(idOf(kGarden));
    EXPECT_TRUE(view().handleDrop(local({file(QStringLiteral("NOTES.TXT"), words(60).toUtf8())})));
    // The imported text takes its name from the file without the ending and keeps its capitals.
    // The selection must move to it from the garden text chosen above.
    settle();
    EXPECT_EQ(names().mid(before.size()), QStringList{"NOTES"});
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("NOTES")));

    // A folder named like a text passes the ending and fails in the import.
    EXPECT_TRUE(view().handleDrop(local({folder(QStringLiteral("drafts.txt"))})));
    settle();
    EXPECT_EQ(desktop.alerts(), QStringList{kFailed + "Something went wrong while importing."});
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("NOTES")));
}

TEST_F(LibraryImport, ADropImportsItsFilesInTurnAndSelectsTheLast)
{
    // The book's title differs from its file name, book.epub, so the names below prove that the
    // title is used. The other two texts are named after their files, even though the Markdown one
    // has a heading.
    EpubBook book;
    book.title = "The Small Book";
    book.chapters = {{"one.xhtml", EpubBook::page("<p>" + words(70, "chapter").toUtf8() + "</p>")}};
    const QStringList paths = {
        file(QStringLiteral("notes.md"), ("# Notes\n\n" + words(60, "river")).toUtf8()),
        file(QStringLiteral("letter.rtf"), "{\\rtf1\\ansi " + words(60, "letter").toUtf8() + "}"),
        file(QStringLiteral("book.epub"), book.archive()),
    };
    const QStringList before = names();
    // Asks whether the bar would show if the view did, because the view itself is never shown in
    // this test.
    EXPECT_FALSE(view().importingBar()->isVisibleTo(&view()));
    EXPECT_TRUE(view().handleDrop(local(paths)));
    // Must be checked before settle(), while the import is still under way.
    EXPECT_TRUE(view().importingBar()->isVisibleTo(&view())) << "the window shows that it works";
    settle();
    EXPECT_FALSE(view().importingBar()->isVisibleTo(&view()));
    EXPECT_EQ(names().mid(before.size()), (QStringList{"notes", "letter", "The Small Book"}));
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("The Small Book")));
    EXPECT_TRUE(desktop.calls.isEmpty());
}

TEST_F(LibraryImport, AChainEndsAtItsFirstFailure)
{
    // The second file is over the limit: 5 MB is 5 * 1024 * 1024 = 5,242,880 bytes. The third
    // would import by itself, so its absence can only come from the chain having stopped.
    const QStringList paths = {
        file(QStringLiteral("first.txt"), words(60).toUtf8()),
        sparseFile(QStringLiteral("second.txt"), 6'000'000),
        file(QStringLiteral("third.txt"), words(60, "third").toUtf8()),
    };
    const QStringList before = names();
    EXPECT_TRUE(view().handleDrop(local(paths)));
    settle();
    // The first stays and is selected; the third is never asked for.
    EXPECT_EQ(names().mid(before.size()), QStringList{"first"});
    EXPECT_EQ(state().selectedTextId(), idOf(QStringLiteral("first")));
    EXPECT_EQ(desktop.alerts(), QStringList{kFailed + "This text is larger than the 5 MB limit."});
}

TEST_F(LibraryImport, EveryFailureShowsItsOwnMessage)
{
    struct Case {
        CustomTextStore::ImportResult failure;
        const char* message;
    };
    // The limit is given in whole megabytes, rounded down: one byte less than 3 MB reads as 2 MB.
    // A file error's own text, here "Permission denied", is not shown; the general message
    // replaces it.
    const Case cases[] = {
        {ImportError::tooLarge(), "This text is larger than the 5 MB limit."},
        {ImportError::tooLarge(CustomTextStore::kMaxEpubBytes), "This text is larger than the 60 MB limit."},
        {ImportError::tooLarge(3 * 1024 * 1024 - 1), "This text is larger than the 2 MB limit."},
        {ImportError::libraryFull(), "Your text library is full. Delete a text you no longer need and try again."},
        {ImportError::unreadableEncoding(), "This doesn't look like readable text."},
        {ImportError::emptyAfterCleaning(),
         "After cleanup this text has fewer than 50 words — too short to fill a typing session. Add a little more "
         "text and try again."},
        {ImportError::epubProtected(),
         "This book is copy-protected (DRM), so its text can't be imported. DRM-free EPUBs work fine."},
        {CustomTextStore::FileError{QStringLiteral("Permission denied")}, "Something went wrong while importing."},
    };
    for (const Case& c : cases) {
        desktop.calls.clear();
        // The fake desktop dismisses an alert at once, so the callback must have run exactly once
        // by the time showImportError returns.
        int dismissed = 0;
        CustomTextManagerView::showImportError(
            c.failure, [&] { ++dismissed; }, desktop.desktop());
        EXPECT_EQ(desktop.calls, QStringList{kFailed + c.message});
        EXPECT_EQ(dismissed, 1);
    }

    // A book past its own cap, read from disk, names that cap.
    desktop.calls.clear();
    EXPECT_TRUE(view().handleDrop(local({sparseFile(QStringLiteral("huge.epub"), 70 * 1024 * 1024)})));
    settle();
    EXPECT_EQ(desktop.alerts(), QStringList{kFailed + "This text is larger than the 60 MB limit."});
    // A file gone before it could be read gives the general message.
    desktop.calls.clear();
    const QString gone = file(QStringLiteral("gone.txt"), words(60).toUtf8());
    QFile::remove(gone);
    // The drop is still accepted although the file no longer exists; the failure only comes from
    // the import.
    EXPECT_TRUE(view().handleDrop(local({gone})));
    settle();
    EXPECT_EQ(desktop.alerts(), QStringList{kFailed + "Something went wrong while importing."});
}

TEST_F(LibraryImport, PastingTrimsOnlyToTellWhetherThereIsText)
{
    QStringList imported;
    const auto paste = [&] {
        CustomTextManagerView::pasteText(
            store(), [&](const QString& id) { imported << id; }, desktop.desktop());
        settle();
    };
    const QStringList before = names();
    // Only white space, including the Unicode line separator U+2028, so it counts as no text
    // although the string is not empty.
    desktop.clipboard = QStringLiteral(" \n\t\r\n \u2028 ");
    paste();
    EXPECT_EQ(desktop.calls, QStringList{"alert informational: Nothing to Paste | Copy some text first — the "
                                         "clipboard has no text right now."});
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(imported.isEmpty());

    desktop.calls.clear();
    desktop.clipboard = QStringLiteral("\n\n") + words(60);
    paste();
    desktop.clipboard = words(55, QStringLiteral("second"));
    paste();
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_EQ(names().mid(before.size()), (QStringList{"Pasted Text", "Pasted Text 2"}));
    // Stops the test on a mismatch, because the next check indexes into the list.
    ASSERT_EQ(imported, (QStringList{idOf(QStringLiteral("Pasted Text")), idOf(QStringLiteral("Pasted Text 2"))}));
    // The leading blank lines are kept in the text as imported.
    EXPECT_EQ(readBytes(*store().textFilePath(imported[0], CustomTextStore::TextFile::raw)),
              (QStringLiteral("\n\n") + words(60)).toUtf8());
}

TEST_F(LibraryImport, AFullLibrarySaysSo)
{
    // Starts from the texts the fixture already added and commits directly, without background
    // jobs, until the library holds exactly the maximum.
    for (qsizetype n = store().visibleEntries().size(); n < CustomTextStore::kMaxVisibleTexts; ++n)
        store().commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Filler"), words(60)));
    desktop.clipboard = words(60, QStringLiteral("late"));
    bool imported = false;
    CustomTextManagerView::pasteText(
        store(), [&](const QString&) { imported = true; }, desktop.desktop());
    settle();
    EXPECT_FALSE(imported);
    EXPECT_EQ(desktop.calls,
              QStringList{kFailed + "Your text library is full. Delete a text you no longer need and try again."});
}

TEST_F(LibraryImport, TheFileDialogImportsTheChosenFileAndNothingElse)
{
    QStringList imported;
    // Queues one answer per call, which the fake dialog takes off again, so no answer is left over
    // for the next call. An empty answer stands for a cancelled dialog and must end without an
    // alert.
    const auto choose = [&](std::optional<QString> answer) {
        desktop.calls.clear();
        desktop.files.push_back(std::move(answer));
        CustomTextManagerView::addFromFile(
            store(), [&](const QString& id) { imported << id; }, desktop.desktop());
        settle();
    };
    const QStringList before = names();
    choose(std::nullopt);
    EXPECT_EQ(desktop.calls, QStringList{"chooseFile"});
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_EQ(names(), before);

    choose(file(QStringLiteral("Chosen.md"), words(60).toUtf8()));
    EXPECT_EQ(desktop.calls, QStringList{"chooseFile"});
    EXPECT_EQ(imported, QStringList{idOf(QStringLiteral("Chosen"))});

    // Ten words are too few. The list of imported ids keeps its single entry, as the callback runs
    // only for a successful import.
    choose(file(QStringLiteral("short.txt"), words(10).toUtf8()));
    EXPECT_EQ(imported.size(), 1);
    EXPECT_EQ(desktop.alerts(),
              QStringList{kFailed
                          + "After cleanup this text has fewer than 50 words — too short to fill a typing "
                            "session. Add a little more text and try again."});
}
