/*
 * Checks the content, language and layout dropdowns, first through their pure rules and then
 * through live widgets. The rule tests feed labels, column widths, info cards and layout ranks
 * with hand-made input. The widget tests build a dropdown over fake settings and stores, open its
 * panel, click rows and read the result back from the settings and the button. Some tests replace
 * process-wide state, such as the text lookup or the interface language, and put it back before
 * they end.
 */
#include "ToolbarTestSupport.h"
#include "kit/CardInfoButton.h"
#include "kit/DropdownPanel.h"
#include "kit/LanguageDropdown.h"
#include "kit/PillToggle.h"
#include "kit/PopoverMenuItem.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "window/ContentDropdown.h"
#include "window/LayoutDropdown.h"
#include "window/LayoutFamilyOrder.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>

using namespace tavlo;
using test::checkedRows;
using test::click;
using test::rowNames;
using test::settle;
using test::visibleChild;

// ---- pure rules

TEST(ContentButtonLabel, NameProgressSetOrWords)
{
    // The sets on offer. The last three checks look an id up in this list, or in an empty one.
    const QList<WordSet> en = {test::fakeSet("en", "200"), test::fakeSet("en", "1k")};
    struct Case {
        const char* what;
        qint64 cursor;
        qint64 words;
        bool remember;
        QString expected;
    };
    // The percentage is cursor over words, rounded to the nearest whole and held at 100: 1 of 200
    // is 0.5 and gives 1, 4 of 1000 is 0.4 and gives 0, 300 of 200 would be 150 and gives 100.
    // Zero words must skip the division and leave the bare name.
    const QList<Case> cases = {
        {"progress", 42, 100, true, QStringLiteral("Essay · 42%")},
        {"half a per cent rounds up", 1, 200, true, QStringLiteral("Essay · 1%")},
        {"0.4 % rounds down", 4, 1000, true, QStringLiteral("Essay · 0%")},
        {"past the end", 300, 200, true, QStringLiteral("Essay · 100%")},
        {"no words", 5, 0, true, QStringLiteral("Essay")},
        {"position not remembered", 42, 100, false, QStringLiteral("Essay")},
    };
    for (const Case& c : cases) {
        CustomText text;
        text.name = QStringLiteral("Essay");
        text.cursorIndex = c.cursor;
        text.wordCount = c.words;
        text.rememberPosition = c.remember;
        // The text has an id of its own kind, so the list of sets plays no part in these labels.
        EXPECT_EQ(contentButtonLabel(test::textId(1), text, en), c.expected) << c.what;
    }
    // Without a text the id is looked up among the sets. An id that is not there, or an empty
    // list, falls back to the plain word.
    EXPECT_EQ(contentButtonLabel(QStringLiteral("en_1k"), std::nullopt, en), en[1].displayName());
    EXPECT_EQ(contentButtonLabel(QStringLiteral("fr_200"), std::nullopt, en), QStringLiteral("Words"));
    EXPECT_EQ(contentButtonLabel(QStringLiteral("en_200"), std::nullopt, {}), QStringLiteral("Words"));
}

TEST(ContentColumnWidths, MarginsFloorsAndCaps)
{
    // Six pixels a character: easy sums.
    const auto sixEach = [](const QString& text, ContentTextKind) { return text.size() * 6.0 + 0.2; };
    // With no names to measure, the word set column rests on its floor of 150.
    const ContentColumnWidths empty = contentColumnWidths({}, {}, sixEach);
    EXPECT_EQ(empty.wordSet, 150);
    // "Punctuation": ceil(66.2) + 116.
    EXPECT_EQ(empty.addToLesson, 67 + 116);
    // "Open Library…" 13 characters: 79 + 72 + 8 = 159, held at 170.
    EXPECT_EQ(empty.customTexts, 170);

    // Twenty characters measure 120.2 and round up to 121. The word set column adds 72 and comes
    // to 193; the text column adds 8 more and comes to 201.
    const ContentColumnWidths named = contentColumnWidths({QString(20, 'x')}, {QString(20, 'y')}, sixEach);
    EXPECT_EQ(named.wordSet, 121 + 72);
    EXPECT_EQ(named.customTexts, 121 + 72 + 8);

    // 200 characters measure 1200.2, far over the cap, so both columns stop at 320.
    const ContentColumnWidths huge = contentColumnWidths({QString(200, 'x')}, {QString(200, 'y')}, sixEach);
    EXPECT_EQ(huge.wordSet, 320);
    EXPECT_EQ(huge.customTexts, 320);
}

