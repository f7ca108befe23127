// The library window's inspector: its pure rules, the values it shows, the
// writes behind its controls and the skipped-words report.
#include "LibraryFixture.h"
#include "customtext/CustomTextActions.h"
#include "customtext/CustomTextInspectorRules.h"
#include "customtext/LibraryListing.h"
#include "customtext/views/CustomTextInspectorView.h"
#include "kit/CardInfoButton.h"
#include "model/CardInfoContent.h"
#include "model/Language.h"
#include "settings/ThemeManager.h"
#include "support/ObservedTextSync.h"
#include "sync/CustomTextSyncService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace tavlo::test {
namespace {

using Summary = CustomTextActions::UntypeableSummary;

TEST(LibraryInspectorRules, FractionAndPercent)
{
    struct Case {
        qint64 cursor;
        qint64 words;
        double fraction;
        int percent;
    };
    // The fraction is the cursor over the word count, held between 0 and 1: 60 of 50 gives 1, and
    // a text of no words gives 0 even with the cursor at 5, so nothing is divided by zero. The
    // percent is rounded with halves going up: 1 of 8 is 12.5 and shows as 13, while 1 of 3 shows
    // as 33.
    const Case cases[] = {{0, 0, 0, 0},      {5, 0, 0, 0},     {1, 3, 1.0 / 3, 33},
                          {1, 8, 0.125, 13}, {50, 50, 1, 100}, {60, 50, 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " of " << c.words);
        EXPECT_DOUBLE_EQ(readingFraction(c.cursor, c.words), c.fraction);
        EXPECT_EQ(readingProgressPercent(c.cursor, c.words), c.percent);
    }
}

TEST(LibraryInspectorRules, LanguagesAndTheirMenu)
{
    // A code outside the language list, an empty code and a missing one all come back as the empty
    // string. That is also the code the menu's "Unknown" item carries, so the result can be looked
    // up in the menu directly.
    EXPECT_EQ(shownLanguage(QStringLiteral("de")), QStringLiteral("de"));
    EXPECT_EQ(shownLanguage(QStringLiteral("ja")), QString());
    EXPECT_EQ(shownLanguage(QString()), QString());
    EXPECT_EQ(shownLanguage(std::nullopt), QString());

    const QList<LanguageMenuItem> known = languageMenuItems(QStringLiteral("de"));
    ASSERT_EQ(known.size(), Language::allCases().size());
    QStringList names;
    for (const LanguageMenuItem& item : known) {
        // The optional is dereferenced unchecked, so each item listed for a known language has to
        // carry a code that Language accepts. The item with the empty code belongs to the other
        // case below.
        const Language language = *Language::fromRawValue(item.code);
        EXPECT_EQ(item.title, language.flag() + u' ' + language.displayName());
        names << language.displayName();
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());  // code points, not a collator
    EXPECT_EQ(names, sorted);

    const QList<LanguageMenuItem> unknown = languageMenuItems(QString());
    ASSERT_EQ(unknown.size(), known.size() + 1);
    // "Unknown" comes first, with an empty code, and is offered when the text has no shown
    // language. The languages after it are the same items in the same order, so the menu is one
    // item longer.
    EXPECT_EQ(unknown.first(), (LanguageMenuItem{QStringLiteral("Unknown"), QString(), QString()}));
    EXPECT_EQ(unknown.mid(1), known);
}

TEST(LibraryInspectorRules, WarningTextsAndReportKey)
{
    EXPECT_TRUE(skippedWarningTexts(std::nullopt).isEmpty());
    EXPECT_TRUE(skippedWarningTexts(Summary{0, QStringLiteral("US"), {}}).isEmpty());
    // A report gives up to two lines: the count with the layout's name, then the example words.
    // Without examples the second line is left out, as the call with 2 words and an empty list
    // shows.
    EXPECT_EQ(skippedWarningTexts(Summary{5, QStringLiteral("German"), {"Straße", "Œuvre", "naïve"}}),
              (QStringList{QStringLiteral("5 words use letters the German layout can't type — they'll be skipped "
                                          "while typing."),
                           QStringLiteral("For example: “Straße”, “Œuvre”, “naïve”…")}));
    EXPECT_EQ(skippedWarningTexts(Summary{2, QStringLiteral("US"), {}}).size(), 1);

    CustomText text;
    text.id = QStringLiteral("custom_x");
    text.wordCount = 120;
    // The key joins id, word count and language code with bars, and a missing code leaves the last
    // part empty. A change in any of the three gives a new key, so an edit from 120 to 121 words
    // counts as a different text to report on.
    EXPECT_EQ(reportKey(text), QStringLiteral("custom_x|120|"));
    text.languageCode = QStringLiteral("de");
    EXPECT_EQ(reportKey(text), QStringLiteral("custom_x|120|de"));
}

TEST(LibraryInspectorRules, TheCleanupCard)
{
    QColor color = ThemeManager::shared().effectiveThemeId().colors().textUntyped;
    // The swatch is the theme's untyped-text colour with its own alpha scaled by 0.85, not set to
    // it: a colour at alpha 0.5 ends near 0.425. It is read from the theme in effect now, so the
    // card has to be built under the same theme to compare equal.
    color.setAlphaF(color.alphaF() * 0.85);
    CardInfoContent expected;
    expected.title = QStringLiteral("Cleanup");
    expected.description = QString::fromUtf8(
        "Every imported text is prepared for typing automatically:\n\n"
        "\u2022  curly quotes and long dashes become plain ones\n"
        "\u2022  hidden junk characters are removed\n"
        "\u2022  special letters are simplified when your keyboard can\u2019t type them (á → a, ß → ss)\n\n"
        "Words your layout still can\u2019t type — like English words in a Russian book — are skipped while typing.");
    expected.variants = {
        {QStringLiteral("Remove headings & page numbers"), color,
         QString::fromUtf8("removes chapter titles, ALL-CAPS lines, and page numbers, leaving just the "
                           "flowing text.\n\nSwitching it rebuilds the text from the original file — "
                           "manual edits are lost."),
         std::nullopt}};
    EXPECT_EQ(CardInfoContent::customTextCleanupInfo(), expected);
}

class LibraryInspector : public LibraryFixture {
protected:
    LibraryInspector()
    {
        // The labels are compared with what QLocale() formats and with English literals, so the
        // default locale is fixed before an inspector is built. Otherwise dates and digit grouping
        // would depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        CustomTextActions::setUntypeableSummary(
            [this](const QString& id, CustomTextActions::SummaryCompletion completion) {
                // The question is recorded and its completion kept instead of being answered, so a
                // test decides when an answer arrives, even after the inspector that asked has
                // gone. Both lists are in the order of asking.
                asked << nameOf(id);
                completions.push_back(std::move(completion));
            });
    }
    ~LibraryInspector() override
    {
        // The view goes first, while the scheduler, desktop and sync it was given still exist. The
        // hook is then cleared because its lambda holds this fixture's address and the hook itself
        // outlives the fixture.
        inspector_.reset();
        CustomTextActions::setUntypeableSummary({});
    }

