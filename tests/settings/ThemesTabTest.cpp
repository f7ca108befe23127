/*
 * Checks how themes are named, sorted and given a swatch border, and how the settings tab marks,
 * commits and focuses its rows. The tab tests share the fixture's theme manager and its store:
 * they commit a theme, build the tab on that manager, then act on a row or on the manager and read
 * the effect back from the rows, the manager or the store. The tab is expected to follow later
 * changes of the committed theme without being rebuilt.
 */
#include "SettingsWindowTestSupport.h"
#include "settings/SettingDeclarations.h"
#include "settings/ThemeListing.h"
#include "settings/views/ThemeSettingsTab.h"

#include <QAccessible>
#include <QTest>
#include <algorithm>

using namespace tavlo;

namespace {

using ThemesTabTest = test::SettingsWindowFixture;

// Keeps the order of the input, so one comparison checks both the names and the sorting.
QStringList names(const QList<ThemeId>& themes)
{
    QStringList out;
    for (ThemeId theme : themes)
        out << ThemeListing::shownName(theme);
    return out;
}

// Returns a list instead of a single row, so that a second marked row, or none at all, shows up in
// the comparison.
QStringList markedRows(const ThemeSettingsTab& tab)
{
    QStringList out;
    for (ThemeRow* row : tab.rows()) {
        if (row->isCommitted())
            out << row->accessibleText();
    }
    return out;
}

ThemeRow* rowOf(const ThemeSettingsTab& tab, ThemeId theme)
{
    // begin() and end() come from separate rows() calls, so rows() has to return a reference to
    // one list and not a copy.
    const auto found =
        std::find_if(tab.rows().begin(), tab.rows().end(), [&](ThemeRow* r) { return r->theme() == theme; });
    // Null when the theme has no row, as for a hidden one.
    return found == tab.rows().end() ? nullptr : *found;
}

}  // namespace

TEST(ThemeListing, ShownNamesInFileBrowserOrder)
{
    EXPECT_EQ(ThemeListing::shownName(ThemeId::tavlo), QStringLiteral("Tavlo"));
    EXPECT_EQ(ThemeListing::shownName(ThemeId::tavloRose), QStringLiteral("Rosé"));
    EXPECT_EQ(ThemeListing::shownName(ThemeId::tavloMatcha), QStringLiteral("Matcha"));
    // The locale is fixed because sorting accented names depends on it. The order follows the
    // shown names: Rosé stands between Nord and Rosé Pine, and not beside Tavlo, although its
    // stored name starts with Tavlo.
    EXPECT_EQ(names(ThemeListing::sortedThemes(QLocale(QStringLiteral("en_US")))),
              (QStringList{QStringLiteral("Ayu Dark"), QStringLiteral("Dracula"), QStringLiteral("Everforest"),
                           QStringLiteral("Frappé"), QStringLiteral("Kanagawa"), QStringLiteral("Macchiato"),
                           QStringLiteral("Matcha"), QStringLiteral("Nord"), QStringLiteral("Rosé"),
                           QStringLiteral("Rosé Pine"), QStringLiteral("Solarized Dark"), QStringLiteral("Tavlo")}));
    // The hidden four are never listed.
    for (ThemeId hidden : {ThemeId::tavloRoseLight, ThemeId::latte, ThemeId::gruvbox, ThemeId::tokyoNight})
        EXPECT_FALSE(ThemeListing::listedThemes().contains(hidden)) << hidden.rawValue().toStdString();
    EXPECT_EQ(ThemeListing::listedThemes().size(), 12);
}

TEST(SwatchBorder, WhiteUpToALuminanceOfPointSixBlackAbove)
{
    const QColor white = QColor::fromRgbF(1, 1, 1, 0.4f);
    const QColor black = QColor::fromRgbF(0, 0, 0, 0.35f);
    struct Case {
        QColor color;
        QColor border;
    };
    // A grey's luminance equals its channel value, so 0.6 and 0.61 test the two sides of the
    // limit. Yellow is red plus green, 0.299 + 0.587 = 0.886, and blue alone is 0.114. An invalid
    // colour counts as about 0.5 and so gets the white border.
    const Case cases[] = {
        {QColor::fromRgbF(0.6f, 0.6f, 0.6f), white},
        {QColor::fromRgbF(0.61f, 0.61f, 0.61f), black},
        {QColor(Qt::black), white},
        {QColor(Qt::white), black},
        {QColor(Qt::yellow), black},  // 0.886
        {QColor(Qt::blue), white},    // 0.114
        {QColor(), white},            // judged as mid grey
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThemeListing::swatchBorderColor(c.color), c.border) << c.color.name(QColor::HexArgb).toStdString();
}