TEST(ContentColumnWidths, AnInterfaceLanguageWithLongWordsWidensTheColumns)
{
    test::pinKitLook();
    const QStringList sets = {QStringLiteral("Top 200")};
    // No measuring function is passed here, so the default one is used. The widths then depend on
    // the font, which is why the test compares two results instead of naming pixels.
    const ContentColumnWidths english = contentColumnWidths(sets, {});
    setLocalizedLookup([](const QString& key, const QString& english) {
        return key.startsWith(QLatin1String("toolbar.")) ? english + QStringLiteral(" Verlängerung") : english;
    });
    const ContentColumnWidths longer = contentColumnWidths(sets, {});
    // The lookup is a free-standing hook that would outlive this test, so it is taken off as soon
    // as the second measurement is done.
    setLocalizedLookup(nullptr);
    EXPECT_GT(longer.wordSet, english.wordSet);
    EXPECT_GT(longer.addToLesson, english.addToLesson);
    EXPECT_GT(longer.customTexts, english.customTexts);
}

TEST(ContentCards, WordSetVariantsFollowTheLanguagesSets)
{
    test::pinKitLook();
    // Flattens a card to its variant labels in card order, so the checks below cover both presence
    // and order.
    const auto labels = [](const CardInfoContent& card) {
        QStringList list;
        for (const auto& variant : card.variants)
            list << variant.label;
        return list;
    };
    const QString frequency = QStringLiteral("Top 200–5K/10K");
    // The frequency variant is there even when the language has no sets.
    EXPECT_EQ(labels(wordSetInfo({})), QStringList{frequency});
    // Quotes by type whatever the variant; Misspelled by variant.
    EXPECT_EQ(labels(wordSetInfo({test::fakeSet("fr", "200"), test::fakeSet("fr", "book_quotes", QString("quotes"))})),
              (QStringList{frequency, "Quotes"}));
    // Here "quotes" is just the variant, with no type given, so no Quotes entry appears.
    // Misspelled needs no type.
    EXPECT_EQ(labels(wordSetInfo({test::fakeSet("en", "quotes"), test::fakeSet("en", "misspelled")})),
              (QStringList{frequency, "Misspelled"}));
    // The sets go in with Misspelled first, yet the card lists Quotes first: the order belongs to
    // the card and not to the input.
    const CardInfoContent full =
        wordSetInfo({test::fakeSet("en", "misspelled"), test::fakeSet("en", "quotes", QString("quotes"))});
    EXPECT_EQ(labels(full), (QStringList{frequency, "Quotes", "Misspelled"}));
    // The expected colour is the theme's untyped text at 85 per cent opacity, taken from the theme
    // in force so that the check holds for whichever one that is.
    QColor faded = ThemeManager::shared().effectiveThemeId().colors().textUntyped;
    faded.setAlphaF(0.85f);
    for (const auto& variant : full.variants) {
        EXPECT_EQ(variant.color, faded);
        EXPECT_FALSE(variant.icon);
    }
    EXPECT_FALSE(full.footer);
    EXPECT_FALSE(full.link);
}

