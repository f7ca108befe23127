// The keyboard-match page: its pure rules, the page over a flow state and a
// small folder of layouts, and the preview that takes no clicks.
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/views/ScaledKeyboardView.h"
#include "kit/KitTestSupport.h"
#include "kit/StandardPalette.h"
#include "onboarding/OnboardingFlowState.h"
#include "onboarding/OnboardingKeyboardMatch.h"
#include "onboarding/views/OnboardingKeyboardPreview.h"
#include "onboarding/views/OnboardingKeyboardScreen.h"
#include "platform/ResourceLocator.h"
#include "settings/ThemeManager.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

namespace Match = OnboardingKeyboardMatch;

// Turns languages into their raw codes, in the same order, so that a result can be compared with
// the plain string lists of the case tables.
QStringList codesOf(const QList<Language>& languages)
{
    QStringList codes;
    for (const Language& language : languages)
        codes << language.rawValue();
    return codes;
}

// Four layouts: English QWERTY and Dvorak (both shapes), German QWERTZ for
// ANSI only, Russian (both shapes).
class LayoutFolder {
public:
    // Builds a resource root in a temporary directory and points the shared ResourceLocator at it.
    // That override is process-wide, so one folder at a time can be in force, and it must exist
    // before a provider looks for its layouts.
    LayoutFolder()
    {
        const QString folder = dir.filePath("Layouts");
        QDir().mkpath(folder);
        for (const char* id : {"qwerty_en", "dvorak_en", "jcuken_mac_ru"})
            QFile::copy(QStringLiteral(":/Layouts/%1.json").arg(id), folder + QStringLiteral("/%1.json").arg(id));
        QFile german(QStringLiteral(":/Layouts/qwertz_de.json"));
        german.open(QIODevice::ReadOnly);
        QJsonObject object = QJsonDocument::fromJson(german.readAll()).object();
        // Replaces the list in the shipped file with ANSI alone. This gives the tests a language
        // that has a layout but none for ISO.
        object[QStringLiteral("compatiblePhysical")] = QJsonArray{QStringLiteral("ansi")};
        QFile out(folder + QStringLiteral("/qwertz_de.json"));
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(object).toJson());
        // Closing flushes the file, so it is complete on disk before the locator leads anyone to
        // it.
        out.close();
        ResourceLocator::shared().setRootOverride(dir.path());
    }
    // The body of a destructor runs before the members go, so the override is lifted while the
    // directory still exists, and later tests are not sent to a deleted folder.
    ~LayoutFolder() { ResourceLocator::shared().clearRootOverride(); }

    // A provider that knows the whole folder.
    static std::unique_ptr<KeyboardLayoutProvider> loaded(const QString& id)
    {
        // Loading goes through the global thread pool. The wait lets the work finish, and
        // processing events then delivers what it queued for this thread; in the other order the
        // list could still be missing on return. Being static, the function can serve as the flow
        // state's provider factory, but a LayoutFolder must be alive when it is called.
        auto provider = std::make_unique<KeyboardLayoutProvider>(id);
        provider->loadAvailableLayouts();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return provider;
    }

    // Removes itself and the copied files when the object is destroyed.
    QTemporaryDir dir;
};

// One US English tag, which makes the pages start on English with the layout qwerty_en.
OnboardingFlowState::Inputs englishInputs()
{
    OnboardingFlowState::Inputs inputs;
    inputs.preferredLanguages = {QStringLiteral("en-US")};
    return inputs;
}

}  // namespace

