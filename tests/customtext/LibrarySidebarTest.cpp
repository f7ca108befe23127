// The library sidebar: the list rules (sections, titles, captions) and the
// view over them (rows, selection binding, search, enable rules, the
// bottom bar).
#include "LibraryFixture.h"
#include "customtext/LibraryListing.h"
#include "customtext/views/CustomTextSidebar.h"
#include "kit/ContentUnavailableView.h"
#include "model/Language.h"
#include "support/ObservedTextSync.h"
#include "sync/CustomTextSyncService.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {
namespace {

// The id doubles as the name, and no store is involved: the listing functions under test take
// plain CustomText values.
CustomText listedText(const QString& id, std::optional<QString> language, qint64 words = 100, qint64 cursor = 0)
{
    CustomText text;
    text.id = id;
    text.name = id;
    text.languageCode = std::move(language);
    text.wordCount = words;
    text.cursorIndex = cursor;
    return text;
}

// "en:a,b | de:c" for sections, "a,b,c" for a flat list.
QString listingShape(const QList<CustomText>& texts)
{
    const auto groups = groupedTexts(texts);
    QStringList parts;
    // No groups means the list is to be shown flat, so the shape is read from the texts
    // themselves.
    if (!groups) {
        for (const CustomText& text : texts)
            parts << text.id;
        return parts.join(u',');
    }
    for (const LanguageGroup& group : *groups) {
        QStringList ids;
        for (const CustomText& text : group.texts)
            ids << text.id;
        // A text without a language code has an empty group id, so its section starts with a bare
        // colon, as in ":a".
        parts << group.id + u':' + ids.join(u',');
    }
    return parts.join(QStringLiteral(" | "));
}

TEST(LibrarySidebarListing, GroupsByLanguageInOrderOfFirstAppearance)
{
    const QString none;
    struct Case {
        const char* name;
        QList<CustomText> texts;
        // nullopt means no search is on and every text is listed; an empty set is a search that
        // found nothing and lists none.
        std::optional<QSet<QString>> matches;
        QString shape;
    };
    const auto en = [](const char* id) { return listedText(QString::fromLatin1(id), QStringLiteral("en")); };
    const auto de = [](const char* id) { return listedText(QString::fromLatin1(id), QStringLiteral("de")); };
    const QList<Case> cases = {
        {"one language is flat", {en("a"), en("b")}, std::nullopt, QStringLiteral("a,b")},
        {"a second language makes two sections, the first text's first",
         {de("a"), en("b"), de("c")},
         std::nullopt,
         QStringLiteral("de:a,c | en:b")},
        {"no code and an unknown code are two sections",
         {listedText(QStringLiteral("a"), std::nullopt), listedText(QStringLiteral("b"), QStringLiteral("ja"))},
         std::nullopt,
         QStringLiteral(":a | ja:b")},
        {"a search of German matches only is flat",
         {en("a"), de("b"), de("c")},
         QSet<QString>{QStringLiteral("b"), QStringLiteral("c")},
         QStringLiteral("b,c")},
        {"a search finding nothing", {en("a"), de("b")}, QSet<QString>{}, QString()},
        {"an empty library", {}, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filtering comes before grouping, so the sections are counted over the matches alone: an
        // English text beside two German matches does not bring the headers back.
        EXPECT_EQ(listingShape(filteredTexts(c.texts, c.matches)), c.shape);
    }
}

TEST(LibrarySidebarListing, SectionTitles)
{
    const Language german = *Language::fromRawValue(QStringLiteral("de"));
    EXPECT_EQ(groupTitle(QStringLiteral("de")), german.flag() + u' ' + german.displayName().toUpper());
    EXPECT_TRUE(groupTitle(QStringLiteral("de")).endsWith(QStringLiteral(" GERMAN")));
    // A text without a code and texts with unknown codes share this title although their group ids
    // differ, so a list can show several sections called "Other".
    for (const char* other : {"", "ja", "xx"})
        EXPECT_EQ(groupTitle(QString::fromLatin1(other)), QStringLiteral("Other")) << other;
}

TEST(LibrarySidebarListing, WordCaptions)
{
    // The locale is passed in explicitly because it decides the thousands separator, as in "1,000
    // words".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        qint64 words;
        qint64 cursor;
        const char* caption;
    };
    // Below 50 words the hint replaces the progress, even with the cursor at 10. From 50 words on,
    // a cursor at or below 0 shows no percentage. 10 of 80 is 12.5 and rounds up to 13%, 1 of 1000
    // is 0.1 and still shows 0%, and 75 of 50 is held at 100%.
    const Case cases[] = {
        {49, 10, "49 words — needs 50 to type"},
        {0, 0, "0 words — needs 50 to type"},
        {50, 0, "50 words"},
        {50, -3, "50 words"},
        {50, 25, "50 words · 50%"},
        {80, 10, "80 words · 13%"},
        {1000, 1, "1,000 words · 0%"},
        {50, 75, "50 words · 100%"},
        {12345, 0, "12,345 words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words at " << c.cursor);
        EXPECT_EQ(wordsCaption(listedText(QStringLiteral("t"), std::nullopt, c.words, c.cursor), english),
                  QString::fromUtf8(c.caption));
    }
    // The content button rounds with the same rule.
    EXPECT_EQ(readingProgressPercent(1, 8), 13);
    // A text of no words gives 0 instead of dividing by zero.
    EXPECT_EQ(readingProgressPercent(5, 0), 0);
}

// Puts a real CustomTextSidebar over the fixture's state, store and desktop. The view is built at
// the first sidebar() call, so a test can prepare the state beforehand and see what a newly opened
// view makes of it. The helpers take text names, look up the ids and read results back through the
// view's model.
class LibrarySidebar : public LibraryFixture {
protected:
    // The view is not handed a locale, so the default one is fixed here, before a sidebar can
    // exist; the expected captions and titles are English.
    LibrarySidebar() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The view goes while the state, the desktop and the sync it was handed are still alive.
    // Declaring sidebar_ after sync keeps that order among the members too.
    ~LibrarySidebar() override { sidebar_.reset(); }

