/*
 * Checks the small keyboard that presents newly unlocked keys, first through its rule functions
 * and then as a painted widget. The rules turn characters into lit key codes and fingers, a width
 * into a scale, and a layout into a tray of placed rectangles; the view puts these together, and
 * the last two tests read its pixels and the state of its hand animation. Sizes are mostly written
 * as design units times a scale, so a failing number can be traced back to the layout. Many of
 * them depend on the board from unlockFixtureLayout() and change with it.
 */
#include "keyboard/views/UnlockKeyboardRules.h"
#include "keyboard/views/UnlockKeyboardView.h"
#include "learn/UnlockViewsFixture.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;
using namespace tavlo::UnlockKeyboard;

namespace {

// Finds a key by id and returns a reference into the arrangement, which must therefore outlive the
// result.
const TrayKey& placed(const TrayArrangement& arrangement, const char* id)
{
    for (const TrayKey& p : arrangement.keys) {
        if (p.key.id == QLatin1String(id))
            return p;
    }
    // A missing id fails the test but still returns an empty key, so the remaining checks can run.
    // It is static because the caller gets a reference.
    static const TrayKey none{};
    ADD_FAILURE() << "no key " << id;
    return none;
}

// Looks up by key code and, unlike placed(), quietly gives an empty key when the layout has none
// with that code.
const KeyDefinition& keyOf(const KeyboardLayoutDefinition& layout, quint16 code)
{
    for (const KeyDefinition& k : layout.allKeys()) {
        if (k.keyCode == code)
            return k;
    }
    static const KeyDefinition none{};
    return none;
}

// Paints the widget on a clear image. DrawChildren alone leaves out the window background, so a
// pixel with zero alpha is one the widget did not paint. The fill is needed because a new QImage
// starts with undefined contents.
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

}  // namespace

TEST(UnlockKeyboardScale, StepsOfAFortiethCappedAtPointEightAndNothingWhenNarrow)
{
    struct Case {
        double width;
        double rowPixelWidth;
        double scale;
    };
    // The expected values fit (width - 8) / (rowPixelWidth + 32), rounded to steps of 0.025. For
    // 578 and 768 that is 570 / 800 = 0.7125, or 28.5 steps, which goes up to 29 and gives 0.725.
    // For 600 and 800 it is 592 / 832, about 28.5 but just under, which goes down to 28 and gives
    // 0.7.
    const Case cases[] = {
        {1000, 800, 0.8}, {600, 800, 0.7}, {578, 768, 0.725},  // exactly halfway rounds up
        {8, 800, 0},      {4, 800, 0},                         // negative ratio: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(scale(c.width, c.rowPixelWidth), c.scale);
    }
}

TEST(UnlockKeyboardKeySets, FocusWinsAndFingersFollowTheFocusCodes)
{
    const KeyboardLayoutDefinition layout = unlockFixtureLayout();
    const auto fingers = [](std::initializer_list<Finger::Case> cases) {
        QSet<Finger> set;
        for (Finger::Case c : cases)
            set.insert(c);
        return set;
    };

    // The first list is the focus, the second the prior keys. F is in both and stays only in the
    // focus set, leaving Q (12) as prior. Q's finger is not lit, since fingers come from the focus
    // codes alone.
    const KeySets both = KeySets::of(layout, {"f", "j"}, {"f", "q"});
    EXPECT_EQ(both.focusedKeyCodes, (QSet<quint16>{3, 38}));
    EXPECT_EQ(both.priorKeyCodes, QSet<quint16>{12});
    EXPECT_EQ(both.highlightedFingers, fingers({Finger::leftIndex, Finger::rightIndex}));
    EXPECT_EQ(keyState(both, 3), KeyState::focus);
    EXPECT_EQ(keyState(both, 12), KeyState::prior);
    EXPECT_EQ(keyState(both, 36), KeyState::plain);

    // A character typed only with Shift lights both Shift keys and their
    // fingers.
    const KeySets shifted = KeySets::of(layout, {"F"}, {});
    EXPECT_EQ(shifted.focusedKeyCodes, (QSet<quint16>{3, 56, 60}));
    EXPECT_EQ(shifted.highlightedFingers, fingers({Finger::leftIndex, Finger::leftPinky, Finger::rightPinky}));

    // Code 99 has a label but no key: lit, but no finger.
    const KeySets keyless = KeySets::of(layout, {"x"}, {});
    EXPECT_EQ(keyless.focusedKeyCodes, QSet<quint16>{99});
    EXPECT_TRUE(keyless.highlightedFingers.isEmpty());

    // A character no label gives lights nothing, yet it is still spoken.
    const KeySets unknown = KeySets::of(layout, {"ж"}, {"ж"});
    EXPECT_TRUE(unknown.focusedKeyCodes.isEmpty());
    EXPECT_TRUE(unknown.priorKeyCodes.isEmpty());
    EXPECT_TRUE(unknown.highlightedFingers.isEmpty());
    // The spoken text is made from the characters themselves, not from key codes, so it needs no
    // matching key.
    EXPECT_EQ(spokenLabel({"ж"}), QStringLiteral("Keyboard with the newly unlocked keys highlighted: ж"));
}