    CustomTextInspectorView& inspect(const QString& name)
    {
        // The new view is built before the assignment destroys the old one, so the two exist
        // together for a moment. A reference returned by an earlier call is dangling after the
        // next one, and tests must take the new reference.
        inspector_ = std::make_unique<CustomTextInspectorView>(
            state(), idOf(name), CustomTextInspectorView::Services{desktop.desktop(), &scheduler, &sync});
        inspector_->resize(280, 640);
        inspector_->show();
        return *inspector_;
    }
    void closeInspector() { inspector_.reset(); }
    QString nameOf(const QString& id) { return store().textName(id).value_or(QStringLiteral("?")); }
    QStringList uploads() { return hooks.requests(); }
    // The requests, each checked against the index as it was when it came.
    void expectUploadAfterWrite(const QString& request, const QString& id, const char* key, const QJsonValue& value)
    {
        int found = 0;
        for (const auto& call : hooks.calls) {
            if (call.request != request || call.id != id)
                continue;
            // Calls for other texts or of another kind are passed over. Each match is counted
            // here, and the value is then looked up in the copy of the index taken when that
            // request arrived, not in the store's present state.
            ++found;
            for (const QJsonValue& record : QJsonDocument::fromJson(call.indexOnDisk).array())
                if (record[QStringLiteral("id")].toString() == id) {
                    EXPECT_EQ(record[QLatin1String(key)], value) << key;
                }
        }
        // Exactly one request must match, so a missing upload and a repeated one both fail. A test
        // that uploads several times for one text has to clear hooks.calls between rounds.
        EXPECT_EQ(found, 1) << request.toStdString();
    }