    CustomTextSidebar& sidebar()
    {
        if (!sidebar_) {
            sidebar_ = std::make_unique<CustomTextSidebar>(state(), desktop.desktop(),
                                                           [this](const QString& id) { sync.queuePositionUpload(id); });
            sidebar_->resize(260, 600);
            // A child widget counts as visible only when its parents are shown, so the isVisible()
            // check on the no-results view depends on this.
            sidebar_->show();
            QCoreApplication::processEvents();
        }
        return *sidebar_;
    }
    // Only the view goes; the state stays. The next sidebar() call builds a new view over the same
    // selection and query.
    void closeSidebar() { sidebar_.reset(); }

    // "TITLE: a, b | TITLE: c" for sections, "a, b" for a flat list.
    QString rows()
    {
        LibraryListModel& model = sidebar().model();
        QStringList parts;
        // An invalid parent stands for the top level, which holds the texts themselves when the
        // list is flat and the section headers when it is grouped.
        const auto namesUnder = [&](const QModelIndex& parent) {
            QStringList names;
            for (int row = 0; row < model.rowCount(parent); ++row)
                names << model.index(row, 0, parent).data().toString();
            return names.join(QStringLiteral(", "));
        };
        if (!model.isGrouped())
            return namesUnder({});
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex section = model.index(row, 0);
            QString title = section.data().toString();
            // The title of a known language starts with its flag, so it is replaced by the bare
            // upper-case name to keep the expected strings readable. Section ids that name no
            // known language keep the model's own title, "Other".
            if (const auto language = Language::fromRawValue(section.data(LibraryListModel::SectionIdRole).toString()))
                title = language->displayName().toUpper();
            parts << title + QStringLiteral(": ") + namesUnder(section);
        }
        return parts.join(QStringLiteral(" | "));
    }
    // Looks the index up anew on each call. A plain QModelIndex must not be kept across a model
    // reset, and many steps in these tests cause one.
    QModelIndex rowOf(const QString& name) { return sidebar().model().indexOfId(idOf(name)); }
    // The selected rows' names, sorted.
    QStringList selectedRows()
    {
        QStringList names;
        for (const QModelIndex& index : sidebar().list()->selectionModel()->selectedIndexes())
            names << index.data().toString();
        // selectedIndexes() promises no order, so the names are sorted before they are compared.
        names.sort();
        return names;
    }
    // The caller owns the menu. Each call makes a new one, so ask again after changing the
    // selection or the search.
    std::unique_ptr<QMenu> menuFor(const QString& name)
    {
        return std::unique_ptr<QMenu>(sidebar().makeContextMenu(idOf(name)));
    }
    static bool enabled(const std::unique_ptr<QMenu>& menu, const char* action)
    {
        // Actions are found by object name, not by their visible text. The name has to exist,
        // since findChild() gives null for an unknown one.
        return menu->findChild<QAction*>(QString::fromLatin1(action))->isEnabled();
    }
    void selectOnly(const QStringList& names)
    {
        QSet<QString> ids;
        for (const QString& name : names)
            ids.insert(idOf(name));
        state().setSelectedTextIds(ids);
    }

