/*
 * Checks the theme palettes for fixed values and shared relations, and the theme manager for how
 * it restores, stores, previews and announces a choice. Most manager tests fill an in-memory
 * UserDefaults first, because the manager reads the stored name while it is constructed, and then
 * compare its getters, the store and the signal counts after each step. The effective theme is the
 * preview while one is set and the committed theme otherwise. The palette build counter and
 * ThemeManager::shared() belong to the whole process, so the tests that use them expect that
 * nothing has touched them before.
 */
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/ThemeManager.h"
#include "settings/ThemeStyle.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

using namespace tavlo;

namespace {

// QColor keeps an RGB channel as a 16-bit integer, so a computed value can differ from the stored
// one by up to about one such step.
constexpr double kChannelTolerance = 1.0 / 65535;

// Takes the channels on the 0 to 255 scale, fractions allowed, and expects full opacity.
void expectChannels(const QColor& color, double r, double g, double b)
{
    EXPECT_NEAR(color.redF(), r / 255, kChannelTolerance);
    EXPECT_NEAR(color.greenF(), g / 255, kChannelTolerance);
    EXPECT_NEAR(color.blueF(), b / 255, kChannelTolerance);
    EXPECT_EQ(color.alphaF(), 1.0);
}

// The profile part of this key must stay the id that P1Store makes active, or the tests would read
// a key the manager does not use.
const QString kStoredKey = QStringLiteral("profile.p1.selectedTheme");

// An in-memory store whose active profile is "p1".
struct P1Store {
    // Passing the store here is sound although it is declared below: members are constructed
    // before the constructor's body runs.
    P1Store() { AppSettings::setActiveProfileId(QStringLiteral("p1"), store); }
    UserDefaults store;
};

}  // namespace

TEST(ThemeColors, TavloDerivedLabelTonesAreUnroundedBlends)
{
    const ThemeColors c = ThemeId(ThemeId::tavlo).colors();
    // The fractions matter: rounding 125.2 to 125 would shift the channel by 0.2 / 255, about
    // 0.0008, some fifty times the tolerance.
    expectChannels(c.dashboardLabelDim, 125.2, 130.1, 153.8);
    expectChannels(c.dashboardLabelFaint, 91.2, 94.35, 115.3);
}

TEST(Palette, RawValuesMatchExactly)
{
    ASSERT_EQ(ThemeId::allCases().size(), 16);
    // Each name must lead back to its own theme, which also proves that no two themes share a
    // name.
    for (ThemeId theme : ThemeId::allCases())
        EXPECT_EQ(ThemeId::fromRawValue(theme.rawValue()), theme) << theme.rawValue().toStdString();
    EXPECT_EQ(ThemeId(ThemeId::tavloRose).rawValue(), QStringLiteral("Tavlo Ros\u00E9"));
    EXPECT_EQ(ThemeId(ThemeId::frappe).rawValue(), QStringLiteral("Frapp\u00E9"));
    EXPECT_EQ(ThemeId(ThemeId::ayu).rawValue(), QStringLiteral("Ayu Dark"));
    for (const char* notATheme : {"nord", "Nord ", " Nord", "Frappe", "Frappe\u0301", "", "Dracula\n"})
        EXPECT_EQ(ThemeId::fromRawValue(QString::fromUtf8(notATheme)), std::nullopt) << notATheme;

    const QList<ThemeId> hidden{ThemeId::tavloRoseLight, ThemeId::latte, ThemeId::gruvbox, ThemeId::tokyoNight};
    QList<ThemeId> expected;
    // Filtering allCases() fixes the order of the selectable themes as well as their set: 16 less
    // the 4 hidden ones leaves 12.
    for (ThemeId theme : ThemeId::allCases()) {
        if (!hidden.contains(theme))
            expected << theme;
    }
    EXPECT_EQ(ThemeId::selectableCases(), expected);
    EXPECT_EQ(expected.size(), 12);
}

