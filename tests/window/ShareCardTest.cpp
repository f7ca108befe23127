/*
 * Checks the results card that is rendered to an image, and the menu that copies or saves that
 * image. ShareCardInputs chooses the stars and accuracy for a kind of session, ResultsShareCard
 * lays out the figures and chart, and ResultsSharePresenter opens the menu over the main view.
 * Card tests read texts, colours and positions from a card that is never shown. Menu tests replace
 * the file chooser and clipboard with fakes that record what reaches them.
 */
#include "ResultsTestSupport.h"
#include "appmodel/ResultAccentColor.h"
#include "engine/ShareCardInputs.h"
#include "kit/KitStyle.h"
#include "kit/KitTestSupport.h"
#include "kit/StarRatingView.h"
#include "platform/views/ShareImageMenu.h"
#include "support/WorkClock.h"
#include "window/StatusBarToggle.h"
#include "window/StatusBars.h"
#include "window/results/ResultsChartView.h"
#include "window/results/ResultsShareCard.h"
#include "window/results/ResultsSharePresenter.h"

#include <QImageReader>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// A card laid out as the render lays it out, never shown.
struct LaidOutCard {
    ResultsShareCard card;

    LaidOutCard(const SessionResult& result, SpeedUnit unit, std::optional<double> stars, bool learn,
                std::optional<double> effective)
        : card(result, unit, stars, learn, effective)
    {
        card.setAttribute(Qt::WA_DontShowOnScreen);
        // A widget that is never shown gets no layout pass of its own, so positions would be
        // meaningless without this. The outer layout goes first because it gives the nested ones
        // their space.
        card.layout()->activate();
        for (QLayout* layout : card.findChildren<QLayout*>())
            layout->activate();
    }
};

}  // namespace

TEST(ShareCard, RendersTwiceTheCardSizeOnTheWindowBackground)
{
    test::pinKitLook();
    const QImage image =
        renderResultsShareCard(test::loadResultFixture("learn-4.5-stars.json"), SpeedUnit::wpm, {4.5, true, 96.4});
    // The card is 1200 by 670 points, drawn at two pixels per point.
    EXPECT_EQ(image.size(), QSize(2400, 1340));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(image.pixelColor(0, 0), kit::colors().windowBackground);
    // The opposite corner, the last pixel of the image, shows that the background reaches the far
    // edges.
    EXPECT_EQ(image.pixelColor(2399, 1339), kit::colors().windowBackground);
    EXPECT_EQ(shareImagePointSize(image.size()), QSize(1200, 670));
    // An odd pixel is dropped when halving: 2401 gives 1200.
    EXPECT_EQ(shareImagePointSize(QSize(2401, 1341)), QSize(1200, 670));
}

