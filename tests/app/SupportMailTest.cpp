// The support mail's links, the contact-support alert and its answers, and
// the review page that opens only on the user's click.
#include "app/SupportMail.h"
#include "app/views/ContactSupportAlert.h"
#include "app/views/ReviewPromptDialog.h"
#include "diagnostics/DiagnosticLogger.h"
#include "engine/ReviewPromptService.h"
#include "platform/Clock.h"
#include "platform/RevealFile.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Fixed values in place of the machine's own, so that the links can be compared character by
// character. An empty address gives a link without a recipient.
SupportMailContext context(const QString& address = QStringLiteral("help@example.org"))
{
    return {address,
            {{QStringLiteral("CFBundleName"), QStringLiteral("Tavlo")},
             {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
             {QStringLiteral("CFBundleVersion"), QStringLiteral("45")}},
            QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
            QStringLiteral("x86_64")};
}

// Every URL handed to the desktop, while the test lives.
struct OpenedUrls {
    QList<QUrl> urls;
    OpenedUrls()
    {
        // The handler keeps a pointer to this object, so the destructor has to take it away before
        // the list is gone. It puts in an empty handler, not the one that was there before, so two
        // of these must not overlap.
        UrlOpener::setHandler([this](const QUrl& url) { urls << url; });
    }
    ~OpenedUrls() { UrlOpener::setHandler({}); }
};

// Already percent-encoded, as it stands in the link: %0A ends a line, %3A is a colon, %2F a slash,
// %28 and %29 are brackets. Decoded, the three lines read "---", "Build: Tavlo 2.1 (45)" and "OS:
// Debian GNU/Linux 12 (bookworm) (x86_64)".
const QString kFooter = QStringLiteral(
    "---%0ABuild%3A%20Tavlo%202.1%20%2845%29%0AOS%3A%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%20%28x86_64%29");
// %E2%80%94 is one character, the long dash, as its three UTF-8 bytes.
const QString kSubject = QStringLiteral("Tavlo%202.1%20%2845%29%20%E2%80%94%20support%20request");

TEST(SupportMail, GoldenLinks)
{
    struct Case {
        const char* name;
        SupportMailContext context;
        QString subject;
        QString extraText;
        QString expected;
    };
    // Without bundle values the name still reads "Tavlo", while version and build each turn into a
    // dash, so the version line becomes "Tavlo — (—)".
    SupportMailContext bare = context(QString());
    bare.bundleInfo.clear();
    // The expected links are spelled out, so a change of encoding or field order shows up. In the
    // third case "a&cc=x+y" has to arrive as "a%26cc%3Dx%2By": a bare & would end the subject and
    // begin a cc field of its own.
    const Case cases[] = {
        {"no extra text", context(), QStringLiteral("support request"), QString(),
         QStringLiteral("mailto:help@example.org?subject=") + kSubject + QStringLiteral("&body=%0A%0A") + kFooter},
        {"extra text", context(), QStringLiteral("support request"), QStringLiteral("(Please attach)"),
         QStringLiteral("mailto:help@example.org?subject=") + kSubject
             + QStringLiteral("&body=%28Please%20attach%29%0A%0A") + kFooter},
        {"& = + in subject and body stay inside their fields", context(), QStringLiteral("a&cc=x+y"),
         QStringLiteral("1&bcc=evil@example.org"),
         QStringLiteral("mailto:help@example.org?subject=Tavlo%202.1%20%2845%29%20%E2%80%94%20a%26cc%3Dx%2By"
                        "&body=1%26bcc%3Devil%40example.org%0A%0A")
             + kFooter},
        {"no address, no bundle values", bare, QStringLiteral("feature request"), QString(),
         QStringLiteral(
             "mailto:?subject=Tavlo%20%E2%80%94%20%28%E2%80%94%29%20%E2%80%94%20feature%20request&body=%0A%0A"
             "---%0ABuild%3A%20Tavlo%20%E2%80%94%20%28%E2%80%94%29%0AOS%3A%20Debian%20GNU%2FLinux%2012%20"
             "%28bookworm%29%20%28x86_64%29")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url = supportMailURL(c.subject, c.extraText, c.context);
        ASSERT_TRUE(url);
        // Compared fully encoded, since the default form of toString may show some escapes decoded
        // and hide a difference.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), c.expected);
        // What the mail program reads back.
        EXPECT_EQ(QUrlQuery(*url).queryItems(QUrl::FullyDecoded).size(), 2);
    }
    EXPECT_EQ(supportVersionLine(context().bundleInfo), QStringLiteral("Tavlo 2.1 (45)"));
}

// A logger whose save dialog answers as told.
struct ReportFixture : SaveLocationChooser {
    // Declared ahead of the logger, whose dependencies hold its address: members are destroyed in
    // reverse order, so the clock outlives the logger.
    ManualClock clock;
    DiagnosticLogger logger{dependencies()};
    // What the save dialog returns: a path saves there, and no value stands for a cancelled
    // dialog.
    std::optional<QString> answer;
    QStringList messages;
    QStringList revealed;
    RevealFile::Handler previous;

    ReportFixture()
    {
        logger.setSaveLocationChooser(this);
        // setHandler returns the handler it replaces. It is kept and put back in the destructor,
        // because this handler points into the fixture.
        previous = RevealFile::setHandler([this](const QString& path) { revealed << path; });
    }
    ~ReportFixture() override { RevealFile::setHandler(previous); }
    std::optional<QString> chooseSaveLocation(const QString&, const QString& message) override
    {
        // Recorded before answering, so a cancelled dialog counts as shown too; an empty list
        // means that the user was not asked.
        messages << message;
        return answer;
    }
    DiagnosticLogger::Dependencies dependencies()
    {
        DiagnosticLogger::Dependencies d;
        d.folder = [] { return QString(); };
        d.clock = &clock;
        // Header and snapshot are fixed, so the report takes neither from the machine that runs
        // the test.
        d.systemHeader = [] { return QStringLiteral("header"); };
        d.snapshot = [] { return DiagnosticSnapshot(); };
        return d;
    }
};

TEST(SupportMail, SaveLogAndWriteSavedCancelledAndJustWrite)
{
    // Built by the same function without a context, because the version and system it then names
    // vary with the build and the machine. The links below are compared with it, not with fixed
    // text.
    const QString justWrite = supportMailURL(QStringLiteral("support request"), QString())->toString();
    {
        SCOPED_TRACE("saved");
        OpenedUrls opened;
        ReportFixture f;
        QTemporaryDir folder;
        f.answer = folder.filePath(QStringLiteral("Tavlo-Diagnostics.txt"));
        handleContactSupportChoice(ContactSupportChoice::saveLogAndWrite, &f.logger);
        EXPECT_EQ(f.messages, QStringList{QStringLiteral(
                                  "Save the anonymous diagnostics log, then attach the file to your email.")});
        EXPECT_TRUE(QFile::exists(*f.answer));
        // The very file that was saved is shown to the user, ready to be attached.
        EXPECT_EQ(f.revealed, QStringList{*f.answer});
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls[0].toString(),
                  supportMailURL(QStringLiteral("support request"),
                                 QStringLiteral("(Please attach the diagnostics log I just saved — it helps diagnose "
                                                "the issue.)"))
                      ->toString());
    }
    {
        SCOPED_TRACE("cancelled: the plain mail");
        OpenedUrls opened;
        ReportFixture f;
        // The fixture's answer is left unset, so the chooser reports a cancel. The mail still
        // opens, but without the sentence about an attached log.
        handleContactSupportChoice(ContactSupportChoice::saveLogAndWrite, &f.logger);
        EXPECT_TRUE(f.revealed.isEmpty());
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(justWrite)});
    }
    {
        SCOPED_TRACE("just write, then cancel");
        OpenedUrls opened;
        ReportFixture f;
        handleContactSupportChoice(ContactSupportChoice::justWrite, &f.logger);
        // Both choices share one list of opened links, so the single link expected below also
        // proves that cancel opened none.
        handleContactSupportChoice(ContactSupportChoice::cancel, &f.logger);
        EXPECT_TRUE(f.messages.isEmpty());
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(justWrite)});
    }
}

