/*
 * Checks the way from a desktop's keyboard settings to a language, a layout id and a physical
 * shape. Raw settings, taken from the X server's property or from a configuration file, are parsed
 * into model, layout and variant; layout and variant form an id looked up in a fixed table, while
 * model and layout choose the shape. The parsing and mapping tests are tables of cases on pure
 * functions. The last test joins the steps through a detector over a fake source, whose keyboard
 * is changed between calls.
 */
#include "platform/InputSource.h"
#include "keyboard/InputSourceMapping.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/SystemKeyboardDetector.h"
#include "platform/Files.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace tavlo {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints. Without it a failed comparison would show the raw bytes of the object.
void PrintTo(const InputSourceLayout& l, std::ostream* out)
{
    *out << "(" << l.languageCode.toStdString() << ", " << l.layoutId.toStdString() << ")";
}
void PrintTo(const XkbKeyboard& k, std::ostream* out)
{
    *out << k.model.toStdString() << " " << k.layout.toStdString() << "(" << k.variant.toStdString() << ")";
}
}  // namespace tavlo

namespace {

class FakeInputSource : public InputSource {
public:
    // Empty until a test sets it, which stands for a desktop that reports no keyboard.
    std::optional<XkbKeyboard> keyboard;
    // Mutable because current() is const yet has to count its calls.
    mutable int reads = 0;
    std::optional<XkbKeyboard> current() const override
    {
        ++reads;
        return keyboard;
    }
};

InputSourceLayout pair(const char* language, const char* layout)
{
    return InputSourceLayout{QString::fromLatin1(language), QString::fromLatin1(layout)};
}

}  // namespace

TEST(InputSource, ParsesTheRulesNamesProperty)
{
    // A null expected value means nothing usable was found, which differs from a keyboard with
    // empty fields.
    struct Case {
        QByteArray value;
        std::optional<XkbKeyboard> expected;
    };
    // The lengths are explicit because the values contain NULs, at which a plain C string would
    // end. Layout and variant are lists matched by position and the first entry of each counts:
    // "us,de" with ",mac" gives "us" and no variant, since "mac" belongs to "de". A value cut
    // short still parses, but one with model and layout both empty gives null.
    const Case cases[] = {
        // As an X server stores it: five strings, each ended by a NUL.
        {QByteArray("evdev\0pc105\0us,de\0,mac\0\0", 24), XkbKeyboard{"pc105", "us", ""}},
        {QByteArray("evdev\0pc105\0de,us\0mac,\0grp:alt_shift_toggle\0", 45), XkbKeyboard{"pc105", "de", "mac"}},
        {QByteArray("evdev\0pc104\0ua\0macOS", 20), XkbKeyboard{"pc104", "ua", "macOS"}},
        {QByteArray("evdev\0pc105", 11), XkbKeyboard{"pc105", "", ""}},
        {QByteArray("evdev\0\0\0\0\0", 10), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(xkb::parseRulesNames(c.value), c.expected);
    }
}

TEST(InputSource, ParsesTheKeyboardFile)
{
    const QByteArray debian = R"(# KEYBOARD CONFIGURATION FILE

# Consult the keyboard(5) manual page.

XKBMODEL="pc105"
XKBLAYOUT="de,us"
XKBVARIANT="nodeadkeys,"
XKBOPTIONS=""

BACKSPACE="guess"
)";
    EXPECT_EQ(xkb::parseKeyboardFile(debian), (XkbKeyboard{"pc105", "de", "nodeadkeys"}));
    // Values may be unquoted or in single quotes, a trailing comment is dropped, and a
    // commented-out variant stays unset. The extra parentheses keep the macro from splitting its
    // arguments at the commas in the braces.
    EXPECT_EQ(xkb::parseKeyboardFile("XKBLAYOUT=ru  # Russian\nXKBMODEL='pc104'\n#XKBVARIANT=mac\n"),
              (XkbKeyboard{"pc104", "ru", ""}));
    // Options alone do not make a keyboard.
    EXPECT_EQ(xkb::parseKeyboardFile("XKBOPTIONS=\"ctrl:nocaps\"\n"), std::nullopt);

    // The system source reads the file when no X server answers (tests run offscreen).
    QTemporaryDir dir;
    const QString file = dir.filePath("keyboard");
    ASSERT_TRUE(Files::writeAtomically(file, debian));
    SystemInputSource source(file);
    EXPECT_EQ(source.fromXServer(), std::nullopt);
    EXPECT_EQ(source.current(), (XkbKeyboard{"pc105", "de", "nodeadkeys"}));
    // A missing file gives null, not a default keyboard.
    EXPECT_EQ(SystemInputSource(dir.filePath("missing")).current(), std::nullopt);
}