    // Declared before the inspector, so it is destroyed after it; the view keeps a pointer to this
    // object through its services.
    ObservedTextSync sync{hooks};
    QStringList asked;
    std::vector<CustomTextActions::SummaryCompletion> completions;

private:
    std::unique_ptr<CustomTextInspectorView> inspector_;
};

TEST_F(LibraryInspector, ShowsTheTextsFactsAndWritesNothingWhileBuilt)
{
    CustomTextInspectorView& view = inspect(kLighthouse);
    // A copy taken once the view exists. It supplies the expected values and is compared with the
    // store again after the event loop has run, to show that filling the controls did not write
    // anything back.
    const CustomText text = *store().entry(idOf(kLighthouse));
    ASSERT_TRUE(view.hasForm());
    EXPECT_EQ(view.languageBox()->currentData().toString(), QStringLiteral("en"));
    EXPECT_EQ(view.languageBox()->findData(QString()), -1);
    EXPECT_EQ(view.wordsLabel()->text(), QLocale().toString(text.wordCount));
    EXPECT_EQ(view.sizeLabel()->text(), QLocale().formattedDataSize(text.byteSize, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(view.importedLabel()->text(), QLocale().toString(text.createdAt.toLocalTime().date(), "MMM d, yyyy"));
    EXPECT_EQ(view.percentLabel()->text(),
              QString::number(readingProgressPercent(kReadingPosition, text.wordCount)) + u'%');
    EXPECT_EQ(view.progressWordsLabel()->text(), QStringLiteral("40 of %1 words").arg(text.wordCount));
    EXPECT_TRUE(view.resetButton()->isEnabled());
    EXPECT_TRUE(view.startModeButton(CustomTextStartMode::resume)->isChecked());
    EXPECT_FALSE(view.removeHeadingsSwitch()->isChecked());
    EXPECT_TRUE(view.infoButton()->isProminent());
    // Work queued while the view was built runs here. Without this turn, an upload that was merely
    // waiting in the queue would go unnoticed by the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(store().entry(idOf(kLighthouse)), text);

    // Another kind of text: no language of the 21, at position 0, no mode
    // stored and not remembering its place.
    CustomTextInspectorView& village = inspect(kVillage);
    EXPECT_EQ(village.languageBox()->itemText(0), QStringLiteral("Unknown"));
    EXPECT_EQ(village.languageBox()->currentIndex(), 0);
    EXPECT_FALSE(village.resetButton()->isEnabled());
    EXPECT_EQ(village.progressBar()->value(), 0);
    // A cursor far past the end shows as 100% and a full bar, not as a larger number. The change
    // is made on the store while the view is open, so this also shows that the view follows the
    // store.
    store().setCursor(idOf(kVillage), 1'000'000, false, false);
    EXPECT_EQ(village.percentLabel()->text(), QStringLiteral("100%"));
    EXPECT_EQ(village.progressBar()->value(), village.progressBar()->maximum());
    store().setStartMode(idOf(kVillage), CustomTextStartMode::beginning, false, false);
    EXPECT_TRUE(village.startModeButton(CustomTextStartMode::beginning)->isChecked());
    store().setStartMode(idOf(kVillage), CustomTextStartMode::random, false, false);
    EXPECT_TRUE(village.startModeButton(CustomTextStartMode::random)->isChecked());
}

TEST_F(LibraryInspector, ChoosingALanguageStoresItAndUploadsAfterTheWrite)
{
    CustomTextInspectorView& view = inspect(kLoose);
    // The first report is let through before the language changes, so the second question later
    // can be put down to the new language and not to the view having just opened.
    scheduler.advance(0.25);
    ASSERT_EQ(asked, QStringList{kLoose});
    const QDateTime updatedAt = store().entry(idOf(kLoose))->updatedAt;
    // The test clock moves on by itself nowhere here, so without this step an edit could be
    // stamped with the same time as before and the updatedAt check could not tell.
    clock.advance(30);
    const int german = view.languageBox()->findData(QStringLiteral("de"));
    view.languageBox()->setCurrentIndex(german);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the test sends it by
    // hand.
    Q_EMIT view.languageBox()->activated(german);
    EXPECT_EQ(store().entry(idOf(kLoose))->languageCode, QStringLiteral("de"));
    EXPECT_NE(store().entry(idOf(kLoose))->updatedAt, updatedAt);
    EXPECT_TRUE(store().entry(idOf(kLoose))->userModified);
    // The entry in memory has changed at once, but the upload waits for queued work. That order
    // lets the index reach the disk first, which the check after deliverQueued relies on.
    EXPECT_TRUE(uploads().isEmpty());
    deliverQueued();
    expectUploadAfterWrite(QStringLiteral("content"), idOf(kLoose), "languageCode", QStringLiteral("de"));
    // "Unknown" is gone from the menu, and the report is asked again.
    EXPECT_EQ(view.languageBox()->findData(QString()), -1);
    // The language is part of the report key, so the same text under a new language is asked about
    // again after the same delay.
    scheduler.advance(0.25);
    EXPECT_EQ(asked, (QStringList{kLoose, kLoose}));

    // Unknown stores none.
    CustomTextInspectorView& village = inspect(kVillage);
    ASSERT_EQ(village.languageBox()->itemData(0).toString(), QString());
    Q_EMIT village.languageBox()->activated(0);
    // The empty code of the menu item is turned into no value at all, not stored as an empty
    // string.
    EXPECT_EQ(store().entry(idOf(kVillage))->languageCode, std::nullopt);
}

TEST_F(LibraryInspector, PositionResetAndStartModes)
{
    CustomTextInspectorView& view = inspect(kLighthouse);
    const QString id = idOf(kLighthouse);
    const QDateTime updatedAt = store().entry(id)->updatedAt;
    clock.advance(30);
    view.resetButton()->click();
    EXPECT_EQ(store().entry(id)->cursorIndex, 0);
    // Resetting the position leaves updatedAt alone although the clock moved by 30, unlike
    // choosing a language, which stamps the text anew. It is sent as a "position" request, not as
    // "content".
    EXPECT_EQ(store().entry(id)->updatedAt, updatedAt);
    EXPECT_FALSE(view.resetButton()->isEnabled());
    deliverQueued();
    expectUploadAfterWrite(QStringLiteral("position"), id, "cursorIndex", 0);

    struct Case {
        CustomTextStartMode mode;
        bool remembers;
    };
    // The text starts in resume mode, so beginning with random and ending with resume makes each
    // click a real change of mode. Resume is also the one mode here that remembers the position;
    // the other two switch that off.
    const Case cases[] = {{CustomTextStartMode::random, false},
                          {CustomTextStartMode::beginning, false},
                          {CustomTextStartMode::resume, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.rawValue().toStdString());
        // The check below wants exactly one "position" request for this text, so those from the
        // reset and from earlier rounds must go first.
        hooks.calls.clear();
        view.startModeButton(c.mode)->click();
        const CustomText text = *store().entry(id);
        EXPECT_EQ(text.startModeRaw, c.mode.rawValue());
        EXPECT_EQ(text.rememberPosition, c.remembers);
        EXPECT_EQ(text.updatedAt, updatedAt);
        EXPECT_TRUE(text.userModified);
        deliverQueued();
        expectUploadAfterWrite(QStringLiteral("position"), id, "startModeRaw", c.mode.rawValue());
    }
}

TEST_F(LibraryInspector, TheHeadingsSwitchRebuildsOrAlertsAndReturns)
{
    CustomTextInspectorView& view = inspect(kGarden);
    const QString id = idOf(kGarden);
    hooks.calls.clear();
    view.removeHeadingsSwitch()->click();
    // Rebuilt off the GUI thread.
    EXPECT_FALSE(store().entry(id)->cleanup.removeHeadings);
    // The first delivery brings the rebuilt text back and the entry changes. The second, further
    // down, lets out the upload request that this change queued.
    deliverQueued();
    EXPECT_TRUE(store().entry(id)->cleanup.removeHeadings);
    EXPECT_TRUE(view.removeHeadingsSwitch()->isChecked());
    deliverQueued();
    // The store's own request only.
    EXPECT_EQ(uploads(), QStringList{QStringLiteral("content ") + id});

    // Removing headings leaves nothing of this draft, so the rebuild fails. The user gets one
    // alert with the store's message, the entry keeps its cleanup settings, and the switch,
    // already flipped by the click, goes back.
    CustomTextInspectorView& draft = inspect(kShortDraft);
    const CustomText before = *store().entry(idOf(kShortDraft));
    draft.removeHeadingsSwitch()->click();
    deliverQueued();
    ASSERT_EQ(desktop.alerts().size(), 1);
    EXPECT_TRUE(desktop.alerts().first().contains(
        CustomTextStore::failureMessage(CustomTextStore::ImportError::emptyAfterCleaning())));
    EXPECT_EQ(store().entry(idOf(kShortDraft))->cleanup, before.cleanup);
    EXPECT_FALSE(draft.removeHeadingsSwitch()->isChecked());
}

TEST_F(LibraryInspector, TheReportIsAskedOncePerSettledTextAndShown)
{
    inspect(kGarden);
    scheduler.advance(0.1);
    inspect(kMarket);
    scheduler.advance(0.1);
    inspect(kHarbour);
    // By now 0.45 seconds have passed since the first inspector and 0.35 since the second, both
    // more than the 0.25 that is enough for a question. Neither asked, because each was replaced
    // after 0.1 seconds and its wait ended with it.
    scheduler.advance(0.25);
    EXPECT_EQ(asked, QStringList{kHarbour});
    CustomTextInspectorView& view = inspect(kLighthouse);
    scheduler.advance(0.25);
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_TRUE(view.warningLines().isEmpty());

    // An answer for a gone inspector is dropped.
    completions[0](Summary{3, QStringLiteral("US"), {"x"}});
    // Index 1 is the Lighthouse question, from the view still open; index 0 was Harbour's, whose
    // view has been replaced. Only this answer may appear in the lines below.
    completions[1](Summary{5, QStringLiteral("English (US)"), {"Straße", "Œuvre", "naïve"}});
    EXPECT_EQ(view.warningLines(),
              (QStringList{QStringLiteral("5 words use letters the English (US) layout can't type — they'll be "
                                          "skipped while typing."),
                           QStringLiteral("For example: “Straße”, “Œuvre”, “naïve”…")}));
    // A report of none, or of 0, hides the warning.
    store().saveCleanedText(idOf(kLighthouse), QStringLiteral("word ").repeated(70));
    // Saving seventy words changes the word count, and with it the report key, so the open view
    // asks a third time. The later save uses eighty words for the same reason: another seventy
    // would leave the key unchanged.
    scheduler.advance(0.25);
    ASSERT_EQ(completions.size(), 3u);
    completions[2](Summary{0, QStringLiteral("US"), {}});
    EXPECT_TRUE(view.warningLines().isEmpty());
    store().saveCleanedText(idOf(kLighthouse), QStringLiteral("word ").repeated(80));
    scheduler.advance(0.25);
    ASSERT_EQ(completions.size(), 4u);
    completions[3](std::nullopt);
    EXPECT_TRUE(view.warningLines().isEmpty());
}

TEST_F(LibraryInspector, WithoutAHookTheReportIsNone)
{
    // This takes away the recording hook set by the fixture's constructor. The view must then
    // settle on no report without waiting for an answer.
    CustomTextActions::setUntypeableSummary({});
    CustomTextInspectorView& view = inspect(kVillage);
    scheduler.advance(0.25);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.skippedReport(), std::nullopt);
    EXPECT_TRUE(view.warningLines().isEmpty());
}

TEST_F(LibraryInspector, FollowsTheEntryAndEmptiesWhenItGoes)
{
    CustomTextInspectorView& view = inspect(kMarket);
    // The language is set on the store directly, without the menu, so the box can show it only by
    // following the entry.
    store().setLanguageCode(idOf(kMarket), false, false, QStringLiteral("fr"));
    EXPECT_EQ(view.languageBox()->currentData().toString(), QStringLiteral("fr"));
    store().deleteText(idOf(kMarket));
    EXPECT_FALSE(view.hasForm());
    // Deleting the text takes the form's controls with it, and the accessor gives null. A
    // control's pointer therefore has to be fetched again after the entry changes, not kept.
    EXPECT_EQ(view.languageBox(), nullptr);
}

// The Cleanup "i" sits in a standard window, in the desktop's colours: under
// a dark theme it was drawn near-white on the light window, almost unseen.
TEST_F(LibraryInspector, TheCleanupInfoStandsOutOfItsWindow)
{
    for (ThemeId theme : {ThemeId::dracula, ThemeId::latte}) {
        SCOPED_TRACE(ThemeId(theme).colors().isLight ? "light theme" : "dark theme");
        ThemeManager::shared().setPreviewThemeId(theme);
        CustomTextInspectorView& view = inspect(kLighthouse);
        CardInfoButton& info = *view.infoButton();
        // Twice the button's size with a device pixel ratio of 2, so the symbol is drawn at double
        // density and thin strokes have pixels that are covered more fully.
        QImage image(info.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the widget's background, so the image stays transparent
        // around the symbol and a pixel's alpha tells how much the symbol covers it.
        info.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The symbol's most covered pixel over the window's ground.
        const QColor ground = view.palette().color(QPalette::Window);
        // Starts invalid so that the first pixel is taken whatever its alpha; after that, a pixel
        // replaces it when its alpha is strictly greater.
        QColor ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); !ink.isValid() || c.alpha() > ink.alpha())
                    ink = c;
        ASSERT_TRUE(ink.isValid() && ink.alpha() > 0);
        const double a = ink.alphaF();
        // Blends the ink over the window colour as the screen would: at alpha 0.5, black ink on a
        // white ground gives a middle grey. Comparing the raw ink instead would overstate the
        // contrast of a faint symbol.
        const double seen =
            QColor::fromRgbF(ink.redF() * a + ground.redF() * (1 - a), ink.greenF() * a + ground.greenF() * (1 - a),
                             ink.blueF() * a + ground.blueF() * (1 - a))
                .lightness();
        // Lightness runs from 0 to 255, and the distance is taken without its sign, so the check
        // holds for light ink on a dark window as well as the reverse.
        EXPECT_GT(std::abs(seen - ground.lightness()), 100) << "ink " << seen << " on " << ground.lightness();
    }
    // The theme manager is shared by the whole process, so the preview is dropped to keep it from
    // colouring the tests that follow.
    ThemeManager::shared().setPreviewThemeId(std::nullopt);
}

}  // namespace
}  // namespace tavlo::test
