// The bottom row of a PC keyboard, its Linux words and the AltGr rule.
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutDefinition.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/KeycapLegends.h"
#include "keyboard/NativeKeyMap.h"
#include "keyboard/PhysicalKeySet.h"
#include "keyboard/views/HandOverlayView.h"
#include "keyboard/views/KeyboardView.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

KeyboardLayoutDefinition pcDefinition(PhysicalLayout physical)
{
    const PhysicalKeySet& set = physicalKeySet(physical);
    return KeyboardLayoutDefinition(QStringLiteral("pc"), QStringLiteral("PC"), physical, set.rows, set.labels);
}

// Each row's width by the layout rule: a column's width once, 4 per gap.
double pcRowWidth(const QList<KeyDefinition>& row)
{
    QList<int> columns;
    double width = 0;
    for (const KeyDefinition& key : row) {
        if (columns.contains(key.col))
            continue;
        columns << key.col;
        width += key.width;
    }
    return width + 4 * (columns.size() - 1);
}

}  // namespace

TEST(PcKeyboardRow, BothShapesShareThePcBottomRowInOrder)
{
    struct Expected {
        const char* id;
        quint16 code;
        double width;
        Finger finger;
    };
    const Expected expected[] = {
        {"lctrl", 55, 48, Finger::leftPinky},  {"lsuper", 59, 48, Finger::leftPinky},
        {"lalt", 58, 48, Finger::leftThumb},   {"space", 49, 255, Finger::leftThumb},
        {"ralt", 61, 48, Finger::rightThumb},  {"rsuper", 62, 48, Finger::rightPinky},
        {"menu", 110, 48, Finger::rightPinky}, {"rctrl", 54, 48, Finger::rightPinky},
        {"left", 123, 50, Finger::rightPinky}, {"up", 126, 50, Finger::rightPinky},
        {"down", 125, 50, Finger::rightPinky}, {"right", 124, 50, Finger::rightPinky},
    };
    for (PhysicalLayout shape : {PhysicalLayout::ansi, PhysicalLayout::iso}) {
        const KeyRows& rows = physicalKeySet(shape).rows;
        const QList<KeyDefinition>& row4 = rows[4];
        ASSERT_EQ(row4.size(), qsizetype(std::size(expected)));
        for (qsizetype i = 0; i < row4.size(); ++i) {
            SCOPED_TRACE(expected[i].id);
            EXPECT_EQ(row4[i].id, QLatin1String(expected[i].id));
            EXPECT_EQ(row4[i].keyCode, expected[i].code);
            EXPECT_EQ(row4[i].width, expected[i].width);
            EXPECT_EQ(row4[i].finger, expected[i].finger);
            EXPECT_EQ(row4[i].isPrimary, expected[i].code == 49);
        }
        // As wide as every row above it, so no row sticks out.
        for (const QList<KeyDefinition>& row : rows)
            EXPECT_EQ(pcRowWidth(row), 781) << row.first().id.toStdString();
        // The ISO shape keeps its Return in two parts and the key beside
        // the left Shift.
        if (shape == PhysicalLayout::iso) {
            EXPECT_EQ(rows[3][1].id, "iso_extra");
            EXPECT_EQ(rows[2].last().id, "return");
        }
    }
}

TEST(PcKeyboardRow, CapsSitWhereThePcKeysAre)
{
    // Left to right across the plate, the left Ctrl at the left end and the
    // right arrow flush with the right end of the rows above.
    for (PhysicalLayout shape : {PhysicalLayout::ansi, PhysicalLayout::iso}) {
        const KeyboardLayoutDefinition def = pcDefinition(shape);
        const KeyboardGeometry geometry = KeyboardView::geometry(def);
        QHash<QString, QRectF> frames;
        for (const auto& placed : geometry.keys)
            frames.insert(placed.key.id, placed.rect);
        const QStringList order{"lctrl", "lsuper", "lalt", "space", "ralt", "rsuper",
                                "menu",  "rctrl",  "left", "up",    "right"};
        for (qsizetype i = 1; i < order.size(); ++i)
            EXPECT_LT(frames.value(order[i - 1]).right(), frames.value(order[i]).left()) << order[i].toStdString();
        EXPECT_EQ(frames.value("lctrl").left(), frames.value("lshift").left());
        EXPECT_EQ(frames.value("right").right(), frames.value("rshift").right());
        EXPECT_EQ(frames.value("lctrl").top(), frames.value("space").top());
        // Both thumbs rest on the space bar, not on an Alt key.
        const QRectF space = frames.value("space");
        for (Finger thumb : {Finger::leftThumb, Finger::rightThumb}) {
            const FingerPlacement& p = HandOverlayView::placement(thumb);
            const double x = p.transform().map(QPointF(p.width / 2, 0)).x();
            EXPECT_GT(x, space.left()) << thumb.rawValue().toStdString();
            EXPECT_LT(x, space.right()) << thumb.rawValue().toStdString();
        }
    }
}