TEST(SupportMail, AlertOffersThreeButtonsInOrderAndActsOnTheClick)
{
    std::unique_ptr<QMessageBox> box(makeContactSupportAlert(nullptr));
    QStringList order;
    for (QAbstractButton* button : box->buttons())
        order << button->objectName();
    // The button box lays them out in this order.
    EXPECT_EQ(order, (QStringList{"saveAndWrite", "justWrite", "cancel"}));
    EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("saveAndWrite"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Save Log && Write…")) << "the & is no mnemonic";
    // Pressing Escape therefore counts as cancel, which opens no mail.
    EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancel"));

    OpenedUrls opened;
    ReportFixture f;
    // Queued before the alert is shown, because the call below blocks in the alert's own event
    // loop. The timer fires inside that loop, finds the alert as the active modal window and
    // clicks, which lets the call return.
    QTimer::singleShot(0, [] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(alert);
        alert->findChild<QPushButton*>(QStringLiteral("justWrite"))->click();
    });
    showContactSupportAlert(nullptr, &f.logger);
    EXPECT_EQ(opened.urls.size(), 1);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(SupportMail, ReviewPageOpensOnlyWhenConfiguredAndOnlyOnTheUsersClick)
{
    // An empty address, plain http and a store's own scheme each give no page; the https address
    // comes back unchanged.
    EXPECT_FALSE(reviewPageURL(QString()));
    EXPECT_FALSE(reviewPageURL(QStringLiteral("http://example.org/review")));
    EXPECT_FALSE(reviewPageURL(QStringLiteral("macappstore://example.org/app")));
    EXPECT_EQ(reviewPageURL(QStringLiteral("https://example.org/review")),
              QUrl(QStringLiteral("https://example.org/review")));

    OpenedUrls opened;
    openAppStoreReview();  // the test build names no review page
    EXPECT_TRUE(opened.urls.isEmpty());

    // Declared ahead of the service, which is given its address and so has to be destroyed first.
    UserDefaults defaults;
    ReviewPromptService review({.defaults = &defaults});
    QWidget window;
    // Without a page no action is installed, yet the first launch is still dated.
    installReviewPrompt(&window, review, std::nullopt);
    EXPECT_FALSE(review.reviewAction()) << "no page, no action";
    EXPECT_TRUE(defaults.date(QStringLiteral("review.firstLaunchAt")));

    const QUrl page(QStringLiteral("https://example.org/review"));
    installReviewPrompt(&window, review, page);
    ASSERT_TRUE(review.reviewAction());
    // Called twice in a row while the first box is still open: the second call must not add
    // another.
    review.reviewAction()();
    review.reviewAction()();
    auto boxes = window.findChildren<QMessageBox*>(QStringLiteral("ReviewPromptDialog"));
    ASSERT_EQ(boxes.size(), 1) << "one box at a time";
    EXPECT_TRUE(boxes[0]->isVisible());
    // Not modal, so the prompt does not block the window it belongs to.
    EXPECT_FALSE(boxes[0]->isModal());
    EXPECT_TRUE(opened.urls.isEmpty()) << "showing the box opens nothing";
    boxes[0]->findChild<QPushButton*>(QStringLiteral("notNow"))->click();
    EXPECT_TRUE(opened.urls.isEmpty());

    // The box was dismissed above, so the action may show one again. The last match is taken, in
    // case the dismissed box is still a child of the window.
    review.reviewAction()();
    boxes = window.findChildren<QMessageBox*>(QStringLiteral("ReviewPromptDialog"));
    ASSERT_FALSE(boxes.isEmpty());
    boxes.last()->findChild<QPushButton*>(QStringLiteral("rate"))->click();
    // One entry for the whole test: the page opened on "rate" alone, not when a box was shown or
    // put off.
    EXPECT_EQ(opened.urls, QList<QUrl>{page});
}

}  // namespace