// The relations every palette keeps, checked over all sixteen without a
// second copy of the values.
TEST(Palette, SharedValueFactsHoldInEveryTheme)
{
    for (ThemeId theme : ThemeId::allCases()) {
        SCOPED_TRACE(theme.rawValue().toStdString());
        const ThemeColors c = theme.colors();
        EXPECT_EQ(c.isLight, theme == ThemeId::latte || theme == ThemeId::tavloRoseLight);
        EXPECT_EQ(c.dashboardPrimary, c.textUntyped);
        EXPECT_EQ(c.completedGreen, c.successGreen);
        EXPECT_EQ(c.accuracyLow, c.textError);
        // Dracula is the one palette with keyboard colours of its own. In the others the key
        // border and the highlighted label are tied to the untyped text and the window background.
        if (theme == ThemeId::dracula) {
            EXPECT_EQ(c.keyboardBackground, QColor(0x70, 0x8C, 0xA9));
            EXPECT_EQ(c.keyBorder, QColor(0x70, 0x8C, 0xA9));
            EXPECT_EQ(c.keyBackground, QColor(0x1D, 0x1E, 0x1F));
            EXPECT_EQ(c.keyLabelHighlighted, QColor(0xF8, 0xF8, 0xF2));
        } else {
            EXPECT_EQ(c.keyBorder, c.textUntyped);
            EXPECT_EQ(c.keyLabelHighlighted, c.windowBackground);
        }
        // Walks the role table through its member pointers, so a role added to the stored range is
        // checked here without a change to this test.
        for (int i = 0; i < kStoredThemeColorRoles; ++i) {
            const QColor& color = c.*kThemeColorRoles[i].member;
            EXPECT_TRUE(color.isValid() && color.alpha() == 255) << kThemeColorRoles[i].name;
        }
        // The derived tones sit between label and background, the dim one
        // nearer the label.
        auto channels = [](const QColor& q) { return std::array{q.redF(), q.greenF(), q.blueF()}; };
        const auto label = channels(c.dashboardLabel);
        const auto background = channels(c.windowBackground);
        const auto dim = channels(c.dashboardLabelDim);
        const auto faint = channels(c.dashboardLabelFaint);
        for (int k = 0; k < 3; ++k) {
            // With a label channel of 200 and a background of 100, dim is 170 and faint is 145.
            EXPECT_NEAR(dim[k], label[k] * 0.7 + background[k] * 0.3, kChannelTolerance);
            EXPECT_NEAR(faint[k], label[k] * 0.45 + background[k] * 0.55, kChannelTolerance);
            // Compares distances, not values, since the label may be lighter or darker than the
            // background. Where both are equal the distances are zero, and the tolerance absorbs
            // the rounding.
            EXPECT_LE(std::abs(dim[k] - label[k]), std::abs(faint[k] - label[k]) + kChannelTolerance);
        }
    }
}

TEST(Palette, EachPaletteIsBuiltOnceAndOnlyWhenUsed)
{
    // Holds only in a process where no palette has been asked for yet.
    EXPECT_EQ(ThemeId::paletteBuildCount(), 0);
    std::vector<std::thread> readers;
    // Sized before the threads start: each one writes its own element, and the vector must not
    // reallocate while they do.
    std::vector<ThemeColors> seen(4);
    // All four ask for the same palette, so its first use may be contested; one build is still all
    // that is allowed.
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&seen, i] { seen[i] = ThemeId(ThemeId::kanagawa).colors(); });
    // The joins must come before the checks, which read the counter and what the threads wrote.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(ThemeId::paletteBuildCount(), 1);
    for (const ThemeColors& colors : seen)
        EXPECT_EQ(colors, seen[0]);
    EXPECT_EQ(ThemeId(ThemeId::kanagawa).colors(), seen[0]);
    EXPECT_EQ(ThemeId::paletteBuildCount(), 1);
    // Called only for its effect on the counter: another theme costs one more build, while the
    // repeated read of kanagawa above cost none.
    ThemeId(ThemeId::latte).colors();
    EXPECT_EQ(ThemeId::paletteBuildCount(), 2);
}