TEST(OnboardingKeyboardMatch, SuggestedLanguagesFollowTheUsersTagsWithEnglishLast)
{
    struct Case {
        QStringList tags;
        QStringList suggested;
    };
    // Each tag is cut at its hyphens and the first piece that is not empty is looked up in lower
    // case: "--de" gives de, and "EL-GR" gives el, which is aliased to gr. Unknown languages such
    // as zh drop out, repeats count once, and English closes the list even when no tag names it.
    const Case cases[] = {
        {{"de-DE", "en-US"}, {"de", "en"}},
        {{"uk", "el"}, {"ua", "gr", "en"}},
        {{"en-GB", "en-US"}, {"en"}},
        {{"zh", "ja", "nb"}, {"en"}},
        {{}, {"en"}},
        {{"--de"}, {"de", "en"}},
        {{"EL-GR"}, {"gr", "en"}},
        {{"fr-FR", "fr-CA", "fr"}, {"fr", "en"}},
        {{"de-Latn-DE", "de-DE", "de"}, {"de", "en"}},
        {{"-", ""}, {"en"}},
        // Only the first piece counts, and only uk and el are aliased.
        {{"us-en", "gre"}, {"en"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags.join(u',').toStdString());
        const QList<Language> suggested = Match::suggestedLanguages(c.tags);
        EXPECT_EQ(codesOf(suggested), c.suggested);
        // The two sections together: every language once, the rest in case order.
        const QList<Language> more = Match::moreLanguages(suggested);
        // The sizes must add up to the full count, so a language that is lost or sits in both
        // sections shows here.
        EXPECT_EQ(suggested.size() + more.size(), Language::allCases().size());
        QStringList expectedMore;
        for (const Language& language : Language::allCases())
            if (!c.suggested.contains(language.rawValue()))
                expectedMore << language.rawValue();
        // Compares the order as well as the content: the second section keeps the order of
        // allCases(), whatever the tags were.
        EXPECT_EQ(codesOf(more), expectedMore);
    }
}

TEST(OnboardingKeyboardMatch, LayoutChoicesFallBackToTheCurrentLayoutThenToNothing)
{
    LayoutFolder folder;
    const auto provider = LayoutFolder::loaded(QStringLiteral("qwerty_en"));
    const auto ids = [](const QList<LogicalKeyboardLayout>& layouts) {
        QStringList list;
        for (const auto& layout : layouts)
            list << layout.id;
        return list;
    };
    // The current layout gets no special place; dvorak_en comes first although qwerty_en is the
    // one in use.
    EXPECT_EQ(ids(Match::layoutChoices(*provider, "en", "qwerty_en", PhysicalLayout::iso)),
              (QStringList{"dvorak_en", "qwerty_en"}));
    EXPECT_EQ(ids(Match::layoutChoices(*provider, "de", "qwertz_de", PhysicalLayout::ansi)), QStringList{"qwertz_de"});
    // German has nothing for ISO: only the current layout, whatever language it is.
    EXPECT_EQ(ids(Match::layoutChoices(*provider, "de", "dvorak_en", PhysicalLayout::iso)), QStringList{"dvorak_en"});
    // Neither fallback applies: German has no ISO layout here, and the current id is not known to
    // the provider, so there is nothing to offer.
    EXPECT_TRUE(Match::layoutChoices(*provider, "de", "nope_de", PhysicalLayout::iso).isEmpty());

    EXPECT_EQ(Match::selectedLayoutName(*provider, "jcuken_mac_ru"), QStringLiteral("Russian (Mac)"));
    // An id the provider does not know stands in for its own name, so the text is not left blank.
    EXPECT_EQ(Match::selectedLayoutName(*provider, "nope_de"), QStringLiteral("nope_de"));

    // The value joins language, layout name and shape with commas. It only puts words together and
    // does not check that they fit: German is read out with ISO although this folder has it for
    // ANSI alone.
    EXPECT_EQ(Match::previewValue("de", Match::selectedLayoutName(*provider, "qwertz_de"), PhysicalLayout::iso),
              Language(Language::de).displayName() + QStringLiteral(", QWERTZ (German), ISO"));
    // An unknown language code reads as English, while the layout name is passed through as given.
    EXPECT_EQ(Match::previewValue("zz", "nope", PhysicalLayout::ansi),
              Language(Language::en).displayName() + QStringLiteral(", nope, ANSI"));
}

TEST(OnboardingKeyboardScreen, LanguageMenuHasTwoHeaderRowsThatCannotBeChosen)
{
    LayoutFolder folder;
    // The state loads its layouts from the folder, so the folder is declared first and outlives
    // it.
    OnboardingFlowState state(englishInputs(), &LayoutFolder::loaded);
    OnboardingKeyboardScreen page(state);
    auto* model = qobject_cast<QStandardItemModel*>(page.languagePicker()->model());
    ASSERT_NE(model, nullptr);
    // One row for each language and one header for each of the two sections.
    EXPECT_EQ(model->rowCount(), Language::allCases().size() + 2);
    int headers = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row);
        // Headers are told apart by having no language code in their user data.
        if (item->data(Qt::UserRole).isValid())
            continue;
        ++headers;
        // Both flags have to be off: a disabled row cannot be clicked, and the keyboard passes
        // over it too.
        EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
    }
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Suggested"));
    // Row 0 is a header, so the picker must have been set to the state's language and not left on
    // its first row.
    EXPECT_EQ(page.languagePicker()->currentData().toString(), QStringLiteral("en"));
    // The page is neither shown nor resized here, so these widths have to be in place when its
    // constructor returns.
    EXPECT_EQ(page.languagePicker()->width(), 150);
    EXPECT_EQ(page.layoutPicker()->width(), 200);
    EXPECT_EQ(page.returnKeyControl()->width(), 116);
}

