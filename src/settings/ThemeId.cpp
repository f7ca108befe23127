/*
 * Holds one constant table of themes and answers from it what a theme is called, which themes
 * exist and how they look. A ThemeId is in effect an index into that table, so the rows and the
 * enum cases have to keep the same order. Palettes are made from the raw numbers on demand:
 * colors() runs buildPalette once for a theme, keeps the result in a static array and hands out
 * copies. The lists and palettes sit behind thread-safe one-time initialisation, so callers need
 * no lock of their own.
 */
#include "settings/ThemeId.h"

#include <array>
#include <atomic>
#include <mutex>

namespace tavlo {
namespace {

// One row of the table, simple enough for the whole table to be a compile-time constant. A row
// with fewer than 30 numbers still compiles and leaves its last roles at 0, which is black; a 31st
// number is a compile error.
struct ThemeEntry {
    ThemeId::Case id;
    // This is also the key in the stored settings. After a rename, a choice stored under the old
    // name is found only if ThemeManager's legacy table maps it.
    const char* rawValue;  // UTF-8
    // Copied into the palette as given, not worked out from the colours. ThemeStyle chooses
    // between its light and dark variants by it, so it has to agree with the row's background.
    bool isLight;
    // Read by selectableCases alone; name lookup, allCases and colors() treat a row with false
    // here like the others.
    bool selectable;
    // Roles 1 to 30 in palette order: text and chrome (10), keyboard (5),
    // learn, success and stars (7), accuracy bands (3), surfaces (5).
    QRgb stored[kStoredThemeColorRoles];
};

// In case order, so kThemes[id] is the entry of id.
constexpr ThemeEntry kThemes[] = {
    {ThemeId::tavlo, "Tavlo", false, true, {0x1E1E2E, 0xCDD6F4, 0x6C7086, 0xF38BA8, 0xF5E0DC, 0xCDD6F4,
                                            0xA6ADC8, 0x7F849C, 0xCBA6F7, 0xB4BEFE, 0x11111B, 0x313244,
                                            0xCDD6F4, 0xBAC2DE, 0x1E1E2E, 0xF9E2AF, 0xA6E3A1, 0xA6E3A1,
                                            0xFAB387, 0xB4BEFE, 0x6C7086, 0x45475A, 0xA6E3A1, 0xF9E2AF,
                                            0xF38BA8, 0x181825, 0x45475A, 0x313244, 0x313244, 0x585B70}},
    {ThemeId::tavloRose, "Tavlo Rosé", false, true, {0x1A1A2E, 0xE0DCE6, 0x7A7890, 0xE07A7A, 0xF5A0A0, 0xE0DCE6,
                                                     0x9C99B0, 0x5A5870, 0xE8998D, 0xCBA6F7, 0x141428, 0x24243A,
                                                     0xE0DCE6, 0xB0ADC0, 0x1A1A2E, 0xE8998D, 0xA8E6CF, 0xA8E6CF,
                                                     0xE8998D, 0xCBA6F7, 0x5A5870, 0x3A3850, 0xA8E6CF, 0xE8998D,
                                                     0xE07A7A, 0x161630, 0x2E2E45, 0x24243A, 0x24243A, 0x3A3850}},
    {ThemeId::tavloRoseLight, "Tavlo Rosé Light", true, false, {0xFAF6F1, 0x3A3648, 0x756E63, 0xC0392B, 0xC45C5C,
                                                                0x3A3648, 0x6B6578, 0x9A9490, 0xD4736A, 0x7C4DBA,
                                                                0xE5DED6, 0xFAF6F1, 0x3A3648, 0x3A3648, 0xFAF6F1,
                                                                0xD4736A, 0x2D8A62, 0x2D8A62, 0xD4736A, 0x7C4DBA,
                                                                0xB0A99E, 0xD5CFC8, 0x1F6B4A, 0xB85040, 0xC0392B,
                                                                0xF0EBE4, 0xE5DED6, 0xEBE6DF, 0xFAF6F1, 0xD5CFC8}},
    {ThemeId::tavloMatcha, "Tavlo Matcha", false, true, {0x1B1E1A, 0xDCD8D0, 0x7A8472, 0xD4736A, 0x94C47A, 0xDCD8D0,
                                                         0x969585, 0x686860, 0x94C47A, 0xE5C890, 0x141714, 0x252A24,
                                                         0xDCD8D0, 0xB0ADA5, 0x1B1E1A, 0xE5C890, 0x7ABFB0, 0x7ABFB0,
                                                         0xD4736A, 0x94C47A, 0x555E50, 0x343A32, 0x7ABFB0, 0xE5C890,
                                                         0xD4736A, 0x171A16, 0x343A32, 0x252A24, 0x252A24, 0x454D42}},
    {ThemeId::macchiato, "Macchiato", false, true, {0x24273A, 0xCAD3F5, 0x6E738D, 0xED8796, 0xF4DBD6, 0xCAD3F5,
                                                    0xA5ADCB, 0x8087A2, 0xC6A0F6, 0xB7BDF8, 0x181926, 0x363A4F,
                                                    0xCAD3F5, 0xB8C0E0, 0x24273A, 0xEED49F, 0xA6DA95, 0xA6DA95,
                                                    0xF5A97F, 0xB7BDF8, 0x6E738D, 0x494D64, 0xA6DA95, 0xEED49F,
                                                    0xED8796, 0x1E2030, 0x494D64, 0x363A4F, 0x363A4F, 0x5B6078}},
    {ThemeId::frappe, "Frappé", false, true, {0x303446, 0xC6D0F5, 0x949CBB, 0xE78284, 0xF2D5CF, 0xC6D0F5,
                                              0xB5BFE2, 0x838BA7, 0xCA9EE6, 0xBABBF1, 0x232634, 0x414559,
                                              0xC6D0F5, 0xB5BFE2, 0x303446, 0xE5C890, 0xA6D189, 0xA6D189,
                                              0xEF9F76, 0xBABBF1, 0x737994, 0x51576D, 0xA6D189, 0xE5C890,
                                              0xE78284, 0x292C3C, 0x51576D, 0x414559, 0x414559, 0x626880}},
    {ThemeId::latte, "Latte", true, false, {0xEFF1F5, 0x4C4F69, 0x7C7F93, 0xD20F39, 0x1E66F5, 0x4C4F69,
                                            0x5C5F77, 0x7C7F93, 0x8839EF, 0x7287FD, 0xBCC0CC, 0xEFF1F5,
                                            0x4C4F69, 0x4C4F69, 0xEFF1F5, 0xE64553, 0x40A02B, 0x40A02B,
                                            0xFE640B, 0x7287FD, 0x9CA0B0, 0xACB0BE, 0x1A7437, 0xA0432C,
                                            0xD20F39, 0xDCE0E8, 0xBCC0CC, 0xCCD0DA, 0xEFF1F5, 0x9CA0B0}},
    {ThemeId::ayu, "Ayu Dark", false, true, {0x0B0E14, 0xBFBDB6, 0x6C7380, 0xD95757, 0xE6B450, 0xBFBDB6,
                                             0x9DA0A6, 0x565B66, 0xE6B450, 0x59C2FF, 0x070A0F, 0x131721,
                                             0xBFBDB6, 0x9DA0A6, 0x0B0E14, 0xFFB454, 0xAAD94C, 0xAAD94C,
                                             0xFF8F40, 0x39BAE6, 0x565B66, 0x1D222B, 0xAAD94C, 0xE6B450,
                                             0xD95757, 0x0D1017, 0x1D222B, 0x131721, 0x131721, 0x2D323B}},
    {ThemeId::dracula, "Dracula", false, true, {0x22212C, 0xF8F8F2, 0x7A95B0, 0xF38BA8, 0x00C3FF, 0xF8F8F2,
                                                0xAEAEB3, 0x7D7F83, 0xFF9500, 0x8E8FBF, 0x708CA9, 0x1D1E1F,
                                                0x708CA9, 0xF8F8F2, 0xF8F8F2, 0xFFE078, 0xA6E3A1, 0xA6E3A1,
                                                0xD4956B, 0xB4BCD0, 0x6C7086, 0x45475A, 0xA6E3A1, 0xF9E2AF,
                                                0xF38BA8, 0x2A2933, 0x3A3945, 0x343340, 0x3A3845, 0x4A4854}},
    {ThemeId::everforest, "Everforest", false, true, {0x2D353B, 0xD3C6AA, 0x7A8478, 0xE67E80, 0xA7C080, 0xD3C6AA,
                                                      0x9DA9A0, 0x7A8478, 0xA7C080, 0xD699B6, 0x232A2E, 0x343F44,
                                                      0xD3C6AA, 0xD3C6AA, 0x2D353B, 0xDBBC7F, 0xA7C080, 0xA7C080,
                                                      0xE69875, 0x7FBBB3, 0x7A8478, 0x475258, 0xA7C080, 0xDBBC7F,
                                                      0xE67E80, 0x232A2E, 0x475258, 0x343F44, 0x343F44, 0x4F585E}},
    {ThemeId::gruvbox, "Gruvbox", false, false, {0x282828, 0xEBDBB2, 0x928374, 0xFB4934, 0xFABD2F, 0xEBDBB2,
                                                 0xBDAE93, 0x7C6F64, 0xFE8019, 0xD3869B, 0x1D2021, 0x3C3836,
                                                 0xEBDBB2, 0xD5C4A1, 0x282828, 0xFABD2F, 0xB8BB26, 0xB8BB26,
                                                 0xFE8019, 0x83A598, 0x665C54, 0x504945, 0xB8BB26, 0xFABD2F,
                                                 0xFB4934, 0x1D2021, 0x504945, 0x3C3836, 0x3C3836, 0x665C54}},
    {ThemeId::kanagawa, "Kanagawa", false, true, {0x1F1F28, 0xDCD7BA, 0x727169, 0xE46876, 0x7E9CD8, 0xDCD7BA,
                                                  0x9CABCA, 0x54546D, 0x7E9CD8, 0x957FB8, 0x16161D, 0x2A2A37,
                                                  0xDCD7BA, 0xC8C093, 0x1F1F28, 0xE6C384, 0x98BB6C, 0x98BB6C,
                                                  0xFFA066, 0x7E9CD8, 0x54546D, 0x363646, 0x98BB6C, 0xE6C384,
                                                  0xE46876, 0x16161D, 0x363646, 0x2A2A37, 0x2A2A37, 0x54546D}},
    {ThemeId::nord, "Nord", false, true, {0x2E3440, 0xECEFF4, 0x96A1B7, 0xE89CA6, 0x88C0D0, 0xECEFF4,
                                          0xBDC5D2, 0x616E88, 0x88C0D0, 0xA5C0DA, 0x242933, 0x3B4252,
                                          0xECEFF4, 0xECEFF4, 0x2E3440, 0xEBCB8B, 0xA3BE8C, 0xA3BE8C,
                                          0xD08770, 0xA5C0DA, 0x4C566A, 0x434C5E, 0xA3BE8C, 0xEBCB8B,
                                          0xE89CA6, 0x242933, 0x434C5E, 0x3B4252, 0x3B4252, 0x4C566A}},
    {ThemeId::rosePine, "Rosé Pine", false, true, {0x191724, 0xE0DEF4, 0x6E6A86, 0xEB6F92, 0xEBBCBA, 0xE0DEF4,
                                                   0x908CAA, 0x6E6A86, 0xC4A7E7, 0x9CCFD8, 0x131120, 0x1F1D2E,
                                                   0xE0DEF4, 0x908CAA, 0x191724, 0xF6C177, 0x9CCFD8, 0x9CCFD8,
                                                   0xEBBCBA, 0xC4A7E7, 0x6E6A86, 0x26233A, 0x9CCFD8, 0xF6C177,
                                                   0xEB6F92, 0x1F1D2E, 0x403D52, 0x26233A, 0x26233A, 0x524F67}},
    {ThemeId::solarized, "Solarized Dark", false, true, {0x002B36, 0xACBBBC, 0x749099, 0xFF8585, 0x39B5AB, 0xACBBBC,
                                                         0x93A1A1, 0x586E75, 0x3A9DDE, 0x9499DC, 0x00212B, 0x073642,
                                                         0xACBBBC, 0xACBBBC, 0x002B36, 0xD9AA2A, 0xA8BF1F, 0xA8BF1F,
                                                         0xCB4B16, 0x3A9DDE, 0x586E75, 0x073642, 0xA8BF1F, 0xD9AA2A,
                                                         0xFF8585, 0x00212B, 0x0A4050, 0x073642, 0x073642, 0x586E75}},
    {ThemeId::tokyoNight, "Tokyo Night", false, false, {0x1A1B26, 0xC0CAF5, 0x787C99, 0xF7768E, 0x7AA2F7, 0xC0CAF5,
                                                        0xA9B1D6, 0x565F89, 0x7AA2F7, 0xBB9AF7, 0x16161E, 0x292E42,
                                                        0xC0CAF5, 0xA9B1D6, 0x1A1B26, 0xE0AF68, 0x9ECE6A, 0x9ECE6A,
                                                        0xFF9E64, 0x7DCFFF, 0x565F89, 0x414868, 0x9ECE6A, 0xE0AF68,
                                                        0xF7768E, 0x16161E, 0x292E42, 0x1F2335, 0x292E42, 0x414868}},
};
// Also sizes the two arrays in colors(), which are indexed by case just as this table is.
constexpr int kThemeCount = static_cast<int>(std::size(kThemes));
// Stops the build when a case is added before tokyoNight without a row: the right side becomes 17
// while the table still has 16. It compares counts, not order, and relies on tokyoNight being the
// last case.
static_assert(kThemeCount == ThemeId::tokyoNight + 1);

// Atomic because the once-flags are separate for each theme: two threads may build two different
// palettes at the same time and both count here.
std::atomic<int> gPaletteBuilds{0};

// Turns a row into a full palette: the 30 stored roles first, then the two blended label tones,
// then the light flag. It keeps nothing between calls; colors() does the caching.
ThemeColors buildPalette(const ThemeEntry& entry)
{
    ThemeColors c;
    // Number i goes to the member that kThemeColorRoles[i] points to, so reordering the roles
    // there would change the meaning of the numbers in every row. For Tavlo, i = 6 puts 0xA6ADC8
    // into dashboardLabel. The numbers have no alpha part, and fromRgb makes the colour opaque
    // regardless.
    for (int i = 0; i < kStoredThemeColorRoles; ++i)
        c.*kThemeColorRoles[i].member = QColor::fromRgb(entry.stored[i]);
    // Has to come after the loop, which fills both inputs. For Tavlo the red channel is 166 × 0.7
    // + 30 × 0.3 = 125.2 out of 255.
    c.dashboardLabelDim = blendColors(c.dashboardLabel, c.windowBackground, 0.7);
    // A smaller share of the label brings the tone closer to the background: Tavlo's red becomes
    // 166 × 0.45 + 30 × 0.55 = 91.2, against 125.2 for the dim tone.
    c.dashboardLabelFaint = blendColors(c.dashboardLabel, c.windowBackground, 0.45);
    c.isLight = entry.isLight;
    return c;
}

}  // namespace

// Searches the rows in order. The names are all different, so at most one row can match, and an
// empty string matches none.
std::optional<ThemeId> ThemeId::fromRawValue(const QString& rawValue)
{
    for (const ThemeEntry& entry : kThemes) {
        // Names such as "Rosé Pine" hold non-ASCII letters, so the bytes have to be decoded as
        // UTF-8; read as Latin-1, the accented names would not match.
        if (rawValue == QString::fromUtf8(entry.rawValue))
            return entry.id;
    }
    return std::nullopt;
}

// Returns a reference to one shared list, so repeated calls neither allocate nor copy.
const QList<ThemeId>& ThemeId::allCases()
{
    // The initialiser runs on the first call only; other threads arriving meanwhile wait until the
    // list is complete.
    static const QList<ThemeId> cases = [] {
        QList<ThemeId> list;
        for (const ThemeEntry& entry : kThemes)
            list.append(entry.id);
        return list;
    }();
    return cases;
}

// Filters the table once and shares the result. ThemeListing copies this list before sorting it,
// so the table order here stays as it is.
const QList<ThemeId>& ThemeId::selectableCases()
{
    static const QList<ThemeId> cases = [] {
        QList<ThemeId> list;
        for (const ThemeEntry& entry : kThemes) {
            if (entry.selectable)
                list.append(entry.id);
        }
        return list;
    }();
    return cases;
}

// Indexes the table directly without a range check, so the ThemeId must hold one of the declared
// cases. The string is decoded afresh at each call.
QString ThemeId::rawValue() const
{
    return QString::fromUtf8(kThemes[case_].rawValue);
}

// The first call for a theme builds its palette and later ones skip straight to the copy. A caller
// owns what it gets and can change it without touching the cached palette.
ThemeColors ThemeId::colors() const
{
    // Views read a palette on every draw: build each one once, lazily, and
    // never a palette nobody shows.
    static std::array<std::once_flag, kThemeCount> built;
    // Each slot is written once, inside its own flag's call_once, and only read afterwards. Builds
    // of different themes touch different slots and do not wait for each other.
    static std::array<ThemeColors, kThemeCount> palettes;
    // A thread that finds the build in progress waits here, and the finished palette is visible to
    // it once call_once returns. That is why the read below needs no lock.
    std::call_once(built[case_], [this] {
        palettes[case_] = buildPalette(kThemes[case_]);
        // Counted inside the once block, so repeated calls for a theme add nothing and the total
        // cannot exceed 16.
        ++gPaletteBuilds;
    });
    return palettes[case_];
}

// Goes up by one for each theme first drawn and stays put on cached reads, which shows whether the
// cache works.
int ThemeId::paletteBuildCount()
{
    return gPaletteBuilds.load();
}

}  // namespace tavlo