TEST(UnlockKeyboardGeometry, RowsStacksSlotsAndTrayOnTheFixtureBoard)
{
    const KeyboardLayoutDefinition layout = unlockFixtureLayout();
    const double s = 0.5;
    // The last argument is the width the tray is centred in, which is why its centre is expected
    // at 200.
    const TrayArrangement a = arrangeKeyTray(layout, s, 400);

    // Five rows of 48s, four gaps of 4s, 16s of padding above and below.
    EXPECT_DOUBLE_EQ(a.tray.height(), 288 * s);
    EXPECT_DOUBLE_EQ(a.tray.top(), 0);
    // The widest row is the bottom one: 50 + 50 + 50 + 200 and three gaps.
    EXPECT_DOUBLE_EQ(a.tray.width(), (350 + 12 + 32) * s);
    EXPECT_DOUBLE_EQ(a.tray.center().x(), 200);

    // The hidden key is neither drawn nor given room.
    EXPECT_EQ(std::count_if(a.keys.begin(), a.keys.end(), [](const TrayKey& p) { return p.key.isHidden; }), 0);
    // Two and three lie one ordinary gap apart, which would be wider if a hidden key kept its
    // place between them.
    EXPECT_DOUBLE_EQ(placed(a, "three").rect.left(), placed(a, "two").rect.right() + 4 * s);

    // Every key a plain rectangle of its width, the wide Return included.
    EXPECT_EQ(placed(a, "return").rect.size(), QSizeF(75.5 * s, 48 * s));

    // The lone half-height key at the bottom of a full slot; the stacked
    // ones fill theirs 2s apart.
    const QRectF space = placed(a, "space").rect;
    const QRectF left = placed(a, "left").rect;
    // Two half-height keys and the gap between them fill one slot: 23 + 2 + 23 = 48. A lone one
    // therefore leaves the upper 25 units empty.
    EXPECT_EQ(left.size(), QSizeF(50 * s, 23 * s));
    EXPECT_DOUBLE_EQ(left.bottom(), space.bottom());
    EXPECT_DOUBLE_EQ(placed(a, "up").rect.top(), space.top());
    EXPECT_DOUBLE_EQ(placed(a, "down").rect.top(), placed(a, "up").rect.bottom() + 2 * s);
    EXPECT_DOUBLE_EQ(placed(a, "down").rect.bottom(), space.bottom());
    EXPECT_DOUBLE_EQ(placed(a, "up").rect.left(), left.right() + 4 * s);
    EXPECT_DOUBLE_EQ(space.bottom(), a.tray.bottom() - 16 * s);

    // Rows are centred: the F/J row (104 wide) in the 362-wide content.
    EXPECT_DOUBLE_EQ(placed(a, "f").rect.left(), a.tray.left() + 16 * s + (362 - 104) * s / 2);

    // The home bumps of F and J, whatever their state, and only theirs.
    for (const char* id : {"f", "j"}) {
        const TrayKey& p = placed(a, id);
        const std::optional<QRectF> bump = homeBump(p.key.keyCode, p.rect, s);
        // Stops here when there is no bump, because the lines below read the optional's value.
        ASSERT_TRUE(bump) << id;
        EXPECT_EQ(bump->size(), QSizeF(8 * s, 1.5 * s));
        EXPECT_DOUBLE_EQ(bump->bottom(), p.rect.bottom() - 8 * s);
        EXPECT_DOUBLE_EQ(bump->center().x(), p.rect.center().x());
    }
    EXPECT_FALSE(homeBump(12, placed(a, "q").rect, s));
}