TEST(OnboardingKeyboardScreen, PicksGoIntoTheFlowStateAndThePreviewFollows)
{
    LayoutFolder folder;
    OnboardingFlowState state(englishInputs(), &LayoutFolder::loaded);
    OnboardingKeyboardScreen page(state);
    page.resize(816, 420);
    page.show();
    QComboBox* languages = page.languagePicker();
    QComboBox* layouts = page.layoutPicker();

    // A hand-picked layout survives picking the language already held.
    const int dvorak = layouts->findData(QStringLiteral("dvorak_en"));
    // findData() gives -1 for a missing id, which must not be sent on as a row.
    ASSERT_GE(dvorak, 0);
    // QComboBox sends activated only for a choice made by the user, not for a change from code, so
    // emitting it plays the part of a pick in the menu.
    Q_EMIT layouts->activated(dvorak);
    EXPECT_EQ(state.layoutID(), QStringLiteral("dvorak_en"));
    // English is already the language, so this pick must not reset the layout to the English
    // default.
    Q_EMIT languages->activated(languages->findData(QStringLiteral("en")));
    EXPECT_EQ(state.layoutID(), QStringLiteral("dvorak_en"));

    // Russian: its default layout and cpm, and the layout picker refilled.
    Q_EMIT languages->activated(languages->findData(QStringLiteral("ru")));
    EXPECT_EQ(state.languageID(), QStringLiteral("ru"));
    EXPECT_EQ(state.layoutID(), QStringLiteral("jcuken_mac_ru"));
    EXPECT_EQ(state.speedMetric(), SpeedUnit::cpm);
    // The folder holds one Russian layout, so the English rows must be gone from the picker.
    ASSERT_EQ(layouts->count(), 1);
    EXPECT_EQ(layouts->currentData().toString(), QStringLiteral("jcuken_mac_ru"));

    // Tall: iso stored, the preview on the ISO definition, only Return marked.
    EXPECT_EQ(page.returnKeyControl()->toolTip().contains(QStringLiteral("ANSI")), true);
    QTest::mouseClick(page.tallButton(), Qt::LeftButton);
    EXPECT_EQ(state.physicalLayout(), PhysicalLayout::iso);
    // The suffix shows that the preview was given another key arrangement, not just another mark
    // on the old one.
    EXPECT_TRUE(page.keyboardModel()->layout().id().endsWith(QStringLiteral("_iso")));
    EXPECT_EQ(page.keyboardModel()->nextKeyCodes(), KeyCodeSet{36});
    EXPECT_TRUE(page.returnKeyControl()->toolTip().contains(QStringLiteral("ISO")));
    QTest::mouseClick(page.wideButton(), Qt::LeftButton);
    EXPECT_EQ(state.physicalLayout(), PhysicalLayout::ansi);
    EXPECT_TRUE(page.returnKeyControl()->toolTip().contains(QStringLiteral("ANSI")));

    QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(page.preview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral("Keyboard preview, Return key highlighted"));
    // The last click chose the wide key, so the value ends in ANSI. Only the end is compared,
    // which leaves out the language's display name in front.
    EXPECT_TRUE(preview->text(QAccessible::Value).endsWith(QStringLiteral("Russian (Mac), ANSI")));
}