TEST(ContentCards, AddToLessonSmartDrillAndPunctuation)
{
    test::pinKitLook();
    // One row per language code. Spanish has its opening marks, French a note on spacing, and
    // Greek shows the semicolon as its question mark; German and Italian share the same plain
    // list.
    const struct {
        const char* code;
        QString marks;
    } table[] = {
        {"en", QStringLiteral(". , ? ! ; : \" ' ( ) - and contractions")},
        {"es", QStringLiteral(". , ¿? ¡! ; : \" ( ) -")},
        {"fr", QStringLiteral(". , ? ! ; : \" ( ) - with French spacing")},
        {"gr", QStringLiteral(". , ; (= question mark) : \" ( ) -")},
        {"de", QStringLiteral(". , ? ! ; : \" ( ) -")},
        {"it", QStringLiteral(". , ? ! ; : \" ( ) -")},
    };
    for (const auto& row : table)
        EXPECT_EQ(punctuationDescription(QString::fromLatin1(row.code)), row.marks) << row.code;

    // Spanish is used because its marks differ from the others, so a card that ignored the
    // language would fail on the punctuation text.
    const CardInfoContent lesson = addToLessonInfo(QStringLiteral("es"));
    // Stops the test here if the count is wrong, since the lines below index up to 2.
    ASSERT_EQ(lesson.variants.size(), 3);
    EXPECT_EQ(lesson.variants[0].label, contentNumbersLabel());
    EXPECT_EQ(lesson.variants[1].label, contentCapitalsLabel());
    EXPECT_EQ(lesson.variants[2].label, contentPunctuationLabel());
    EXPECT_EQ(lesson.variants[0].icon, QStringLiteral("number"));
    EXPECT_EQ(lesson.variants[1].icon, QStringLiteral("textformat.abc"));
    EXPECT_EQ(lesson.variants[2].icon, QStringLiteral("textformat"));
    EXPECT_EQ(lesson.variants[2].description, punctuationDescription(QStringLiteral("es")));
    // Matches across the blank line, so the notice must be a paragraph of its own.
    EXPECT_TRUE(lesson.description.contains(QStringLiteral("text.\n\nThis is turned off")));

    const CardInfoContent drill = smartDrillInfo();
    EXPECT_TRUE(drill.variants.isEmpty());
    EXPECT_TRUE(drill.description.endsWith(
        QStringLiteral("\n\nThis is turned off for special sets, such as the English Misspelled set.")));
}

TEST(LayoutFamilyOrder, RanksAndStableSort)
{
    EXPECT_EQ(layoutFamilyRank(QStringLiteral("qwerty")), 0);
    EXPECT_EQ(layoutFamilyRank(QStringLiteral("dvorak")), 3);
    EXPECT_EQ(layoutFamilyRank(QStringLiteral("phonetic")), 27);
    // The match is case-sensitive. Whatever is not recognised, the empty string included, gets the
    // largest 64-bit value and so sorts behind the known families.
    for (const char* unknown : {"QWERTY", "Qwerty", "", "mystery"})
        EXPECT_EQ(layoutFamilyRank(QString::fromLatin1(unknown)), std::numeric_limits<int64_t>::max()) << unknown;

    // q1 and q2 share rank 0 and keep their input order, d follows with rank 3, then z. The
    // families of u1 and u2 are both unknown, so they tie at the end and u1 stays ahead.
    const LogicalKeyboardLayouts sorted = sortLayoutsByFamily({
        test::fakeLayout("u1", "u1", "mystery", "en"),
        test::fakeLayout("z", "z", "qwertz", "en"),
        test::fakeLayout("q1", "q1", "qwerty", "en"),
        test::fakeLayout("u2", "u2", "QWERTY", "en"),
        test::fakeLayout("d", "d", "dvorak", "en"),
        test::fakeLayout("q2", "q2", "qwerty", "en"),
    });
    QStringList ids;
    for (const auto& layout : sorted)
        ids << layout.id;
    EXPECT_EQ(ids, (QStringList{"q1", "q2", "d", "z", "u1", "u2"}));
}

// ---- content dropdown