    ObservedTextSync sync{hooks};

private:
    std::unique_ptr<CustomTextSidebar> sidebar_;
};

TEST_F(LibrarySidebar, ShowsLanguageSectionsWithTheirTexts)
{
    // The two "Other" sections are separate groups: the first holds texts without a language, the
    // second the Japanese one. Sections stand in the order in which their languages first appear
    // in the library.
    EXPECT_EQ(rows(), QStringLiteral("ENGLISH: The Lighthouse Keeper, Harbour Notes, Short Draft | "
                                     "GERMAN: Der Garten am Fluss, Der Markt, Broken | "
                                     "Other: Loose Notes, Untitled Text | Other: 山の上の 小さな村"));
    LibraryListModel& model = sidebar().model();
    const QModelIndex section = model.index(0, 0);
    // Headers are rows of the model too, but must not become part of a selection, which is made of
    // text ids.
    EXPECT_FALSE(model.flags(section) & Qt::ItemIsSelectable);
    const QModelIndex lighthouse = rowOf(kLighthouse);
    EXPECT_EQ(lighthouse.data(LibraryListModel::IdRole).toString(), idOf(kLighthouse));
    EXPECT_EQ(lighthouse.data(LibraryListModel::CaptionRole).toString(),
              QStringLiteral("%1 words · %2%")
                  .arg(store().entry(idOf(kLighthouse))->wordCount)
                  .arg(readingProgressPercent(kReadingPosition, store().entry(idOf(kLighthouse))->wordCount)));
    EXPECT_EQ(lighthouse.data(Qt::AccessibleTextRole).toString(),
              kLighthouse + QStringLiteral(", ") + lighthouse.data(LibraryListModel::CaptionRole).toString());

    // Down to one language: a flat list.
    for (const QString& name : {kGarden, kMarket, kBroken, kLoose, kUntitled, kVillage})
        store().deleteText(idOf(name));
    // Six of the nine texts are gone and the three left are all English, so the header disappears
    // along with the other sections.
    EXPECT_EQ(rows(), QStringLiteral("The Lighthouse Keeper, Harbour Notes, Short Draft"));
}