TEST(OnboardingKeyboardScreen, ALateLayoutListRefillsThePickerWithoutWritingTheState)
{
    LayoutFolder folder;
    // Only the initial layout until the full list arrives.
    OnboardingFlowState state(englishInputs(),
                              [](const QString& id) { return std::make_unique<KeyboardLayoutProvider>(id); });
    // The page is built while the provider knows just the layout it was made with, hence the
    // single row below.
    OnboardingKeyboardScreen page(state);
    page.show();
    EXPECT_EQ(page.layoutPicker()->count(), 1);
    const int syncs = page.syncCount();
    // Both spies start after the page is built, so they count only what the late list causes.
    QSignalSpy writes(&state, &OnboardingFlowState::layoutIDChanged);
    QSignalSpy languageWrites(&state, &OnboardingFlowState::languageIDChanged);
    // The same three steps as in LayoutFolder::loaded(), but run on the state's own provider with
    // the page already watching it.
    state.layoutProvider().loadAvailableLayouts();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.layoutPicker()->count(), 2);
    EXPECT_EQ(page.layoutPicker()->currentData().toString(), QStringLiteral("qwerty_en"));
    // Asks for at least one more sync and not for an exact number, so extra refreshes are allowed.
    EXPECT_GT(page.syncCount(), syncs);
    // Clearing and refilling a picker moves its current row. That must not be taken for a user's
    // choice and written back to the state.
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(languageWrites.count(), 0);

    // An unknown layout: no current row, the id named, the fallback drawn.
    state.setLayoutID(QStringLiteral("nope_en"));
    EXPECT_EQ(page.layoutPicker()->currentIndex(), -1);
    EXPECT_TRUE(page.keyboardModel()->layout().id().startsWith(QStringLiteral("fallback")));
    state.setLanguageID(QStringLiteral("zz"));
    // The same rule for languages: an unknown code leaves no row current, where showing some other
    // language would be wrong.
    EXPECT_EQ(page.languagePicker()->currentIndex(), -1);
}

TEST(OnboardingKeyboardPreview, AClickReachesNoKey)
{
    KeyboardViewModel model;
    // The built-in definition needs no layout files, so there is no LayoutFolder here.
    model.setLayout(KeyboardLayoutProvider::fallbackDefinition(PhysicalLayout::ansi));
    QWidget window;
    // The preview holds a pointer to the model. The model is declared before the window that owns
    // the preview, so it is destroyed after it.
    auto* preview = new OnboardingKeyboardPreview(&model, &window);
    QList<quint16> keys;
    // Key down and key up write to one list, so either of them would make it non-empty.
    preview->keyboard()->setOnKeyDown([&](quint16 code) { keys << code; });
    preview->keyboard()->setOnKeyUp([&](quint16 code) { keys << code; });
    window.resize(760, 280);
    preview->setGeometry(0, 0, 760, 280);
    window.show();
    QSignalSpy pressed(&model, &KeyboardViewModel::pressedKeyCodesChanged);
    // Over the middle of the keyboard (a letter key), through the window.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(380, 140));
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_TRUE(model.pressedKeyCodes().isEmpty());
    // After a press and its release the set would be empty again, so an empty set alone proves
    // little; the spy would have caught both changes.
    EXPECT_EQ(pressed.count(), 0);
    // With no focus policy, neither Tab nor a click can move the keyboard focus to the preview.
    EXPECT_EQ(preview->focusPolicy(), Qt::NoFocus);
}