TEST(ContentDropdown, AddOnsAreOffForQuotesMisspelledAndPresentTexts)
{
    // Declared before the dropdown, which takes references into it: locals are destroyed in
    // reverse order, so the dropdown goes first.
    test::ToolbarFakes fakes;
    ContentDropdown dropdown(*fakes.settings, *fakes.words, *fakes.texts);
    const struct {
        QString id;
        bool disabled;
    } cases[] = {
        {QStringLiteral("en_200"), false},
        {QStringLiteral("en_quotes"), true},
        {QStringLiteral("en_misspelled"), true},
        {test::textId(1), true},
        {test::textId(5), false},  // deleted
        {test::textId(4), false},  // another profile's
    };
    for (const auto& c : cases) {
        // One dropdown serves all the cases, so its answer has to follow the current selection and
        // not the one it was built with. An id whose text is gone or belongs elsewhere counts as
        // no text and leaves the add-ons on.
        fakes.settings->setSelectedWordSetId(c.id);
        EXPECT_EQ(dropdown.addOnsDisabled(), c.disabled) << c.id.toStdString();
    }
}

TEST(ContentDropdown, ButtonFollowsTheSelectionAndDropsGoneTexts)
{
    test::ToolbarFakes fakes;
    ContentDropdown dropdown(*fakes.settings, *fakes.words, *fakes.texts);
    DropdownButton* button = dropdown.button();
    fakes.settings->setSelectedWordSetId(test::textId(1));
    // 50 of 120 is 41.67 per cent, rounded to 42.
    EXPECT_EQ(button->label(), QStringLiteral("Essay · 42%"));  // 50 of 120
    EXPECT_EQ(button->icon(), QStringLiteral("doc.text"));
    EXPECT_EQ(button->labelMaxWidth(), 280.0);
    // A deleted text, another profile's text and a set the current language does not offer must
    // all look the same on the button: the plain word, the book icon and no width cap.
    for (const QString& gone : {test::textId(5), test::textId(4), QStringLiteral("fr_200")}) {
        fakes.settings->setSelectedWordSetId(gone);
        EXPECT_EQ(button->label(), QStringLiteral("Words"));
        EXPECT_EQ(button->icon(), QStringLiteral("book"));
        EXPECT_FALSE(button->labelMaxWidth());
    }
    fakes.settings->setSelectedWordSetId(QStringLiteral("en_1k"));
    EXPECT_EQ(button->label(), test::fakeSet("en", "1k").displayName());
}

