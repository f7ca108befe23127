// A dropdown's label is measured and drawn from no more of it than any
// screen shows: a name of one letter and a great many accents once held the
// main window for over a minute while its button measured the label.
#include "KitTestSupport.h"
#include "kit/DropdownButton.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

using namespace tavlo;

TEST(NamesBoundedInLength, ADropdownMeasuresNoMoreOfItsLabelThanAnyScreenShows)
{
    test::pinKitLook();
    const QString accented = QLatin1Char('a') + QString(20'000, QChar(0x0301));
    // The cut falls between the two code units of an emoji.
    const QString emoji = QString(DropdownButton::kMaxLabelUnits - 1, u'x') + QStringLiteral("\U0001F600 and more");
    for (const std::optional<qreal> cap : {std::optional<qreal>(), std::optional<qreal>(120.0)}) {
        SCOPED_TRACE(cap ? "with a cap" : "at its natural width");
        const auto panel = [](auto) { return new QLabel(QStringLiteral("panel")); };
        auto button = std::make_unique<DropdownButton>(symbol("book"), accented, ArrowEdge::bottom, false, cap, panel);
        for (const QString& label : {accented, emoji}) {
            button->setLabel(label);
            const QString kept = button->label();
            EXPECT_LE(kept.size(), DropdownButton::kMaxLabelUnits);
            EXPECT_TRUE(label.startsWith(kept));
            EXPECT_TRUE(kept.isValidUtf16());
            EXPECT_GT(kept.size(), DropdownButton::kMaxLabelUnits - 2) << "no more cut than the units ask";
            EXPECT_LE(button->shownLabel().size(), DropdownButton::kMaxLabelUnits);
            EXPECT_LE(button->toolTip().size(), DropdownButton::kMaxLabelUnits);
            EXPECT_LE(button->accessibleText().size(), DropdownButton::kMaxLabelUnits);
        }
    }
}