TEST(OnboardingKeyboardPreview, SetNextKeyCodesNotifiesOnlyForANewSet)
{
    KeyboardViewModel model;
    QSignalSpy changed(&model, &KeyboardViewModel::nextKeyCodesChanged);
    model.setNextKeyCodes({36});
    // The same set again must stay silent. The count goes 1 for {36}, still 1 here, 2 for {36, 3}
    // and 3 for the empty set.
    model.setNextKeyCodes({36});
    EXPECT_EQ(changed.count(), 1);
    model.setNextKeyCodes({36, 3});
    model.setNextKeyCodes({});
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(model.nextKeyCodes().isEmpty());
}

// The pickers' lists open as windows of their own: in a dark theme they are
// dark too, and they follow a change of theme.
TEST(PopupsFollowTheme, TheTourLanguageAndLayoutListsDrawInTheTheme)
{
    LayoutFolder folder;
    test::pinKitLook(ThemeId::dracula);
    OnboardingFlowState state(englishInputs(), &LayoutFolder::loaded);
    OnboardingKeyboardScreen page(state);
    page.resize(816, 420);
    page.show();
    // The list has a window of its own, apart from the page, so it is opened, measured through its
    // view's window and closed again. Each call opens it anew.
    const auto listLightness = [](QComboBox& picker) {
        picker.showPopup();
        QCoreApplication::processEvents();
        const double lightness = test::meanLightness(*picker.view()->window());
        picker.hidePopup();
        return lightness;
    };
    for (QComboBox* picker : {page.languagePicker(), page.layoutPicker()}) {
        SCOPED_TRACE(picker == page.languagePicker() ? "languages" : "layouts");
        // The two limits are 50 apart, so a list that kept one look in both themes would fail at
        // least one of them.
        EXPECT_LT(listLightness(*picker), 100);
        // Changes the theme under a page that already exists; the same picker has to follow
        // without being rebuilt.
        ThemeManager::shared().setPreviewThemeId(ThemeId::latte);
        EXPECT_GT(listLightness(*picker), 150);
        // Back to the dark theme, so the second picker starts from the same point as the first.
        ThemeManager::shared().setPreviewThemeId(ThemeId::dracula);
    }
}

// The chosen Return key shape stands apart from the other at a glance, in a
// light and in a dark theme.
TEST(TourReturnKeySegments, TheChosenShapeIsPlainlyMarked)
{
    LayoutFolder folder;
    OnboardingFlowState state(englishInputs(), &LayoutFolder::loaded);
    for (ThemeId theme : {ThemeId::dracula, ThemeId::latte}) {
        test::pinKitLook(theme);
        // The page is new for each theme but the state is shared. The first pass ends with a click
        // on the wide button, so the second starts with that shape chosen.
        OnboardingKeyboardScreen page(state);
        // The palette is given by hand to match the theme: the argument is true for a dark one,
        // hence the negation.
        page.setPalette(standardPalette(!ThemeId(theme).colors().isLight));
        page.resize(816, 420);
        page.show();
        QTest::mouseClick(page.tallButton(), Qt::LeftButton);
        // If the click did not take effect, the measurements below would compare the wrong
        // buttons.
        ASSERT_TRUE(page.tallButton()->isChecked());
        const double chosen = test::meanLightness(*page.tallButton());
        const double other = test::meanLightness(*page.wideButton());
        // The absolute difference is used because the chosen shape may be the lighter or the
        // darker one, depending on the theme.
        EXPECT_GT(std::abs(chosen - other), 40) << "chosen " << chosen << ", other " << other;
        QTest::mouseClick(page.wideButton(), Qt::LeftButton);
        // With the choice moved, the wide button must look as the tall one did, within 10. The
        // mark belongs to the choice and not to one of the buttons.
        EXPECT_NEAR(test::meanLightness(*page.wideButton()), chosen, 10);
    }
}

}  // namespace tavlo