TEST(PcKeycapLegends, EveryWordInEnglishAndSpanish)
{
    struct Case {
        quint16 code;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {51, "backspace", "retroceso"}, {48, "tab", "tab"},          {57, "caps lock", "bloq may\u00FAs"},
        {56, "shift", "may\u00FAs"},    {60, "shift", "may\u00FAs"}, {36, "enter", "intro"},
        {55, "ctrl", "control"},        {54, "ctrl", "control"},     {59, "super", "super"},
        {62, "super", "super"},         {58, "alt", "alt"},          {61, "alt gr", "alt gr"},
        {110, "menu", "men\u00FA"},
    };
    const KeyLabels english = KeycapLegends::labels(QStringLiteral("qwertz_de"), true);
    const KeyLabels spanish = KeycapLegends::labels(QStringLiteral("qwerty_es"), true);
    EXPECT_EQ(english.size(), qsizetype(std::size(cases)));
    EXPECT_EQ(spanish.size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString en = QString::fromUtf8(c.english);
        const QString es = QString::fromUtf8(c.spanish);
        EXPECT_EQ(english.value(c.code), (KeyLabel{en, en.toUpper(), {}, {}}));
        EXPECT_EQ(spanish.value(c.code), (KeyLabel{es, es.toUpper(), {}, {}}));
    }
    // No word of the other platform is left on any cap.
    for (const KeyLabels* labels : {&english, &spanish, &specialKeyLabels()}) {
        for (const KeyLabel& label : *labels) {
            for (const char* mac : {"command", "option", "control", "comando", "opci\u00F3n", "return", "delete"}) {
                if (labels == &spanish && QLatin1String(mac) == QLatin1String("control"))
                    continue;  // the Spanish word for Ctrl
                EXPECT_NE(label.normal, QString::fromUtf8(mac));
            }
        }
    }
    // The space bar and the arrows keep their special labels.
    EXPECT_FALSE(english.contains(49));
    EXPECT_FALSE(english.contains(123));
}