TEST(UnlockKeyboardLabels, EachKindOfKeyIsSetByItsRule)
{
    const KeyboardLayoutDefinition layout = unlockFixtureLayout();
    using Kind = KeyCaption::Kind;
    struct Case {
        const char* name;
        KeyLabel label;
        // Only picks the key that the label is set on. The label comes from the case itself, so
        // code 19 can be tried both with and without a shifted "?".
        quint16 code;
        double s;
        KeyState state;
        // A shifted label that is just the capital, or is missing, gives a single character; a
        // different one, as in "1" and "!", gives two lines. On an arrow key, "up" counts as an
        // arrow but the one-character "◀" as a plain character.
        Kind kind;
        const char* text;
        const char* upper;
        // The expected sizes grow with the scale down to a floor. A single character fits 12 * s
        // but at least 7: 9.6 at 0.8, and 7 instead of 6 at 0.5. A word fits 8 * s but at least 5:
        // 6.4 at 0.8, and 5 instead of 4 at 0.5.
        double size;
        // Focus makes a single letter bold, while a focused word or worded arrow stays medium.
        QFont::Weight weight;
        // Compared for word keys only; in the other rows it is a filler.
        bool trailing;
    };
    const Case cases[] = {
        {"letter with its capital",
         {"a", "A", "", ""},
         21,
         0.8,
         KeyState::plain,
         Kind::single,
         "A",
         "",
         9.6,
         QFont::Medium,
         false},
        {"focus letter is bold, small scale floors",
         {"a", "A", "", ""},
         21,
         0.5,
         KeyState::focus,
         Kind::single,
         "A",
         "",
         7,
         QFont::Bold,
         false},
        {"letter without a shifted label",
         {"q", "", "", ""},
         12,
         0.8,
         KeyState::prior,
         Kind::single,
         "Q",
         "",
         9.6,
         QFont::Medium,
         false},
        {"digit under its symbol",
         {"1", "!", "", ""},
         18,
         0.8,
         KeyState::plain,
         Kind::twoLines,
         "1",
         "!",
         8.8,
         QFont::Medium,
         false},
        {"ß upper-cases to SS",
         {"ß", "?", "", ""},
         19,
         0.8,
         KeyState::plain,
         Kind::twoLines,
         "ß",
         "?",
         8.8,
         QFont::Medium,
         false},
        {"ß alone upper-cased",
         {"ß", "", "", ""},
         19,
         0.8,
         KeyState::plain,
         Kind::single,
         "SS",
         "",
         9.6,
         QFont::Medium,
         false},
        {"one-character arrow is a character",
         {"◀", "", "", ""},
         123,
         0.8,
         KeyState::plain,
         Kind::single,
         "◀",
         "",
         9.6,
         QFont::Medium,
         false},
        {"worded arrow",
         {"up", "", "", ""},
         126,
         0.8,
         KeyState::focus,
         Kind::arrow,
         "up",
         "",
         6.4,
         QFont::Medium,
         false},
        {"left-hand word key",
         {"shift", "", "", ""},
         56,
         0.8,
         KeyState::focus,
         Kind::word,
         "shift",
         "",
         6.4,
         QFont::Medium,
         false},
        {"right-hand word key",
         {"return", "", "", ""},
         36,
         0.5,
         KeyState::plain,
         Kind::word,
         "return",
         "",
         5,
         QFont::Medium,
         true},
        {"no label", {}, 49, 0.8, KeyState::plain, Kind::none, "", "", 0, QFont::Medium, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyCaption caption = keyCaption(keyOf(layout, c.code), c.label, c.s, c.state);
        EXPECT_EQ(caption.kind, c.kind);
        EXPECT_EQ(caption.text, QString::fromUtf8(c.text));
        EXPECT_EQ(caption.upper, QString::fromUtf8(c.upper));
        EXPECT_NEAR(caption.size, c.size, 1e-9);
        // With no caption to draw, the weight has no meaning and is left unchecked.
        if (c.kind != Kind::none) {
            EXPECT_EQ(caption.weight, c.weight);
        }
        // The symbol above is set smaller than the digit: 9 * 0.8 = 7.2 against 8.8.
        if (c.kind == Kind::twoLines) {
            EXPECT_NEAR(caption.upperSize, std::max(9 * c.s, 6.0), 1e-9);
        }
        if (c.kind == Kind::word) {
            EXPECT_EQ(caption.trailing, c.trailing);
            EXPECT_NEAR(caption.inset, 5 * c.s, 1e-9);
        }
    }
}

TEST(UnlockKeyboardLabels, SpokenLabelSortsByScalarValues)
{
    // U+FB00 sorts before U+1F600 by scalar value but after its surrogates
    // by UTF-16 unit.
    EXPECT_EQ(spokenLabel({"😀", "ﬀ", "b", "a"}),
              QStringLiteral("Keyboard with the newly unlocked keys highlighted: a, b, ﬀ, 😀"));
    // With no characters the sentence stays, with its trailing space.
    EXPECT_EQ(spokenLabel({}), QStringLiteral("Keyboard with the newly unlocked keys highlighted: "));
}

TEST(UnlockKeyboardView, PaintsTheStatesAndNothingOutsideTheTray)
{
    UnlockViewsFixture f;
    // The picture is taken right after show() with no time passing, so the hands have to be in
    // place without rising first.
    f.prefs.setReduceMotion(true);
    UnlockKeyboardView view(unlockFixtureLayout(), {"f"}, {"j", "f"}, true, f.keyboardServices());
    EXPECT_EQ(view.keySets().focusedKeyCodes, QSet<quint16>{3});
    EXPECT_EQ(view.keySets().priorKeyCodes, QSet<quint16>{38});
    EXPECT_EQ(view.accessibleText(), QStringLiteral("Keyboard with the newly unlocked keys highlighted: f"));

    view.resize(600, 400);
    // The view keeps its own height for this width, whatever height resize() asked for.
    EXPECT_EQ(view.height(), 244);
    view.show();
    const QImage image = render(view);
    const ThemeColors colors = ThemeManager::shared().effectiveThemeId().colors();
    const TrayArrangement a = view.arrangement();
    const auto at = [&](const char* id) {
        const QRectF r = placed(a, id).rect;
        // Left of the label, above the bump.
        return image.pixelColor(QPointF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.3).toPoint());
    };
    EXPECT_EQ(at("f").rgb(), colors.nextKeyHighlight.rgb());
    EXPECT_EQ(at("q").rgb(), colors.keyBackground.rgb());
    // J is a prior key. Its exact colour is left open; it only has to differ from both a plain and
    // a focused key.
    EXPECT_NE(at("j").rgb(), colors.keyBackground.rgb());
    EXPECT_NE(at("j").rgb(), colors.nextKeyHighlight.rgb());
    // The hands are wider than this tray, yet nothing lies outside it.
    const QRect outside = a.tray.toAlignedRect().adjusted(-1, -1, 1, 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!outside.contains(x, y)) {
                // ASSERT ends the test at the first stray pixel instead of reporting thousands.
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
            }
        }
    }

    // The hands are drawn at all: the same picture without them differs.
    UnlockKeyboardView handless(unlockFixtureLayout(), {"f"}, {"j", "f"}, false, f.keyboardServices());
    // Must match the first view's size, because images of different sizes compare unequal and the
    // check below would then pass even with no hands drawn.
    handless.resize(600, 244);
    handless.show();
    EXPECT_NE(render(handless), image);

    // Too narrow: nothing at all.
    view.resize(4, 244);
    // A width of 4 gives a scale of 0, as in the scale test.
    const QImage narrow = render(view);
    for (int y = 0; y < narrow.height(); ++y) {
        for (int x = 0; x < narrow.width(); ++x)
            ASSERT_EQ(qAlpha(narrow.pixel(x, y)), 0);
    }
}