TEST(InputSource, MapsInputSourcesExactly)
{
    struct Case {
        const char* source;
        std::optional<InputSourceLayout> expected;
    };
    // Matching is exact and case-sensitive, with no fallback: "de(neo)" does not become plain
    // "de". Several sources may share one layout, and the language need not be the XKB layout's
    // name, as "ch(fr)" gives "fr".
    const Case cases[] = {
        {"com.apple.keylayout.US", pair("en", "qwerty_en")},
        {"com.apple.keylayout.ABC", pair("en", "qwerty_en")},
        {"com.apple.keylayout.Ukrainian-PC", pair("ua", "jcuken_win_ua")},
        {"com.apple.keylayout.UkrainianWin", pair("ua", "jcuken_win_ua")},
        {"com.apple.keylayout.Ukrainian", pair("ua", "jcuken_mac_ua")},
        {"com.apple.keylayout.Hungarian-QWERTY", pair("hu", "qwertz_hu")},
        {"com.apple.keylayout.us", std::nullopt},
        {"com.apple.inputmethod.Kotoeri", std::nullopt},
        {"us", pair("en", "qwerty_en")},
        {"de(mac)", pair("de", "qwertz_de")},
        {"ua(macOS)", pair("ua", "jcuken_mac_ua")},
        {"ua(macos)", std::nullopt},
        {"ru", pair("ru", "jcuken_win_ru")},
        {"ru(mac)", pair("ru", "jcuken_mac_ru")},
        {"tr(f)", pair("tr", "turkish_f_tr")},
        {"ch(fr)", pair("fr", "qwertz_ch_fr")},
        {"De", std::nullopt},
        {"de(neo)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(inputSourceLayout(QString::fromLatin1(c.source)), c.expected);
    }
    // These ids must have the form of the XKB table's keys, so an empty variant leaves out the
    // parentheses too.
    EXPECT_EQ(xkbInputSourceId("de", "mac"), "de(mac)");
    EXPECT_EQ(xkbInputSourceId("de", ""), "de");
}

TEST(InputSource, TablesNameOnlyKnownLayouts)
{
    EXPECT_EQ(macInputSourceTable().size(), 69);
    QSet<QString> known;
    for (const auto& value : macInputSourceTable())
        known.insert(value.layoutId);
    // Fewer than the 69 sources because some share a layout. Adding a source or a layout means
    // updating these counts.
    EXPECT_EQ(known.size(), 47);
    for (auto it = xkbInputSourceTable().cbegin(); it != xkbInputSourceTable().cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // The known ids come from the macOS table, so an XKB entry naming a layout that no macOS
        // source uses fails here.
        EXPECT_TRUE(known.contains(it.value().layoutId));
        // Every layout belongs to its language.
        EXPECT_TRUE(it.value().layoutId.endsWith("_" + it.value().languageCode));
    }
}

TEST(InputSource, ShapeFromTheXkbModel)
{
    struct Case {
        const char* model;
        const char* layout;
        std::optional<PhysicalLayout> expected;
    };
    // For "pc105" the layout decides: "us" gives ANSI, "de" and "gb" give ISO. "pc104" stays ANSI
    // even with "de", and "pc102" stays ISO even with "us". The Japanese models count as ANSI, and
    // an unknown model gives null instead of a guess.
    const Case cases[] = {
        {"pc105", "de", PhysicalLayout::iso},
        {"pc105", "us", PhysicalLayout::ansi},
        {"pc105", "gb", PhysicalLayout::iso},
        {"pc102", "us", PhysicalLayout::iso},
        {"pc104", "de", PhysicalLayout::ansi},
        {"pc101", "us", PhysicalLayout::ansi},
        {"jp106", "jp", PhysicalLayout::ansi},
        {"macbook79_iso", "de", PhysicalLayout::iso},
        {"applealu_ansi", "us", PhysicalLayout::ansi},
        {"applealu_jis", "jp", PhysicalLayout::ansi},
        {"thinkpad", "us", std::nullopt},
        {"", "us", std::nullopt},
        {"PC105", "de", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.layout);
        EXPECT_EQ(
            KeyboardLayoutProvider::physicalLayoutForXkb(QString::fromLatin1(c.model), QString::fromLatin1(c.layout)),
            c.expected);
    }
}

TEST(InputSource, DesktopDetectorAsksItsSource)
{
    FakeInputSource source;
    const DesktopKeyboardDetector detector(source);
    EXPECT_EQ(detector.detectPhysicalLayout(), std::nullopt);
    EXPECT_EQ(detector.detectSystemKeyboardLayout(), std::nullopt);

    source.keyboard = XkbKeyboard{"pc105", "us", ""};
    EXPECT_EQ(detector.detectPhysicalLayout(), PhysicalLayout::ansi);
    EXPECT_EQ(detector.detectSystemKeyboardLayout(), pair("en", "qwerty_en"));

    // Asked again each time: the desktop may switch layouts while the app runs.
    source.keyboard = XkbKeyboard{"pc105", "de", "mac"};
    EXPECT_EQ(detector.detectPhysicalLayout(), PhysicalLayout::iso);
    EXPECT_EQ(detector.detectSystemKeyboardLayout(), pair("de", "qwertz_de"));

    // Neither the model nor the variant is known, so both answers are null although a keyboard is
    // present.
    source.keyboard = XkbKeyboard{"thinkpad", "fr", "bepo"};
    EXPECT_EQ(detector.detectPhysicalLayout(), std::nullopt);
    EXPECT_EQ(detector.detectSystemKeyboardLayout(), std::nullopt);
    // Four rounds of two questions, one read each. A cached answer, even a cached null from the
    // first round, would make this smaller.
    EXPECT_EQ(source.reads, 8);
}