TEST_F(LibrarySidebar, SelectionIsBoundBothWaysAndSurvivesAReset)
{
    // Set before the first sidebar() call, so this checks that a new view takes over a selection
    // that already exists.
    state().setSelectedTextId(idOf(kHarbour));
    sidebar();
    EXPECT_EQ(selectedRows(), QStringList{kHarbour});
    EXPECT_EQ(sidebar().list()->currentIndex(), rowOf(kHarbour));
    EXPECT_DOUBLE_EQ(rowOf(kHarbour).data(LibraryListModel::CaptionOpacityRole).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(rowOf(kGarden).data(LibraryListModel::CaptionOpacityRole).toDouble(), 0.75);

    // A reset of the model writes nothing back.
    int writes = 0;
    QObject::connect(&state(), &CustomTextManagerState::selectedTextIdsChanged, [&] { ++writes; });
    // Renaming another text resets the model, and a reset empties a Qt selection model. Were that
    // passed on, the state would lose its selection and the counter would rise.
    store().rename(idOf(kMarket), QStringLiteral("Der Wochenmarkt"));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(selectedRows(), QStringList{kHarbour});

    // The user's multiple selection is written.
    auto* selection = sidebar().list()->selectionModel();
    // Select adds Garden to the rows. Harbour is still among them, so it stays the primary text.
    selection->select(rowOf(kGarden), QItemSelectionModel::Select);
    EXPECT_EQ(state().selectedTextIds(), (QSet<QString>{idOf(kHarbour), idOf(kGarden)}));
    EXPECT_EQ(state().selectedTextId(), idOf(kHarbour));
    // ClearAndSelect leaves Garden as the only row. The old primary is no longer in the set, so
    // the primary moves to Garden.
    selection->select(rowOf(kGarden), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(state().selectedTextIds(), QSet<QString>{idOf(kGarden)});
    EXPECT_EQ(state().selectedTextId(), idOf(kGarden));
}

TEST_F(LibrarySidebar, SearchShowsNoResultsAndClearingShowsAll)
{
    QList<QString> searched;
    // Stands in for the store's search: it notes each query that really runs and finds nothing.
    state().setSearchFunction([&](const QString& query, const QList<CustomTextStore::SearchItem>&, const JobStop&) {
        searched << query;
        return QSet<QString>{};
    });
    sidebar().searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(state().searchQuery(), QStringLiteral("zzz"));
    // Typing changes the query at once, but the search waits for its delay, which passes only when
    // the test moves the scheduler on.
    scheduler.advance(CustomTextManagerState::kSearchDelaySeconds);
    settle();
    ASSERT_EQ(searched, QStringList{QStringLiteral("zzz")});
    ASSERT_NE(sidebar().noResultsView(), nullptr);
    EXPECT_TRUE(sidebar().noResultsView()->isVisible());
    EXPECT_EQ(sidebar().noResultsView()->title(), QStringLiteral("No Results for “zzz”"));
    EXPECT_EQ(sidebar().model().rowCount(), 0);

    sidebar().searchField()->clear();
    // Clearing takes effect without moving the scheduler. The matches return to nullopt, not to an
    // empty set, which would keep the list empty.
    EXPECT_EQ(state().searchMatchIds(), std::nullopt);
    EXPECT_EQ(sidebar().noResultsView(), nullptr);
    EXPECT_EQ(sidebar().model().rowCount(), 4);

    // A window reopened over a standing query shows it without a search.
    sidebar().searchField()->setText(QStringLiteral("Markt"));
    scheduler.advance(CustomTextManagerState::kSearchDelaySeconds);
    settle();
    closeSidebar();
    // Forgets the searches so far, so that an entry made from here on can only come from the
    // reopened view.
    searched.clear();
    EXPECT_EQ(sidebar().searchField()->text(), QStringLiteral("Markt"));
    // Goes well past the delay: filling the new field from the state must not have scheduled a
    // search.
    scheduler.advance(1);
    settle();
    EXPECT_TRUE(searched.isEmpty());
}

TEST_F(LibrarySidebar, MenuAndTrashEnableRules)
{
    const auto firstEnglish = menuFor(kLighthouse);
    EXPECT_TRUE(enabled(firstEnglish, "rename"));
    EXPECT_FALSE(enabled(firstEnglish, "moveUp"));
    EXPECT_TRUE(enabled(firstEnglish, "moveDown"));
    EXPECT_TRUE(enabled(firstEnglish, "resetProgress"));  // at word 40
    EXPECT_TRUE(enabled(firstEnglish, "delete"));
    const auto lastGerman = menuFor(kBroken);
    EXPECT_TRUE(enabled(lastGerman, "moveUp"));
    // Broken ends the German section but not the library, as the "Other" sections follow. Moves
    // are therefore limited by the section, not by the whole list.
    EXPECT_FALSE(enabled(lastGerman, "moveDown"));
    EXPECT_FALSE(enabled(lastGerman, "resetProgress"));  // at word 0
    QStringList order;
    for (QAction* action : firstEnglish->actions())
        order << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(order, QString("rename,moveUp,moveDown,resetProgress,-,delete").split(u','));

    // During a search neither move is offered.
    const QSet<QString> three{idOf(kGarden), idOf(kMarket), idOf(kHarbour)};
    // The answer is captured by value because the state keeps the function beyond this test's
    // local variables.
    state().setSearchFunction(
        [three](const QString&, const QList<CustomTextStore::SearchItem>&, const JobStop&) { return three; });
    sidebar().searchField()->setText(QStringLiteral("a"));
    scheduler.advance(CustomTextManagerState::kSearchDelaySeconds);
    settle();
    // Makes sure the matches have arrived; without them the next checks would look at a menu made
    // outside a search.
    ASSERT_TRUE(state().searchMatchIds());
    // Outside a search Market stands between Garden and Broken, with room to move both ways, so it
    // is the search that takes both moves away.
    const auto searching = menuFor(kMarket);
    EXPECT_FALSE(enabled(searching, "moveUp"));
    EXPECT_FALSE(enabled(searching, "moveDown"));

    // The trash button follows the primary selection.
    EXPECT_FALSE(sidebar().trashButton()->isEnabled());
    state().setSelectedTextId(idOf(kGarden));
    EXPECT_TRUE(sidebar().trashButton()->isEnabled());
    state().setSelectedTextId(std::nullopt);
    EXPECT_FALSE(sidebar().trashButton()->isEnabled());
}

TEST_F(LibrarySidebar, DropsMoveWithinASectionOnly)
{
    // Reads the order from the store and not from the rows, so the checks see what a drop really
    // saved.
    const auto order = [&] {
        QStringList names;
        for (const CustomText& text : store().visibleEntries())
            names << text.name;
        return names;
    };
    const QStringList before = order();
    // Broken dropped above the Garden row: first of the German section,
    // the store's order now grouped by language.
    sidebar().dropRows({idOf(kBroken)}, rowOf(kGarden), false);
    EXPECT_EQ(order(), (QStringList{kLighthouse, kHarbour, kShortDraft, kBroken, kGarden, kMarket, kLoose, kUntitled,
                                    kVillage}));
    // Into another section: nothing.
    const QStringList grouped = order();
    // Harbour is English and Market German. The whole drop is ignored; Harbour does not shift
    // inside its own section either.
    sidebar().dropRows({idOf(kHarbour)}, rowOf(kMarket), true);
    EXPECT_EQ(order(), grouped);
    EXPECT_NE(grouped, before);

    // During a search: nothing.
    const QSet<QString> two{idOf(kGarden), idOf(kMarket)};
    state().setSearchFunction(
        [two](const QString&, const QList<CustomTextStore::SearchItem>&, const JobStop&) { return two; });
    sidebar().searchField()->setText(QStringLiteral("a"));
    scheduler.advance(CustomTextManagerState::kSearchDelaySeconds);
    settle();
    // Both texts are German and both are matches, so outside a search this drop would put Market
    // before Garden.
    sidebar().dropRows({idOf(kMarket)}, rowOf(kGarden), false);
    EXPECT_EQ(order(), grouped);
}

TEST_F(LibrarySidebar, RenameFieldCommitsOnReturnAndFocusLossAndDropsOnEscape)
{
    const QString harbour = idOf(kHarbour);
    const QString loose = idOf(kLoose);
    sidebar().actions().startRename(harbour);
    QLineEdit* field = sidebar().renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), kHarbour);
    // The whole name starts out selected, so that typing replaces it.
    EXPECT_EQ(field->selectedText(), kHarbour);
    // While the field is open the row gives no accessible text of its own.
    EXPECT_FALSE(rowOf(kHarbour).data(Qt::AccessibleTextRole).isValid());

    // A reset during the rename opens the field again with the draft.
    field->setText(QStringLiteral("Harbour Log"));
    Q_EMIT field->textEdited(field->text());
    // Renames a different text just to force the reset while the Harbour field is open.
    store().rename(idOf(kMarket), QStringLiteral("Der Wochenmarkt"));
    // The field is fetched again because the reset may have replaced the widget, leaving the old
    // pointer dangling.
    field = sidebar().renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Harbour Log"));
    EXPECT_EQ(sidebar().actions().renamingId(), harbour);

    Q_EMIT field->returnPressed();
    EXPECT_EQ(store().entry(harbour)->name, QStringLiteral("Harbour Log"));
    EXPECT_EQ(sidebar().actions().renamingId(), std::nullopt);

    // Focus loss commits.
    sidebar().actions().startRename(loose);
    field = sidebar().renameField();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Errands"));
    // setText() does not emit textEdited, which Qt keeps for edits by the user, so the test emits
    // it to make the text count as typed.
    Q_EMIT field->textEdited(field->text());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    // sendEvent() delivers the event directly, so the check does not depend on the window system
    // really moving the focus.
    QCoreApplication::sendEvent(field, &focusOut);
    EXPECT_EQ(store().entry(loose)->name, QStringLiteral("Errands"));

    // Escape drops the draft.
    const QString garden = idOf(kGarden);
    sidebar().actions().startRename(garden);
    field = sidebar().renameField();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Nope"));
    Q_EMIT field->textEdited(field->text());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &escape);
    EXPECT_EQ(sidebar().actions().renamingId(), std::nullopt);
    // Lets queued events run before the name is checked, so that a late commit of the dropped
    // draft would show.
    QCoreApplication::processEvents();
    EXPECT_EQ(store().entry(garden)->name, kGarden);
}