TEST(UnlockKeyboardView, HandsRiseOnlyWhenShownWithTheFocusFingersLit)
{
    UnlockViewsFixture f;
    // Built with the hands hidden and motion not reduced, since the start of their rise is what is
    // tested.
    UnlockKeyboardView view(unlockFixtureLayout(), {"j"}, {}, false, f.keyboardServices());
    view.resize(600, 244);
    view.show();
    // The slide is how far the hands are displaced: 288 while hidden, 0 once fully up.
    EXPECT_DOUBLE_EQ(view.handsAnimation().slide.value(), 288);
    // The lit fingers are already worked out while the hands are hidden, so they are ready when
    // the hands appear.
    EXPECT_EQ(view.handsInputs().highlightedFingers, QSet<Finger>{Finger::rightIndex});
    EXPECT_FALSE(view.handsInputs().isShown);

    view.setHandsShown(true);
    // On the overlay's spring, and the highlights after their delay.
    EXPECT_EQ(view.handsAnimation().slide.target(), 0);
    EXPECT_TRUE(view.handsAnimation().slide.isAnimating());
    EXPECT_EQ(view.handsAnimation().visibility.target(), 1);
    // Still 0 although the target is 1: the highlights have not begun to fade in.
    EXPECT_DOUBLE_EQ(view.handsAnimation().visibility.value(), 0);
}