TEST(ContentDropdown, DisabledSwitchesShowOffTakeNoClickAndWriteNothing)
{
    test::ToolbarFakes fakes;
    // Stored as on before the quotes are chosen, so that the switch has a value to hide and the
    // test can see it survive.
    fakes.settings->setNumbersEnabled(true);
    fakes.settings->setSelectedWordSetId(QStringLiteral("en_quotes"));
    ContentDropdown dropdown(*fakes.settings, *fakes.words, *fakes.texts);
    QWidget* panel = test::openPanel(dropdown.button());
    auto* row = visibleChild<ContentToggleRow>(panel, QStringLiteral("numbers"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_TRUE(row->toggle()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Created after the setup writes, so it counts just what the press below causes.
    QSignalSpy writes(fakes.settings.get(), &AppViewModel::numbersEnabledChanged);
    // The mouse attribute does not stop a press made through accessibility, so that path has to
    // refuse by itself.
    row->toggle()->accessiblePress();
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(fakes.settings->numbersEnabled());

    // A frequency set again: the stored value shows.
    fakes.settings->setSelectedWordSetId(QStringLiteral("en_200"));
    settle();
    // Looked up afresh, so the check does not depend on the old row surviving the change of
    // selection.
    row = visibleChild<ContentToggleRow>(panel, QStringLiteral("numbers"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_FALSE(row->toggle()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A click flips the setting; the panel stays open.
    click(visibleChild<ContentToggleRow>(panel, QStringLiteral("capitals"))->toggle());
    EXPECT_TRUE(fakes.settings->capitalsEnabled());
    EXPECT_TRUE(dropdown.button()->isOpen());
}

TEST(ContentDropdown, RowsStoreTheirIdAndClose)
{
    test::ToolbarFakes fakes;
    fakes.settings->setSelectedWordSetId(QStringLiteral("en_200"));
    ContentDropdown dropdown(*fakes.settings, *fakes.words, *fakes.texts);
    QWidget* panel = test::openPanel(dropdown.button());
    // The language's sets, and the texts of the language or of none.
    EXPECT_EQ(rowNames(panel), (QStringList{"en_200", "en_1k", "en_quotes", "en_misspelled", test::textId(1),
                                            test::textId(2), "openLibrary"}));
    // Just the stored set carries the check, although the texts are listed in the same panel.
    EXPECT_EQ(checkedRows(panel), QStringList{"en_200"});
    EXPECT_EQ(visibleChild<PopoverMenuItem>(panel, "en_quotes")->titleRect().isEmpty(), false);

    // A pick does two things, store the id and close, which is why the panel is opened again
    // before the next click.
    click(visibleChild<PopoverMenuItem>(panel, "en_1k"));
    EXPECT_EQ(fakes.settings->selectedWordSetId(), QStringLiteral("en_1k"));
    EXPECT_FALSE(dropdown.button()->isOpen());

    // The checked row stores again and closes.
    panel = test::openPanel(dropdown.button());
    click(visibleChild<PopoverMenuItem>(panel, "en_1k"));
    EXPECT_FALSE(dropdown.button()->isOpen());

    panel = test::openPanel(dropdown.button());
    click(visibleChild<PopoverMenuItem>(panel, test::textId(2)));
    EXPECT_EQ(fakes.settings->selectedWordSetId(), test::textId(2));
    EXPECT_FALSE(dropdown.button()->isOpen());
    // The button follows a picked text at once, name and progress together.
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("Notes · 42%"));
}

TEST(ContentDropdown, ColumnsTakeTheMeasuredWidths)
{
    test::ToolbarFakes fakes;
    ContentDropdown dropdown(*fakes.settings, *fakes.words, *fakes.texts);
    QWidget* panel = test::openPanel(dropdown.button());
    // Asks the dropdown for its own figures and compares them with the laid-out widgets, so the
    // test holds whatever font is in use.
    const ContentColumnWidths widths = dropdown.columnWidths();
    EXPECT_EQ(visibleChild<QWidget>(panel, "wordSets")->width(), widths.wordSet);
    EXPECT_EQ(visibleChild<QWidget>(panel, "addToLesson")->width(), widths.addToLesson);
    EXPECT_EQ(visibleChild<QWidget>(panel, "customTexts")->width(), widths.customTexts);
    // A language without sets: the header alone, 150 wide.
    fakes.settings->setLanguage(Language::de);
    settle();
    // The same floor as the pure width rule gives for an empty list. The change reaches a panel
    // that is already open.
    EXPECT_EQ(visibleChild<QWidget>(panel, "wordSets")->width(), 150);
}

// ---- language dropdown

TEST(LanguageDropdown, APickWritesLanguageThenItsLayoutAndCloses)
{
    test::ToolbarFakes fakes;
    LanguageDropdown dropdown(*fakes.settings);
    EXPECT_EQ(dropdown.button()->label(), Language(Language::en).displayName());
    // Both signals log into one list, which is what makes their order visible.
    QStringList writes;
    QObject::connect(fakes.settings.get(), &AppViewModel::languageChanged, [&] { writes << "language"; });
    QObject::connect(fakes.settings.get(), &AppViewModel::selectedLogicalLayoutIdChanged, [&] { writes << "layout"; });
    QWidget* panel = test::openPanel(dropdown.button());
    click(visibleChild<LanguageRow>(panel, "fr"));
    // The language has to be written first, and its default layout after it. A listener to the
    // layout signal therefore already sees the new language.
    EXPECT_EQ(writes, (QStringList{"language", "layout"}));
    EXPECT_EQ(fakes.settings->language(), Language::fr);
    EXPECT_EQ(fakes.settings->selectedLogicalLayoutId(), QStringLiteral("azerty_fr"));
    EXPECT_FALSE(dropdown.button()->isOpen());
    EXPECT_EQ(dropdown.button()->label(), Language(Language::fr).displayName());

    // The current language again: the layout goes back to its default.
    fakes.settings->setSelectedLogicalLayoutId(QStringLiteral("bepo_fr"));
    // The stored layout is now another French one, so picking French again has something to reset
    // even though the language does not change.
    panel = test::openPanel(dropdown.button());
    EXPECT_TRUE(visibleChild<LanguageRow>(panel, "fr")->isChecked());
    EXPECT_FALSE(visibleChild<LanguageRow>(panel, "en")->isChecked());
    click(visibleChild<LanguageRow>(panel, "fr"));
    EXPECT_EQ(fakes.settings->selectedLogicalLayoutId(), QStringLiteral("azerty_fr"));
    EXPECT_FALSE(dropdown.button()->isOpen());
}

TEST(LanguageDropdown, TheLabelIsTheTypingLanguageInTheInterfaceLanguage)
{
    test::ToolbarFakes fakes;
    LanguageDropdown dropdown(*fakes.settings);
    // The string tables live among the real resources.
    ResourceLocator::shared().clearRootOverride();
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    // This line alone would also pass if nothing were translated, since both sides use the same
    // name. The next one shows that the German table was really used.
    EXPECT_EQ(dropdown.button()->label(), Language(Language::en).displayName());
    EXPECT_NE(dropdown.button()->label(), QStringLiteral("English"));
    // The manager is shared by the whole process, so the language is put back for the tests that
    // follow.
    LocalizationManager::shared().setAppLanguage(std::nullopt);
}

TEST(LanguageDropdown, ALateLeaveKeepsTheNewHover)
{
    test::ToolbarFakes fakes;
    LanguageDropdown dropdown(*fakes.settings);
    // Moving from one row to the next can deliver the enter of the new row before the leave of the
    // old one. A leave clears the hover only if it names the language that is still hovered.
    dropdown.updateHoveredLanguage(Language::en, true);
    dropdown.updateHoveredLanguage(Language::fr, true);
    dropdown.updateHoveredLanguage(Language::en, false);
    EXPECT_EQ(dropdown.hoveredLanguage(), Language::fr);
    dropdown.updateHoveredLanguage(Language::fr, false);
    EXPECT_FALSE(dropdown.hoveredLanguage());
}

TEST(LanguageDropdown, ThreeColumnsWithTheirDividersAtOneHeight)
{
    test::ToolbarFakes fakes;
    LanguageDropdown dropdown(*fakes.settings);
    EXPECT_EQ(LanguageDropdown::firstSectionRowCount(), 3);
    QWidget* panel = test::openPanel(dropdown.button());
    QList<int> heights;
    int vertical = 0;
    // A rule knows its line in its own coordinates. Mapping it to the panel gives heights that can
    // be compared across the columns.
    for (PanelRule* rule : panel->findChildren<PanelRule*>()) {
        if (rule->orientation() == Qt::Vertical)
            ++vertical;
        else
            heights << rule->mapTo(panel, rule->lineRect().topLeft().toPoint()).y();
    }
    // Three columns need two upright dividers between them, and one horizontal rule inside each.
    EXPECT_EQ(vertical, 2);
    // The next checks index three heights, so a wrong count must stop the test here.
    ASSERT_EQ(heights.size(), 3);
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(heights[1], heights[2]);
    EXPECT_EQ(panel->findChildren<LanguageRow*>().size(), 21);
}

TEST(LanguageDropdown, FlagFallsBackToLettersWithoutTheEmojiFont)
{
    test::ToolbarFakes fakes;
    LanguageDropdown dropdown(*fakes.settings);
    // The letters come from the flag and not from the language code: English gives US.
    EXPECT_EQ(LanguageFlag::letters(Language(Language::en).flag()), QStringLiteral("US"));
    EXPECT_EQ(LanguageFlag::letters(Language(Language::ua).flag()), QStringLiteral("UA"));
    // This switch is static, so it affects every flag drawn until it is set back, which happens
    // right after the rendering.
    LanguageFlag::setEmojiFontAvailableForTesting(false);
    LanguageRow row(dropdown, Language::de, {});
    // The row is in no layout, so it gets its size by hand before it is drawn.
    row.resize(row.sizeHint());
    const QImage image = test::renderAt(row, 1);
    LanguageFlag::setEmojiFontAvailableForTesting(std::nullopt);
    // The box sits after the padding and the check slot (8 + 14 + 6).
    int inked = 0;
    // Scans columns 28 to 47, a band 20 pixels wide, and counts each pixel that is not fully
    // transparent.
    for (int x = 28; x < 48; ++x)
        for (int y = 0; y < image.height(); ++y)
            inked += qAlpha(image.pixel(x, y)) > 0;
    // One full line across the band would be 20 pixels, so more than that is needed to pass.
    EXPECT_GT(inked, 20);
}

// ---- layout dropdown

TEST(LayoutDropdown, QwertyBeforeLoadingAndForAMissingId)
{
    test::ToolbarFakes fakes;
    // A provider that has not been loaded has no layouts to look a name up in.
    KeyboardLayoutProvider unloaded(QStringLiteral("none"));
    LayoutDropdown early(*fakes.settings, unloaded);
    EXPECT_EQ(early.currentLayoutName(), QStringLiteral("QWERTY"));
    LayoutDropdown dropdown(*fakes.settings, *fakes.layouts);
    // With the layouts loaded the button shows the layout's own name. Plain QWERTY is the fallback
    // word, used again below for an id that no layout has.
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("QWERTY (US)"));
    fakes.settings->setSelectedLogicalLayoutId(QStringLiteral("gone"));
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("QWERTY"));
}

TEST(LayoutDropdown, FamilyOrderThenShapesAndAShapePickKeepsItOpen)
{
    test::ToolbarFakes fakes;
    fakes.settings->setSelectedLogicalLayoutId(QStringLiteral("qwertz_en"));
    LayoutDropdown dropdown(*fakes.settings, *fakes.layouts);
    QWidget* panel = test::openPanel(dropdown.button());
    // Layouts come in family order, with families the order does not know at the end, and the two
    // keyboard shapes follow them in the same panel.
    EXPECT_EQ(rowNames(panel), (QStringList{"qwerty_en", "qwerty_alt_en", "dvorak_en", "qwertz_en", "mystery_en",
                                            "caps_en", "ansi", "iso"}));
    // Layouts and shapes are separate choices, so each part has its own check.
    EXPECT_EQ(checkedRows(panel), (QStringList{"qwertz_en", "ansi"}));

    click(visibleChild<PopoverMenuItem>(panel, "iso"));
    settle();
    EXPECT_TRUE(dropdown.button()->isOpen());
    EXPECT_EQ(fakes.settings->physicalLayout(), PhysicalLayout::iso);
    EXPECT_EQ(fakes.settings->selectedLogicalLayoutId(), QStringLiteral("qwertz_en"));
    // The chosen layout is not listed for the new shape, but it stays selected and still names the
    // button. That leaves the shape as the one checked row.
    EXPECT_FALSE(rowNames(panel).contains("qwertz_en"));
    EXPECT_EQ(checkedRows(panel), QStringList{"iso"});
    EXPECT_EQ(dropdown.button()->label(), QStringLiteral("B QWERTZ"));

    QSignalSpy closed(dropdown.button(), &DropdownButton::openChanged);
    click(visibleChild<PopoverMenuItem>(panel, "dvorak_en"));
    EXPECT_EQ(fakes.settings->selectedLogicalLayoutId(), QStringLiteral("dvorak_en"));
    EXPECT_FALSE(dropdown.button()->isOpen());
    panel = test::openPanel(dropdown.button());
    // Picking the row that is already checked closes the panel as well and leaves the layout as it
    // was.
    click(visibleChild<PopoverMenuItem>(panel, "dvorak_en"));
    EXPECT_FALSE(dropdown.button()->isOpen());
    EXPECT_EQ(fakes.settings->selectedLogicalLayoutId(), QStringLiteral("dvorak_en"));
}