TEST(ThemeManager, CreationRestoresMapsOrLeavesTheStoredChoice)
{
    struct Case {
        const char* stored;  // nullptr: nothing stored
        ThemeId expected;
        const char* storedAfter;  // nullptr: still nothing
    };
    // Three outcomes: a current name is restored as it is, an old "(High Contrast)" name is mapped
    // and rewritten under its current name, and an unknown name falls back to dracula while the
    // stored text stays. With nothing stored, the fallback is not written either.
    const Case cases[] = {
        {nullptr, ThemeId::dracula, nullptr},
        {"Nord (High Contrast)", ThemeId::nord, "Nord"},
        {"Solarized Dark (High Contrast)", ThemeId::solarized, "Solarized Dark"},
        {"nord", ThemeId::dracula, "nord"},
        {"Nord ", ThemeId::dracula, "Nord "},
        {"Latte", ThemeId::latte, "Latte"},
        {"Tavlo Ros\u00E9", ThemeId::tavloRose, "Tavlo Ros\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
        // A new store for each case, so that no case sees what the one before it wrote.
        P1Store p1;
        if (c.stored)
            p1.store.setString(kStoredKey, QString::fromUtf8(c.stored));
        ThemeManager manager(p1.store);
        EXPECT_EQ(manager.committedThemeId(), c.expected);
        EXPECT_EQ(manager.effectiveThemeId(), c.expected);
        EXPECT_EQ(p1.store.string(kStoredKey),
                  c.storedAfter ? std::optional(QString::fromUtf8(c.storedAfter)) : std::nullopt);
    }
}

TEST(ThemeManager, DefaultProfileReadsAndReplacesTheUnscopedLegacyName)
{
    // No profile is made active here, so the scoped key is that of "default". The name is found
    // under the unscoped key and its mapped form is written under the scoped one.
    UserDefaults store;
    store.setString(QStringLiteral("selectedTheme"), QStringLiteral("Nord (High Contrast)"));
    ThemeManager manager(store);
    EXPECT_EQ(manager.committedThemeId(), ThemeId::nord);
    EXPECT_EQ(store.string(QStringLiteral("profile.default.selectedTheme")), QStringLiteral("Nord"));
}

TEST(ThemeManager, ChoosingAlwaysWritesButAnnouncesOnlyChanges)
{
    P1Store p1;
    ThemeManager manager(p1.store);
    QSignalSpy committed(&manager, &ThemeManager::committedThemeIdChanged);
    QSignalSpy effective(&manager, &ThemeManager::effectiveThemeIdChanged);

    // Dracula is already in force as the fallback, with nothing stored. Choosing it records the
    // choice, but nothing changes, so neither signal fires.
    manager.setCommittedThemeId(ThemeId::dracula);
    EXPECT_EQ(p1.store.string(kStoredKey), QStringLiteral("Dracula"));
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(effective.count(), 0);

    manager.setCommittedThemeId(ThemeId::gruvbox);
    EXPECT_EQ(p1.store.string(kStoredKey), QStringLiteral("Gruvbox"));
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(effective.count(), 1);
}

TEST(ThemeManager, ReloadTakesTheIncomingProfilesChoice)
{
    UserDefaults store;
    store.setString(QStringLiteral("profile.a.selectedTheme"), QStringLiteral("Nord"));
    store.setString(QStringLiteral("profile.same.selectedTheme"), QStringLiteral("Nord (High Contrast)"));
    store.setString(QStringLiteral("profile.light.selectedTheme"), QStringLiteral("Latte"));
    // The profile must be active before the manager is built, since construction reads the choice
    // of the active profile.
    AppSettings::setActiveProfileId(QStringLiteral("a"), store);
    ThemeManager manager(store);
    ASSERT_EQ(manager.committedThemeId(), ThemeId::nord);
    QSignalSpy committed(&manager, &ThemeManager::committedThemeIdChanged);

    // Same theme, stored under its legacy name: nothing is written or announced.
    AppSettings::setActiveProfileId(QStringLiteral("same"), store);
    // Changing the active profile does not by itself move the manager in this test; each switch is
    // followed by an explicit reload.
    manager.reloadForActiveProfile();
    EXPECT_EQ(manager.committedThemeId(), ThemeId::nord);
    EXPECT_EQ(store.string(QStringLiteral("profile.same.selectedTheme")), QStringLiteral("Nord (High Contrast)"));
    EXPECT_EQ(committed.count(), 0);

    // A hidden theme is restored and drawn light.
    AppSettings::setActiveProfileId(QStringLiteral("light"), store);
    manager.reloadForActiveProfile();
    EXPECT_EQ(manager.committedThemeId(), ThemeId::latte);
    EXPECT_TRUE(manager.effectiveThemeId().colors().isLight);
    EXPECT_EQ(committed.count(), 1);

    // Nothing stored: dracula, and now stored for that profile.
    AppSettings::setActiveProfileId(QStringLiteral("fresh"), store);
    manager.reloadForActiveProfile();
    // Unlike construction, which leaves an empty store empty, a reload writes the fallback for the
    // incoming profile. The count rises to 2 because the theme went from latte to dracula.
    EXPECT_EQ(manager.committedThemeId(), ThemeId::dracula);
    EXPECT_EQ(store.string(QStringLiteral("profile.fresh.selectedTheme")), QStringLiteral("Dracula"));
    EXPECT_EQ(committed.count(), 2);
}

TEST(ThemeManager, PreviewOverridesTheCommittedThemeWithoutBeingStored)
{
    P1Store p1;
    ThemeManager manager(p1.store);
    QSignalSpy preview(&manager, &ThemeManager::previewThemeIdChanged);
    QSignalSpy effective(&manager, &ThemeManager::effectiveThemeIdChanged);

    // A preview changes the drawn theme and leaves the committed one alone, so both the preview
    // and the effective signal fire once.
    manager.setPreviewThemeId(ThemeId::ayu);
    EXPECT_EQ(manager.effectiveThemeId(), ThemeId::ayu);
    EXPECT_EQ(manager.committedThemeId(), ThemeId::dracula);
    EXPECT_EQ(preview.count(), 1);
    EXPECT_EQ(effective.count(), 1);

    // The committed theme changes under the preview: what is drawn does not.
    manager.setCommittedThemeId(ThemeId::nord);
    EXPECT_EQ(effective.count(), 1);
    // Setting the same preview again is no change, so the count stays at 1.
    manager.setPreviewThemeId(ThemeId::ayu);
    EXPECT_EQ(preview.count(), 1);

    // Clearing the preview reveals nord, committed in the meantime. The drawn theme goes from ayu
    // to nord, and only now does the effective signal fire again.
    manager.setPreviewThemeId(std::nullopt);
    EXPECT_EQ(manager.effectiveThemeId(), ThemeId::nord);
    EXPECT_EQ(preview.count(), 2);
    EXPECT_EQ(effective.count(), 2);
    EXPECT_EQ(p1.store.string(kStoredKey), QStringLiteral("Nord"));

    // A preview of the committed theme changes nothing that is drawn.
    manager.setPreviewThemeId(ThemeId::nord);
    // The preview value went from none to nord, so its own signal fires, but nord was drawn
    // already and the effective count stays at 2.
    EXPECT_EQ(preview.count(), 3);
    EXPECT_EQ(effective.count(), 2);
}

TEST(ThemeManager, AccuracyBands)
{
    // accuracyBandColor() is given no theme, so the expected colours come from the shared manager.
    const ThemeColors c = ThemeManager::shared().effectiveThemeId().colors();
    struct Case {
        double accuracy;
        QColor expected;
    };
    // The lower bounds belong to their band: 95 is good and 94.99 medium, 85 is medium and 84.99
    // low. NaN must land in the low band, although it compares false with every bound.
    const Case cases[] = {
        {100, c.accuracyGood},  {95, c.accuracyGood}, {94.99, c.accuracyMedium},     {85, c.accuracyMedium},
        {84.99, c.accuracyLow}, {0, c.accuracyLow},   {std::nan(""), c.accuracyLow},
    };
    for (const Case& k : cases)
        EXPECT_EQ(accuracyBandColor(k.accuracy), k.expected) << k.accuracy;
}

TEST(ThemeManager, OnboardingColoursFollowTheLightnessInForce)
{
    // These first three values are the dark set, so the shared manager must start with a dark
    // theme in force.
    EXPECT_EQ(onboardingAccentColor(), QColor(255, 224, 120));
    EXPECT_EQ(onboardingCardFill(), QColor(41, 40, 39));
    EXPECT_EQ(onboardingCardStroke(), QColor(59, 58, 58));
    // A preview is enough to switch the colours: they follow the effective theme, not the
    // committed one.
    ThemeManager::shared().setPreviewThemeId(ThemeId::tavloRoseLight);
    EXPECT_EQ(onboardingAccentColor(), QColor(154, 110, 0));
    EXPECT_EQ(onboardingCardFill(), QColor(229, 229, 228));
    EXPECT_EQ(onboardingCardStroke(), QColor(223, 223, 222));
}

TEST(ThemeManager, SharedFontsAreSizedInPixels)
{
    struct Case {
        const QFont& font;
        int pixels;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {keyCapLabelFont(), 14, QFont::Medium},
        {keyCapSecondaryFont(), 11, QFont::Medium},
        {keyCapCaptionFont(), 10, QFont::Normal},
        {controlLabelFont(), 14, QFont::Normal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.font.pixelSize(), c.pixels);
        // QFont reports a point size of -1 when its size was set in pixels, so this rules out a
        // size given in points.
        EXPECT_EQ(c.font.pointSize(), -1);
        EXPECT_EQ(c.font.weight(), c.weight);
    }
}