TEST_F(LibrarySidebar, DeleteKeysAndTrashAskForConfirmationButNotDuringARename)
{
    state().setSelectedTextId(idOf(kMarket));
    sidebar();
    // The desktop's prepared answers to confirmations: nullopt declines. Market therefore has to
    // survive this test.
    desktop.confirmations = {std::nullopt, std::nullopt, std::nullopt};
    sidebar().actions().startRename(idOf(kHarbour));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(sidebar().list(), &del);
    sidebar().trashButton()->click();
    // Market is selected all along, so only the open rename keeps the Delete key and the trash
    // button from asking.
    EXPECT_TRUE(desktop.calls.isEmpty());
    sidebar().actions().cancelRename();

    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(sidebar().list(), &backspace);
    sidebar().trashButton()->click();
    // One entry for Backspace and one for the trash button, with the same wording.
    EXPECT_EQ(desktop.calls, QStringList(2, QStringLiteral("confirm: Delete “Der Markt”? | Delete Text")));
    EXPECT_TRUE(store().entry(idOf(kMarket)));
    // Declining must also clear the pending ids, or the view would still hold a delete that nobody
    // confirmed.
    EXPECT_TRUE(sidebar().actions().pendingDelete().isEmpty());
}

TEST_F(LibrarySidebar, DeleteFromTheMenuAsksAboutTheSelectionItBelongsTo)
{
    selectOnly({kGarden, kHarbour, kLoose});
    // The first question is declined; the second is answered with button 0, which confirms the
    // delete.
    desktop.confirmations = {std::nullopt, 0};
    // Village is not among the three selected texts, so the menu asks about Village alone. The
    // temporary menu lives until the end of the statement, long enough for trigger() to finish.
    menuFor(kVillage)->findChild<QAction*>(QStringLiteral("delete"))->trigger();
    EXPECT_EQ(desktop.calls.last(), QStringLiteral("confirm: Delete “山の上の 小さな村”? | Delete Text"));
    EXPECT_TRUE(store().entry(idOf(kVillage)));

    // Harbour is part of the selection, so its menu acts on all three selected texts and leaves 9
    // - 3 = 6.
    menuFor(kHarbour)->findChild<QAction*>(QStringLiteral("delete"))->trigger();
    EXPECT_EQ(desktop.calls.last(), QStringLiteral("confirm: Delete 3 texts? | Delete Texts"));
    EXPECT_EQ(store().visibleEntries().size(), 6);
    // With Loose Notes gone, the Japanese text comes before the first remaining text without a
    // language, so the two "Other" sections change places.
    EXPECT_EQ(rows(), QStringLiteral("ENGLISH: The Lighthouse Keeper, Short Draft | GERMAN: Der Markt, Broken | "
                                     "Other: 山の上の 小さな村 | Other: Untitled Text"));
}

