/*
 * Checks the widgets that draw the release notes, from a single section up to the whole view
 * inside its window. Releases go in, either the built-in ones or small ones made with `viewEntry`,
 * and the tests look up the resulting widgets by object name, so renaming a widget breaks them.
 * Geometry is read after `layOut` has shown the view and run its pending events. The media
 * settings of `WhatsNewView` are static, so they are set before the view is built and put back
 * afterwards.
 */
#include "whatsnew/views/WhatsNewView.h"
#include "kit/SystemColors.h"
#include "kit/TightAttributedLabel.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/views/AppLanguageObserver.h"
#include "whatsnew/DefaultWhatsNewService.h"
#include "whatsnew/views/ReleaseView.h"
#include "whatsnew/views/WhatsNewWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Builds an entry with English text only. Passing "" is not the same as leaving the description
// out: the first sets an empty description, the second leaves it unset, and the spacing test
// expects different results. Likewise, an omitted limit lets the entry show in all languages,
// while an empty list hides it.
ReleaseItem viewEntry(const char* title, std::optional<QString> description = std::nullopt,
                      std::optional<QStringList> limit = std::nullopt)
{
    ReleaseItem item;
    item.titleValue.translations.insert("en", QString::fromUtf8(title));
    if (description)
        item.descriptionValue = LocalizedString{{{QStringLiteral("en"), *description}}};
    item.onlyForLanguages = std::move(limit);
    return item;
}

// The vertical gap between two widgets, in the coordinates of `root`.
int gapBetween(const QWidget* upper, const QWidget* lower, const QWidget* root)
{
    // `height()` is one past the last pixel row, so touching widgets give 0 and overlapping ones a
    // negative number. Both widgets must lie inside `root`, as `mapTo` needs an ancestor.
    const int upperBottom = upper->mapTo(root, QPoint(0, upper->height())).y();
    return lower->mapTo(root, QPoint(0, 0)).y() - upperBottom;
}

int topIn(const QWidget* widget, const QWidget* root)
{
    return widget->mapTo(root, QPoint(0, 0)).y();
}

// Positions settle only once the widget is shown and its pending layout events have run, so call
// this before reading geometry.
void layOut(QWidget& widget, int width = 500)
{
    widget.resize(width, 3000);
    widget.show();
    QCoreApplication::processEvents();
}

