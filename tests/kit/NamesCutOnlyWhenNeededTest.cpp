// Names and headings of the kit's menus: a heading of the language menu
// stands whole inside its column in every interface language; a name is
// cut only past the room it has, and then at its end.
#include "KitTestSupport.h"

#include "appmodel/AppViewModel.h"
#include "kit/DropdownButton.h"
#include "kit/KitAccessibility.h"
#include "kit/LanguageDropdown.h"
#include "kit/PopoverMenuItem.h"
#include "model/Language.h"
#include "platform/UserDefaults.h"
#include "settings/LocalizationManager.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// The rightmost column of the widget's ink, in its own coordinates.
int inkRightOf(QWidget& widget)
{
    const QImage image = test::renderAt(widget, 1);
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 40)
                right = x;
        }
    }
    return right;
}

TEST(NamesCutOnlyWhenNeeded, EveryLanguageMenuHeadingStandsWholeInsideItsColumn)
{
    test::pinKitLook();
    QStringList languages = LocalizationManager::supportedCodes().values();
    languages.sort();
    for (const QString& code : std::as_const(languages)) {
        SCOPED_TRACE(code.toStdString());
        LocalizationManager::shared().setAppLanguage(code);
        QStringList titles;
        for (const Language::RegionGroup& group : Language::regionGroups())
            titles << group.name;

        UserDefaults defaults;
        AppViewModel settings(defaults);
        LanguageDropdown dropdown(settings);
        std::unique_ptr<QWidget> panel(dropdown.buildPanel({}));
        panel->adjustSize();
        panel->show();
        QCoreApplication::processEvents();

        QStringList seen;
        for (QWidget* widget : panel->findChildren<QWidget*>()) {
            const auto* control = dynamic_cast<const AccessibleControl*>(widget);
            if (!control || control->accessibleRole() != QAccessible::Heading
                || !titles.contains(control->accessibleText()))
                continue;
            seen << control->accessibleText();
            QWidget* column = widget->parentWidget();
            ASSERT_TRUE(column);
            const int ink = widget->mapTo(column, QPoint(inkRightOf(*widget), 0)).x();
            // The rows keep 8 px before the column's divider; the heading as
            // much, less its last letter's bearing.
            EXPECT_LE(ink, column->width() - 6) << control->accessibleText().toStdString() << ": ink to " << ink
                                                << " in a column " << column->width() << " px wide";
        }
        seen.sort();
        titles.sort();
        EXPECT_EQ(seen, titles) << "every heading shown, whole";
    }
    LocalizationManager::shared().setAppLanguage(std::nullopt);
}

TEST(NamesCutOnlyWhenNeeded, AKitNameIsCutAtItsEndAndOnlyPastItsRoom)
{
    test::pinKitLook();
    const QString fits = QStringLiteral("Die Uhrmacherin");
    const QString tooLong = QStringLiteral("The Adventures of Sherlock Holmes and the Speckled Band");

    // A dropdown face capped at 160 px, as the toolbar's for a custom text.
    for (const QString& name : {fits, tooLong}) {
        DropdownButton button(symbol("doc.text"), name, ArrowEdge::bottom, false, 160.0,
                              [](auto) { return new QLabel(QStringLiteral("panel")); });
        button.resize(button.sizeHint());
        const QString shown = button.shownLabel();
        if (name == fits) {
            EXPECT_EQ(shown, name);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }

    // A menu row: up to 300 px of title.
    for (const QString& name : {fits, tooLong + QStringLiteral(", Volume Two of the Collected Stories")}) {
        PopoverMenuItem row(name, {});
        row.resize(500, row.sizeHint().height());
        const QString shown = row.shownTitle();
        if (name == fits) {
            EXPECT_EQ(shown, name);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }
}

}  // namespace
}  // namespace tavlo