TEST_F(ThemesTabTest, MarksOnlyTheCommittedRowAndNamesEachRow)
{
    themes.setCommittedThemeId(ThemeId::tavloRose);
    ThemeSettingsTab tab(themes);
    ASSERT_EQ(tab.rows().size(), 12);
    EXPECT_EQ(markedRows(tab), QStringList{QStringLiteral("Rosé")});
    for (ThemeRow* row : tab.rows()) {
        // Asks for what a screen reader would get: a button with the shown name, selected only for
        // the committed theme, and no children, so that each row is read as one item.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(a11y);
        SCOPED_TRACE(row->accessibleText().toStdString());
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_EQ(a11y->text(QAccessible::Name), ThemeListing::shownName(row->theme()));
        EXPECT_EQ(a11y->state().selected, row->theme() == ThemeId::tavloRose);
        EXPECT_EQ(a11y->childCount(), 0);
    }

    // Latte is hidden and has no row, so the mark must leave Rosé without moving elsewhere.
    themes.setCommittedThemeId(ThemeId::latte);
    EXPECT_TRUE(markedRows(tab).isEmpty());
}

TEST_F(ThemesTabTest, AClickCommitsTheThemeForTheActiveProfileOnly)
{
    themes.setCommittedThemeId(ThemeId::dracula);
    ThemeSettingsTab tab(themes);
    // Gives the tab a definite size before it is shown, since the click position below is computed
    // from the row's width.
    tab.resize(440, tab.sizeHint().height());
    tab.show();
    ThemeRow* nord = rowOf(tab, ThemeId::nord);
    ASSERT_TRUE(nord);
    // The row's far edge, padding included, takes the click.
    QTest::mouseClick(nord, Qt::LeftButton, {}, QPoint(nord->width() - 2, 1));
    EXPECT_EQ(themes.committedThemeId(), ThemeId::nord);
    EXPECT_EQ(markedRows(tab), QStringList{QStringLiteral("Nord")});
    EXPECT_EQ(defaults.string(Setting::storedKey(Setting::selectedTheme.key, defaults)), QStringLiteral("Nord"));
    // Looks at every stored key that mentions the setting: one hit means that neither the unscoped
    // key nor another profile was written.
    QStringList stored = defaults.keys().filter(QStringLiteral("selectedTheme"));
    EXPECT_EQ(stored, QStringList{QStringLiteral("profile.default.selectedTheme")});
}

TEST_F(ThemesTabTest, RowsAreOneFocusGroupEnteredAtTheCommittedRow)
{
    themes.setCommittedThemeId(ThemeId::dracula);
    ThemeSettingsTab tab(themes);
    tab.show();
    QStringList tabStops;
    // Only one row may accept Tab, so the key enters the list once and leaves it again instead of
    // visiting all twelve rows.
    for (ThemeRow* row : tab.rows()) {
        if (row->focusPolicy() & Qt::TabFocus)
            tabStops << row->accessibleText();
    }
    EXPECT_EQ(tabStops, QStringList{QStringLiteral("Dracula")});

    ThemeRow* dracula = rowOf(tab, ThemeId::dracula);
    dracula->setFocus(Qt::TabFocusReason);
    // Down moves the focus from Dracula to Everforest, the next name in the sorted list, and Space
    // then commits the focused row.
    QTest::keyClick(dracula, Qt::Key_Down);
    ThemeRow* next = rowOf(tab, ThemeId::everforest);
    // Asks the tab for its own focus child, which does not require the window to be the active
    // one.
    EXPECT_EQ(tab.focusWidget(), next);
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(themes.committedThemeId(), ThemeId::everforest);

    // A hidden committed theme: the group is entered at its first row.
    themes.setCommittedThemeId(ThemeId::gruvbox);
    tab.rows().first()->clearFocus();
    // Focus is taken off the rows before latte, another hidden theme, is committed, so the entry
    // row is chosen while no row holds the focus.
    next->clearFocus();
    themes.setCommittedThemeId(ThemeId::latte);
    EXPECT_TRUE(tab.rows().first()->focusPolicy() & Qt::TabFocus);
}