TEST_F(LibrarySidebar, NewEmptyTextIsSelectedUnlessTheLibraryIsFull)
{
    const auto createEmpty = [&] {
        sidebar().addButton()->menu()->findChild<QAction*>(QStringLiteral("createEmpty"))->trigger();
    };
    createEmpty();
    const QList<CustomText> texts = store().visibleEntries();
    // The nine texts of the fixture plus the new one. The assertion also guards the last() calls
    // below.
    ASSERT_EQ(texts.size(), 10);
    EXPECT_EQ(state().selectedTextId(), texts.last().id);
    EXPECT_EQ(texts.last().name, QStringLiteral("Untitled Text 2"));

    // Fills the library through the store directly, so neither the button nor the selection takes
    // part until the last attempt.
    while (store().visibleEntries().size() < CustomTextStore::kMaxVisibleTexts)
        store().createEmptyText();
    // Selects a text other than the last one, so that a wrong change of the selection would show.
    state().setSelectedTextId(idOf(kGarden));
    createEmpty();
    EXPECT_EQ(store().visibleEntries().size(), CustomTextStore::kMaxVisibleTexts);
    EXPECT_EQ(state().selectedTextId(), idOf(kGarden));
    // A full library refuses silently: no text, no new selection and no dialog.
    EXPECT_TRUE(desktop.calls.isEmpty());
}

}  // namespace
}  // namespace tavlo::test
