/*
 * Reads the typing area through Qt's accessibility interface, as a screen reader would: the text
 * is its name, the cursor position its value. A second test swaps the wording lookup for a
 * translated one.
 */
#include "TypingAreaFixture.h"
#include "platform/Localized.h"

#include <QAccessible>

using namespace tavlo;

using TypingAreaAccessibility = test::TypingAreaTest;

TEST_F(TypingAreaAccessibility, OneElementWithTheTextAndThePosition)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(area.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), QString());
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Empty"));

    load(QStringLiteral("abc"));
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("abc"));
    struct Case {
        int typed;
        const char* value;
    };
    // The position is the typed count plus one, held at the length: two typed gives 3 of 3, and so
    // does three.
    for (const Case c :
         {Case{0, "Position 1 of 3. 3 characters remaining."}, Case{2, "Position 3 of 3. 1 character remaining."},
          Case{3, "Position 3 of 3. 0 characters remaining."}}) {
        load(QStringLiteral("abc"));
        type(QStringLiteral("abc").left(c.typed));
        EXPECT_EQ(element->text(QAccessible::Value), QString::fromUtf8(c.value)) << c.typed;
    }
}

TEST_F(TypingAreaAccessibility, LanguagesWithoutThePluralEndingDropIt)
{
    setLocalizedLookup([](const QString& key, const QString& english) {
        // An empty suffix fills the last placeholder, so "3%@." ends as "3.".
        if (key == QLatin1String("common.pluralSuffix"))
            return QString();
        if (key == QLatin1String("typing.a11y.position"))
            return QStringLiteral("Position %lld von %lld. Verbleibende Zeichen: %lld%@.");
        return english;
    });
    load(QStringLiteral("abc"));
    EXPECT_EQ(area->accessibleValue(), QStringLiteral("Position 1 von 3. Verbleibende Zeichen: 3."));
    // The lookup is not a fixture member, so it is put back here for later tests.
    setLocalizedLookup(nullptr);
}