TEST(PcKeycapLegends, SpanishOnlyForAnExactUnderscoreEsSuffix)
{
    struct Case {
        const char* layoutId;
        bool spanish;
    };
    const Case cases[] = {
        {"qwerty_iso_es", true}, {"qwerty_latam_es", true}, {"_es", true},          {"qwerty_en", false},
        {"es", false},           {"qwerty_ES", false},      {"qwerty_es_x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layoutId);
        const KeyLabels labels = KeycapLegends::labels(QString::fromLatin1(c.layoutId), false);
        EXPECT_EQ(labels.value(36).normal, c.spanish ? "intro" : "enter");
        EXPECT_EQ(labels.value(57).shifted,
                  c.spanish ? QStringLiteral("BLOQ MAY\u00DAS") : QStringLiteral("CAPS LOCK"));
    }
}

TEST(PcKeycapLegends, TheRightAltIsAltGrWhereTheLayoutTypesWithIt)
{
    KeyboardLayoutProvider provider(QStringLiteral("qwertz_de"));
    struct Case {
        const char* layout;
        PhysicalLayout shape;
        const char* rightAlt;
    };
    const Case cases[] = {
        {"qwertz_de", PhysicalLayout::iso, "alt gr"},
        {"qwerty_en", PhysicalLayout::ansi, "alt"},
        {"qwerty_iso_es", PhysicalLayout::iso, "alt gr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::optional<LogicalKeyboardLayout> logical = KeyboardLayoutProvider::loadLayout(c.layout);
        ASSERT_TRUE(logical.has_value());
        const KeyboardLayoutDefinition def = KeyboardLayoutProvider::makeDefinition(c.shape, *logical);
        EXPECT_EQ(def.label(61).normal, QString::fromUtf8(c.rightAlt));
        EXPECT_EQ(def.label(58).normal, "alt");
    }

    // A level-3 character lights its key and the cap that reads "alt gr",
    // held by the right thumb, never the left Alt: whichever hand strikes
    // the key ("«" on Q, "@" on L in this layout).
    const std::optional<LogicalKeyboardLayout> german = KeyboardLayoutProvider::loadLayout(QStringLiteral("qwertz_de"));
    ASSERT_TRUE(german.has_value());
    const CharacterResolver resolver(*german);
    ManualClock clock;
    ManualScheduler scheduler(clock);
    KeyboardViewModel keyboard(scheduler);
    keyboard.setLayout(KeyboardLayoutProvider::makeDefinition(PhysicalLayout::iso, *german));
    for (const auto& [character, key] : {std::pair{"\u00AB", 12}, std::pair{"@", 37}}) {
        SCOPED_TRACE(character);
        keyboard.highlightNextCharacter(QString::fromUtf8(character), &resolver);
        EXPECT_EQ(keyboard.nextKeyCodes(), (KeyCodeSet{quint16(key), 61}));
        EXPECT_TRUE(keyboard.highlightedFingers().contains(Finger::rightThumb));
        EXPECT_EQ(keyboard.layout().label(61).normal, "alt gr");
    }
}

// The key beside the left Shift of a Tall (ISO) keyboard reads what the
// layout types there: "< >" on US (XKB's pc105 keymap), as on German. The
// guide still sends "<" and ">" to Shift with comma and full stop, the keys
// every shape has, rather than to a key a Wide keyboard lacks.
TEST(IsoUsLegends, TheKeyLeftOfZReadsWhatTheLayoutTypesThere)
{
    const struct Case {
        const char* layout;
        QStringList legend;  // normal, shifted
    } cases[] = {{"qwerty_en", {"<", ">"}}, {"qwertz_de", {"<", ">"}}};
    constexpr quint16 kLeftOfZ = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::optional<LogicalKeyboardLayout> logical =
            KeyboardLayoutProvider::loadLayout(QString::fromLatin1(c.layout));
        ASSERT_TRUE(logical.has_value());
        const KeyboardLayoutDefinition iso = KeyboardLayoutProvider::makeDefinition(PhysicalLayout::iso, *logical);
        const KeyLabel& label = iso.label(kLeftOfZ);
        EXPECT_EQ((QStringList{label.normal, label.shifted}), c.legend);
    }
    const KeyboardLayoutDefinition builtIn =
        KeyboardLayoutProvider::makeDefinition(PhysicalLayout::iso, LogicalKeyboardLayout::builtIn());
    EXPECT_EQ(builtIn.label(kLeftOfZ).normal, "<");
    EXPECT_EQ(builtIn.label(kLeftOfZ).shifted, ">");
    // No key of either shape reads "§" on US.
    for (PhysicalLayout shape : {PhysicalLayout::ansi, PhysicalLayout::iso}) {
        const KeyboardLayoutDefinition def =
            KeyboardLayoutProvider::makeDefinition(shape, LogicalKeyboardLayout::builtIn());
        for (auto it = def.labels().cbegin(); it != def.labels().cend(); ++it)
            EXPECT_FALSE(it.value().normal == "\u00A7" || it.value().shifted == "\u00B1") << "key " << it.key();
    }

    const CharacterResolver resolver(LogicalKeyboardLayout::builtIn());
    for (const auto& [character, key] : {std::pair{"<", 43}, std::pair{">", 47}}) {
        SCOPED_TRACE(character);
        const auto it = resolver.reverseMap().constFind(QString::fromLatin1(character));
        ASSERT_NE(it, resolver.reverseMap().constEnd());
        EXPECT_EQ(it->keyCode, key);
        EXPECT_TRUE(it->needsShift);
    }
}