TEST(ShareCard, AccuracyConsistencyAndSpeedTexts)
{
    struct Accuracy {
        double value;
        const char* text;
    };
    // Values from 100 up show as plain "100%". 99.96 rounds to the same number but keeps its
    // decimal, which tells it apart from a faultless session.
    for (const Accuracy& c : {Accuracy{100, "100%"}, Accuracy{104.2, "100%"}, Accuracy{99.96, "100.0%"},
                              Accuracy{97.5, "97.5%"}, Accuracy{0, "0.0%"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ResultsShareCard::accuracyText(c.value), c.text);
    }
    EXPECT_EQ(ResultsShareCard::consistencyText(87.4), "87%");
    EXPECT_EQ(ResultsShareCard::consistencyText(87.5), "88%");
    EXPECT_EQ(ResultsShareCard::consistencyText(0), "0%");
    SessionResult result;
    result.wpm = 20;
    // Not five times the 20 above, so the text has to come from the field itself and not from a
    // conversion.
    result.cpm = 123;
    EXPECT_EQ(ResultsShareCard::speedText(result, SpeedUnit::cpm), "123");
    EXPECT_EQ(ResultsShareCard::speedText(result, SpeedUnit::wpm), "20");
}

// Three cards made from nearly the same result show which argument decides each text, colour and
// row.
TEST(ShareCard, FiguresFollowTheUnitTheEffectiveAccuracyAndTheTypos)
{
    test::pinKitLook();
    const ThemeColors palette = kit::colors();
    SessionResult result = test::loadResultFixture("practice-cpm.json");
    // Far from the effective 97.0 passed below, so the figure reveals which accuracy was used.
    result.accuracy = 80;
    result.incorrectChars = 0;
    result.cpm = 317;

    // Learn without stars: the effective accuracy wins for text and colour.
    LaidOutCard learn(result, SpeedUnit::cpm, std::nullopt, true, 97.0);
    const auto& figures = learn.card.figures();
    ASSERT_EQ(figures.size(), 3);
    EXPECT_EQ(figures[0].value, "317");
    EXPECT_EQ(figures[0].label, "CPM");
    EXPECT_EQ(figures[1].value, "97.0%");
    EXPECT_EQ(figures[1].color, palette.accuracyGood);
    EXPECT_EQ(figures[2].value, "0");
    // Zero typos take the ordinary figure colour; the single typo in the next card turns it to the
    // error colour.
    EXPECT_EQ(figures[2].color, palette.dashboardPrimary);
    EXPECT_EQ(learn.card.chart()->speedUnit(), SpeedUnit::cpm);
    EXPECT_EQ(learn.card.stars(), nullptr);
    // Without a star row the figures take its place at the top, 32 below the card's edge.
    EXPECT_EQ(learn.card.figureRow()->y(), 32);

    // Practice: the result's own accuracy; a practice star value changes nothing.
    result.incorrectChars = 1;
    LaidOutCard practice(result, SpeedUnit::wpm, 3.0, false, std::nullopt);
    EXPECT_EQ(practice.card.figures()[1].value, "80.0%");
    EXPECT_EQ(practice.card.figures()[1].color, palette.accuracyLow);
    EXPECT_EQ(practice.card.figures()[2].color, palette.textError);
    EXPECT_EQ(practice.card.figures()[0].label, "WPM");
    // 3.0 stars were passed, but the learn flag is false, so no row is made.
    EXPECT_EQ(practice.card.stars(), nullptr);

    // Learn with stars: the row shows and the accuracy takes the star colour.
    LaidOutCard starred(result, SpeedUnit::wpm, 4.5, true, 96.4);
    ASSERT_NE(starred.card.stars(), nullptr);
    EXPECT_EQ(starred.card.stars()->y(), 32);
    // An image holds a single moment, so the stars must be full from the start.
    EXPECT_FALSE(starred.card.stars()->animateOnAppear());
    // The figures move down by the height of the star row and a gap of 12.
    EXPECT_EQ(starred.card.figureRow()->y(), 32 + starred.card.stars()->height() + 12);
    EXPECT_EQ(starred.card.figures()[1].color, resultAccentColor(4.5, true, 96.4));
    EXPECT_EQ(starred.card.chart()->size(), QSize(1000, 220));
    // Centred: (1200 - 1000) / 2 = 100.
    EXPECT_EQ(starred.card.chart()->x(), 100);
}

TEST(ShareCard, InputsForEachKindOfSession)
{
    LearnResultsContext rated;
    rated.sessionStars = 4.5;
    rated.effectiveAccuracy = 96.4;
    LearnResultsContext unrated;
    unrated.effectiveAccuracy = 91.0;
    struct Case {
        const char* name;
        AppMode mode;
        bool historical;
        std::optional<LearnResultsContext> context;
        std::optional<double> practiceStars;
        ShareCardInputs inputs;
    };
    // The stars of the learn context win over the practice stars: 4.5 over 2.0 in the first case.
    // A context without stars falls back to the practice value and still keeps its own accuracy.
    const Case cases[] = {
        {"learn with context stars", AppMode::learn, false, rated, 2.0, {4.5, true, 96.4}},
        {"learn without: practice stars", AppMode::learn, false, unrated, 2.0, {2.0, true, 91.0}},
        {"history session", AppMode::learn, true, std::nullopt, 3.5, {3.5, false, std::nullopt}},
        {"practice", AppMode::practice, false, std::nullopt, std::nullopt, {std::nullopt, false, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A context is wanted just for a live learn session; learn mode from history does without,
        // and its inputs then have the learn flag off.
        EXPECT_EQ(ShareCardInputs::wantsLearnContext(c.mode, c.historical), c.context.has_value());
        EXPECT_EQ(ShareCardInputs::make(c.context, c.practiceStars), c.inputs);
    }
}

namespace {

class FakeChooser final : public ImageFileChooser {
public:
    // Empty stands for a cancelled dialog, which is how the fake starts.
    std::optional<QString> answer;
    int asked = 0;
    std::optional<QString> choosePngPath(const QString&) override
    {
        ++asked;
        return answer;
    }
};

// Keeps the images in the order they were set, so a test can count the copies and measure each.
class FakeClipboard final : public ImageClipboard {
public:
    QList<QImage> images;
    void setImage(const QImage& image) override { images << image; }
};

}  // namespace

TEST(ShareImageMenu, CopyAndSaveTheCardImage)
{
    test::pinKitLook();
    QWidget mainView;
    mainView.resize(1150, 680);
    FakeChooser chooser;
    FakeClipboard clipboard;
    // The presenter is given raw pointers to the fakes and a function returning the main view;
    // being declared after them, it is destroyed before them.
    ResultsSharePresenter presenter({[&mainView] { return &mainView; }, &chooser, &clipboard});
    presenter.present(test::loadResultFixture("session-60s.json"), SpeedUnit::wpm, {});
    ShareImageMenu* menu = presenter.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parentWidget(), &mainView);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->saveAction()->text(), "Save Image…");
    EXPECT_EQ(menu->copyAction()->text(), "Copy Image");

    menu->copyAction()->trigger();
    ASSERT_EQ(clipboard.images.size(), 1);
    EXPECT_EQ(clipboard.images[0].size(), QSize(2400, 1340));

    // Cancelled: nothing written.
    EXPECT_FALSE(menu->saveImage());
    const QTemporaryDir folder;
    chooser.answer = folder.filePath("card.png");
    menu->saveAction()->trigger();
    EXPECT_EQ(chooser.asked, 2);
    // Reads the size back from the written file, so the saved image has the full pixel size and
    // not the size in points.
    EXPECT_EQ(QImageReader(*chooser.answer).size(), QSize(2400, 1340));
    EXPECT_EQ(QImageReader(*chooser.answer).format(), "png");

    // A folder that cannot be made fails and says so.
    chooser.answer = QStringLiteral("/proc/no-such-folder/card.png");
    // /proc takes no new folders on Linux, so the path cannot be created whichever user runs the
    // test.
    EXPECT_FALSE(menu->saveImage());
    // The anchor lies 140 left of the right edge and 30 above the bottom: 1150 - 140 = 1010 and
    // 680 - 30 = 650.
    EXPECT_EQ(ResultsSharePresenter::menuAnchor({1150, 680}), QPoint(1010, 650));
}

// Without a main view there is nothing to open the menu over, so present() leaves no menu and
// copies nothing.
TEST(ShareImageMenu, NothingOpensWithoutAMainWindow)
{
    test::pinKitLook();
    FakeChooser chooser;
    FakeClipboard clipboard;
    ResultsSharePresenter presenter({[] { return static_cast<QWidget*>(nullptr); }, &chooser, &clipboard});
    presenter.present(test::loadResultFixture("session-60s.json"), SpeedUnit::wpm, {});
    EXPECT_EQ(presenter.menu(), nullptr);
    EXPECT_TRUE(clipboard.images.isEmpty());
    // The default finds no active main window offscreen either.
    EXPECT_EQ(ResultsSharePresenter::activeMainView(), nullptr);
}

TEST(ShareImageMenu, TheResultsBarsShareChipRunsTheAction)
{
    test::pinKitLook();
    int shared = 0;
    ResultsStatusBarView bar(nullptr, {}, {}, nullptr, [&shared] { ++shared; });
    ASSERT_NE(bar.share(), nullptr);
    EXPECT_EQ(bar.share()->label(), "Share");
    // Presses the chip through its accessible action, so no window or mouse position is needed.
    bar.share()->accessiblePress();
    EXPECT_EQ(shared, 1);
}

// The menu opens at the Share chip that asked for it, above it, not at a
// fixed point of the window (where the Stats chip is).
TEST(ShareMenuAnchor, TheMenuOpensAboveTheShareChip)
{
    test::pinKitLook();
    QWidget mainView;
    mainView.resize(700, 500);
    FakeChooser chooser;
    FakeClipboard clipboard;
    ResultsSharePresenter presenter({[&mainView] { return &mainView; }, &chooser, &clipboard});
    // The bar is a child of mainView yet lives on the stack. Declared later, it is destroyed first
    // and leaves its parent in time; the other way round the parent would delete it too.
    ResultsStatusBarView bar(nullptr, {}, {}, &mainView, [&] {
        presenter.present(test::loadResultFixture("session-60s.json"), SpeedUnit::wpm, {});
    });
    // Fills the bottom 50 of the 500 high window, which leaves room above the chip for the menu.
    bar.setGeometry(0, 450, 700, 50);
    mainView.show();
    // The comparison below uses screen positions, which are settled once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainView, test::busyBoundMs(std::chrono::seconds(5))));

    bar.share()->accessiblePress();
    ShareImageMenu* menu = presenter.menu();
    ASSERT_NE(menu, nullptr);
    const QPoint chip = bar.share()->mapToGlobal(QPoint(0, 0));
    const QRect opened = menu->geometry();
    EXPECT_LE(std::abs(opened.left() - chip.x()), 2) << opened.left() << " vs " << chip.x();
    // bottom() + 1 is the first row under the menu, which should meet the top of the chip; two
    // pixels of slack are allowed.
    EXPECT_LE(std::abs(opened.bottom() + 1 - chip.y()), 2) << opened.bottom() << " vs " << chip.y();
}