// The section title selects heading, symbol and accent together. Matching ignores case and accepts
// several words for one kind, as with `Bug Fixes` and `FIXES`, but it doesn't trim: ` New` with a
// leading space counts as unknown. Unknown titles are shown as they are, with `circle.fill` and
// the palette's placeholder colour in both schemes.
TEST(ReleaseSectionView, KindsGiveHeadingSymbolAndAccent)
{
    const QPalette palette = QApplication::palette();
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    using SystemColors::Name;
    struct Case {
        const char* title;
        const char* heading;
        const char* symbol;
        QColor light;
        QColor dark;
    };
    const QColor newLight = QColor::fromRgbF(0.72f, 0.52f, 0.04f);
    const Case cases[] = {
        {"New", "New", "sparkles", newLight, SystemColors::color(Name::yellow, true)},
        {"Improvements", "Improvements", "leaf.fill", QColor::fromRgbF(0, 0.55f, 0.45f),
         SystemColors::color(Name::mint, true)},
        {"Bug Fixes", "Fixes", "ant", SystemColors::color(Name::green, false), SystemColors::color(Name::green, true)},
        {"FIXES", "Fixes", "ant", SystemColors::color(Name::green, false), SystemColors::color(Name::green, true)},
        {"Deprecated", "Removed", "minus.circle", SystemColors::color(Name::red, false),
         SystemColors::color(Name::red, true)},
        {"Changes", "Changes", "arrow.triangle.2.circlepath", SystemColors::color(Name::orange, false),
         SystemColors::color(Name::orange, true)},
        {"Security", "Security", "lock.shield", newLight, SystemColors::color(Name::yellow, true)},
        {"Performance", "Performance", "gauge.with.dots.needle.bottom.50percent", QColor::fromRgbF(0, 0.5f, 0.6f),
         SystemColors::color(Name::cyan, true)},
        {"Known issues", "Known issues", "circle.fill", secondary, secondary},
        {" New", " New", "circle.fill", secondary, secondary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        EXPECT_EQ(ReleaseSectionView::displayTitle(title), QString::fromUtf8(c.heading));
        EXPECT_EQ(ReleaseSection::symbolName(title), QString::fromUtf8(c.symbol));
        // Compared through `rgba()`, which has 8 bits per channel, because `QColor` stores 16 and
        // its `==` would also react to differences too small to matter.
        EXPECT_EQ(ReleaseSectionView::accentColor(title, false, palette).rgba(), c.light.rgba());
        EXPECT_EQ(ReleaseSectionView::accentColor(title, true, palette).rgba(), c.dark.rgba());
    }
    // Known kinds are translated, here from a lower-case spelling; an unknown title comes from the
    // data and stays untranslated.
    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(ReleaseSectionView::displayTitle("bug fixes"), "Fehlerbehebungen");
    EXPECT_EQ(ReleaseSectionView::displayTitle("Known issues"), "Known issues");
}

// Two line breaks in a row separate paragraphs, while a single one stays inside its paragraph.
// Empty pieces are kept: four breaks are two separators with "" between them, and an empty text
// gives one empty paragraph, not none.
TEST(ReleaseSectionView, ParagraphsSplitAtBlankLines)
{
    EXPECT_EQ(ReleaseSectionView::paragraphs("a\n\nb"), QStringList({"a", "b"}));
    EXPECT_EQ(ReleaseSectionView::paragraphs("a\nb"), QStringList({"a\nb"}));
    EXPECT_EQ(ReleaseSectionView::paragraphs(""), QStringList({""}));
    EXPECT_EQ(ReleaseSectionView::paragraphs("a\n\n\n\nb"), QStringList({"a", "", "b"}));
}

TEST(WhatsNewView, HeaderNamesTheRunningVersion)
{
    for (const char* version : {"1.1.5", "—"}) {
        WhatsNewView view(DefaultWhatsNewService::embeddedReleases(), {}, nullptr, QString::fromUtf8(version));
        auto* line = view.findChild<QLabel*>("whatsnew.currentversion");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(),
                  QString("You're now on version %1. Here's what's new.").arg(QString::fromUtf8(version)));
        EXPECT_EQ(view.findChild<QLabel*>("whatsnew.title")->text(), "Tavlo just updated");
        EXPECT_EQ(view.findChild<QLabel*>("whatsnew.icon")->size(), QSize(64, 64));
    }
}

TEST(WhatsNewView, ReleasesShowVisibleSectionsOnly)
{
    // Neither entry can show in English: one is limited to Spanish, the other to an empty list.
    // The release still gets its heading, which is built from the version and not from the `title`
    // field.
    const Release hidden{"2.0",
                         "1",
                         "2026-01-01",
                         "ignored title",
                         std::nullopt,
                         {ReleaseSection{"New", {viewEntry("Only Spanish", "x", QStringList{"es"})}},
                          ReleaseSection{"Fixes", {viewEntry("Nowhere", "y", QStringList{})}}}};
    const Release mixed{
        "1.9",
        "1",
        "2026-01-01",
        "ignored",
        std::nullopt,
        {ReleaseSection{"New", {viewEntry("Only Russian", "x", QStringList{"ru"})}},
         ReleaseSection{"Fixes", {viewEntry("Shown", "y"), viewEntry("Hidden", "z", QStringList{"de"})}}}};
    LangState::install(QStringLiteral("en"), QLocale::c());
    ReleaseView alone(hidden, false, {});
    EXPECT_TRUE(alone.sections().isEmpty());
    EXPECT_EQ(alone.findChild<QLabel*>("whatsnew.release.title")->text(), "About 2.0 update");
    ReleaseView some(mixed, false, {});
    // `New` loses its only entry and disappears, while `Fixes` keeps one of two. The section held
    // by the view is the filtered one, so its item count can be lower than in the release.
    ASSERT_EQ(some.sections().size(), 1);
    EXPECT_EQ(some.sections()[0]->section().title, "Fixes");
    ASSERT_EQ(some.sections()[0]->section().items.size(), 1);
    EXPECT_EQ(some.sections()[0]->section().items[0].title(), "Shown");
}

TEST(WhatsNewView, SpacingsOfEntriesAndReleases)
{
    const Release release{"1.0",
                          "1",
                          "2026-01-01",
                          "t",
                          std::nullopt,
                          {ReleaseSection{"New",
                                          {viewEntry("With description", "Body\n\nSecond"), viewEntry("Without"),
                                           viewEntry("Empty description", ""), viewEntry("Last", "z")}}}};
    // Passing the same release twice gives two blocks with a single divider between them, and none
    // above the first or below the last.
    WhatsNewView view({release, release}, {});
    layOut(view);
    QWidget* root = view.scrollArea()->widget();
    const QList<ReleaseView*> releases = view.releaseViews();
    ASSERT_EQ(releases.size(), 2);
    EXPECT_EQ(topIn(releases[0], root), WhatsNewView::kFirstReleaseTop);
    const QList<QWidget*> dividers = root->findChildren<QWidget*>("whatsnew.divider", Qt::FindDirectChildrenOnly);
    ASSERT_EQ(dividers.size(), 1);
    EXPECT_EQ(gapBetween(releases[0], dividers[0], root), 24);
    EXPECT_EQ(gapBetween(dividers[0], releases[1], root), 24);
    EXPECT_EQ(releases[0]->mapTo(root, QPoint(0, 0)).x(), 20);

    ReleaseSectionView* card = releases[0]->sections().at(0);
    const QList<QWidget*> entries = card->findChildren<QWidget*>("whatsnew.entry");
    ASSERT_EQ(entries.size(), 4);
    // `QRect::bottom()` is y + height - 1, hence the + 1. A child at y 0 with height 20 reports
    // 19, so `lowest` becomes 20, and an entry 38 high has a gap of 18.
    auto bottomGap = [&](int i) {
        // The entry's own bottom margin: from its last child to its edge.
        int lowest = 0;
        for (QWidget* child : entries[i]->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            lowest = std::max(lowest, child->geometry().bottom() + 1);
        return entries[i]->height() - lowest;
    };
    // The space between entries is a margin inside the upper one, which is why the entries
    // themselves touch. It is 18 after a description, even an empty one, 10 after a bare title and
    // 0 for the last entry.
    EXPECT_EQ(bottomGap(0), 18);
    EXPECT_EQ(bottomGap(1), 10);
    EXPECT_EQ(bottomGap(2), 18);
    EXPECT_EQ(bottomGap(3), 0);
    for (int i = 0; i + 1 < entries.size(); ++i)
        EXPECT_EQ(gapBetween(entries[i], entries[i + 1], card), 0);

    const auto paragraphs = entries[0]->findChildren<TightAttributedLabel*>("whatsnew.entry.paragraph");
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(gapBetween(paragraphs[0], paragraphs[1], entries[0]), 6);
    EXPECT_EQ(paragraphs[0]->x(), 24);
    EXPECT_EQ(entries[0]->width() - paragraphs[0]->geometry().right() - 1, 4);
    // An empty description still yields one label, in line with `paragraphs("")` returning one
    // empty string; an unset one yields none.
    EXPECT_EQ(entries[2]->findChildren<TightAttributedLabel*>("whatsnew.entry.paragraph").size(), 1);
    EXPECT_EQ(entries[1]->findChildren<TightAttributedLabel*>("whatsnew.entry.paragraph").size(), 0);
}

TEST(WhatsNewView, FooterButtonsReachTheirActions)
{
    int requested = 0;
    int dismissed = 0;
    WhatsNewView view(DefaultWhatsNewService::embeddedReleases(),
                      {.onDismiss = [&] { ++dismissed; }, .onRequestFeature = [&] { ++requested; }});
    QPushButton* feature = view.featureRequestButton();
    EXPECT_EQ(feature->objectName(), "whatsnew.feature.request");
    EXPECT_EQ(feature->text(), "Request a Feature");
    EXPECT_EQ(feature->toolTip(), "Send us your feature ideas");
    // `click()` runs the callback before it returns, so the counter can be read at once.
    feature->click();
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(view.closeButton()->objectName(), "whatsnew.close");
    EXPECT_TRUE(view.closeButton()->isDefault());
    view.closeButton()->click();
    EXPECT_EQ(dismissed, 1);
}

TEST(WhatsNewView, MediaButtonsEndTheTitleRowOfEntriesWithMedia)
{
    // As a build that names a media address.
    WhatsNewView::overrideMediaAddress(true);
    QList<ReleaseMedia> made;
    WhatsNewView::setMediaButtonFactory([&made](const ReleaseMedia& media, const QColor&) -> QWidget* {
        made.append(media);
        auto* button = new QToolButton;
        button->setObjectName("test.media");
        button->setFixedSize(18, 18);
        return button;
    });
    WhatsNewView view(DefaultWhatsNewService::embeddedReleases(), {});
    layOut(view);
    const auto buttons = view.findChildren<QToolButton*>("test.media");
    // Eight of the 25 built-in entries have media. `made` is counted as well, to show that the
    // factory ran once per button.
    EXPECT_EQ(buttons.size(), 8);
    EXPECT_EQ(made.size(), 8);
    for (QToolButton* button : buttons) {
        auto* title = button->parentWidget()->findChild<QLabel*>("whatsnew.entry.title");
        ASSERT_NE(title, nullptr);
        EXPECT_GE(button->x() - title->geometry().right() - 1, 6);
        EXPECT_EQ(button->y(), title->y());
    }
    // The lambda refers to the local `made`, so it must not stay installed once the test is over.
    // The media address is still overridden for `without`, which ties the missing buttons to the
    // factory alone.
    WhatsNewView::setMediaButtonFactory({});
    WhatsNewView without(DefaultWhatsNewService::embeddedReleases(), {});
    EXPECT_TRUE(without.findChildren<QToolButton*>("test.media").isEmpty());
    WhatsNewView::overrideMediaAddress(std::nullopt);
}

TEST(WhatsNewView, ALanguageSwitchRebuildsInGermanAtTheTop)
{
    WhatsNewWindow::present(DefaultWhatsNewService::embeddedReleases(), {});
    WhatsNewWindow* window = WhatsNewWindow::current();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    QScrollBar* bar = window->view()->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Makes sure the view really was scrolled; if the content fitted without scrolling, the check
    // for 0 at the end would prove nothing.
    ASSERT_GT(bar->value(), 0);
    LocalizationManager::shared().setAppLanguage(QStringLiteral("de"));
    QCoreApplication::processEvents();
    // Fetched again because the switch rebuilds the content; `bar` comes from before it and is not
    // used from here on.
    WhatsNewView* german = window->view();
    EXPECT_EQ(german->findChild<QLabel*>("whatsnew.title")->text(), "Tavlo wurde aktualisiert");
    EXPECT_EQ(german->findChild<QLabel*>("whatsnew.entry.title")->text(), "Demo-Bücher für vier Sprachen");
    EXPECT_EQ(german->closeButton()->text(), "Schließen");
    EXPECT_EQ(german->scrollArea()->verticalScrollBar()->value(), 0);
    window->close();
}

}  // namespace
}  // namespace tavlo
