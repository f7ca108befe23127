// The update check: only when asked, only https, the feed capped, and what
// the user is told.
#include "app/AppUpdater.h"
#include "app/views/UpdateDialog.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "support/WorkClock.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

// Drives AppUpdater with replaced dependencies: the fixture supplies the settings, the fetch and
// the build number, and is also the presenter that collects results. A check therefore runs from
// checkForUpdates, through a callback the test holds, to the shown result without touching a
// network, and the test can look at the state before it answers. The size-cap test is the
// exception, using real sockets on the local host. The dialog test skips the updater and clicks
// through message boxes made from results it fills in itself.
QByteArray feed(const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Tavlo</title>" + items + "</channel></rss>";
}

// The build is passed as text so that a case can supply one that is no number. Nothing is escaped,
// so the arguments must already be valid inside XML.
QByteArray item(const char* title, const char* link, const char* build)
{
    return QByteArray("<item><title>") + title + "</title><link>" + link + "</link><build>" + build + "</build></item>";
}

// Sets the body alone; the error and the too-large mark keep their defaults, so the updater has to
// judge the bytes itself.
UpdateFeedResponse body(const QByteArray& bytes)
{
    UpdateFeedResponse response;
    response.body = bytes;
    return response;
}

// An updater at build 45 whose fetch answers with what the test holds.
struct UpdaterFixture : UpdatePresenter {
    UserDefaults defaults;
    QList<QUrl> fetched;
    std::function<void(const UpdateFeedResponse&)> pending;
    // Declared after the settings it points to, so it is destroyed before them. The presenter is
    // set in the constructor's body, when the result list below exists as well.
    std::unique_ptr<AppUpdater> updater = std::make_unique<AppUpdater>(
        AppUpdater::Dependencies{.defaults = &defaults,
                                 .fetch =
                                     [this](const QUrl& url, std::function<void(const UpdateFeedResponse&)> done) {
                                         fetched << url;
                                         // Keeping the callback instead of calling it leaves the
                                         // check open until answer() is called.
                                         pending = std::move(done);
                                     },
                                 .currentBuild = [] { return qint64(45); }});
    QList<UpdateCheckResult> shown;

    UpdaterFixture() { updater->setPresenter(this); }
    void presentUpdateResult(const UpdateCheckResult& result) override { shown << result; }
    // Empties the slot before calling, so a fetch started from within the callback could store its
    // own without being overwritten. Answering with no fetch out calls an empty function, which
    // throws.
    void answer(const UpdateFeedResponse& response) { std::exchange(pending, {})(response); }
};

TEST(AppUpdater, OutcomesOfOneCheck)
{
    struct Case {
        const char* name;
        QVariant address;                            // invalid: unset
        std::optional<UpdateFeedResponse> response;  // none: nothing fetched
        QString message;
    };
    const QVariant https(QStringLiteral("https://example.org/tavlo/feed.xml"));
    // The running build is 45, so of 45, 46 and 40 only 46 is newer; it stands in the middle, so
    // taking simply the first or the last item would fail. With the 46 item dropped for its http
    // page, 45 remains and the answer is "up to date". The oversized feed is well formed and
    // offers build 46, but its 1,048,576 spaces plus the markup exceed 1 MiB, so size is the one
    // reason to refuse it.
    const Case cases[] = {
        {"no address", QVariant(), std::nullopt, QStringLiteral("No update feed is configured.")},
        {"a number is no address", QVariant(qint64(7)), std::nullopt, QStringLiteral("No update feed is configured.")},
        {"http", QVariant(QStringLiteral("http://example.org/feed.xml")), std::nullopt,
         QStringLiteral("Couldn't check for updates: The update feed address must start with https://.")},
        {"a newer build", https,
         body(feed(item("2.1", "https://example.org/2.1", "45") + item("2.2", "https://example.org/2.2", "46")
                   + item("2.0", "https://example.org/2.0", "40"))),
         QStringLiteral("Tavlo 2.2 is available.")},
        {"the same build", https, body(feed(item("2.1", "https://example.org/2.1", "45"))),
         QStringLiteral("Tavlo is up to date.")},
        {"a newer build with an http page is skipped", https,
         body(feed(item("2.2", "http://example.org/2.2", "46") + item("2.1", "https://example.org/2.1", "45"))),
         QStringLiteral("Tavlo is up to date.")},
        {"no usable item", https, body(feed(item("2.2", "https://example.org/2.2", "many"))),
         QStringLiteral("Couldn't check for updates: The update feed lists no release.")},
        {"malformed", https, body("<rss><channel><item><title>2.2</title>"),
         QStringLiteral("Couldn't check for updates: The update feed could not be read.")},
        {"not RSS", https, body("<html><body>hello</body></html>"),
         QStringLiteral("Couldn't check for updates: The update feed could not be read.")},
        {"over 1 MiB", https, body(feed(item("2.2", "https://example.org/2.2", "46") + QByteArray(1024 * 1024, ' '))),
         QStringLiteral("Couldn't check for updates: The update feed is larger than 1 MiB.")},
        {"a network error", https, UpdateFeedResponse{{}, QStringLiteral("Host example.org not found"), false},
         QStringLiteral("Couldn't check for updates: Host example.org not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps addresses, fetches and results from carrying over.
        UpdaterFixture f;
        if (c.address.isValid())
            f.defaults.set(QStringLiteral("SUFeedURL"), c.address);
        f.updater->checkForUpdates();
        if (c.response) {
            ASSERT_EQ(f.fetched, QList<QUrl>{QUrl(https.toString())});
            EXPECT_TRUE(f.shown.isEmpty());
            f.answer(*c.response);
        } else {
            // Without a usable address the result is already there when checkForUpdates returns,
            // with no answer needed.
            EXPECT_TRUE(f.fetched.isEmpty());
        }
        ASSERT_EQ(f.shown.size(), 1);
        EXPECT_EQ(f.shown[0].message(), c.message);
        // Holds after failures too; a check left marked as running would block the next one.
        EXPECT_FALSE(f.updater->isChecking());
    }
}

TEST(AppUpdater, NothingIsSentUntilAskedAndOneCheckAtATime)
{
    UpdaterFixture f;
    f.defaults.setString(QStringLiteral("SUFeedURL"), QStringLiteral("https://example.org/feed.xml"));
    // Gives a check queued by the constructor the chance to run and be noticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.fetched.isEmpty()) << "creating it checks nothing";
    EXPECT_EQ(&AppUpdater::shared(), &AppUpdater::shared());

    f.updater->checkForUpdates();
    f.updater->checkForUpdates();
    EXPECT_EQ(f.fetched.size(), 1);
    // The updater goes while its fetch is out: the late answer reaches no one.
    auto late = std::exchange(f.pending, {});
    f.updater.reset();
    late(body(feed(item("2.2", "https://example.org/2.2", "46"))));
    EXPECT_TRUE(f.shown.isEmpty());
}

TEST(AppUpdater, TheNetworkFetchStopsPastOneMebibyte)
{
    // A local server that sends far more than the cap.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    qint64 sent = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &sent] {
            socket->readAll();
            // The announced length matches what the loop sends: 128 chunks of 64 KiB are 8,388,608
            // bytes, eight times the cap.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 8388608\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            for (int i = 0; i < 128 && socket->state() == QAbstractSocket::ConnectedState; ++i)
                sent += socket->write(chunk);
        });
    });
    QNetworkAccessManager network;
    std::optional<UpdateFeedResponse> response;
    // The address is plain http, which the fetch itself accepts; the https rule is applied
    // earlier, in checkForUpdates.
    AppUpdater::fetchOverNetwork(network, QUrl(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(server.serverPort())),
                                 [&](const UpdateFeedResponse& r) { response = r; });
    // Server and client live on this thread, so neither gets on unless events are processed during
    // the wait.
    ASSERT_TRUE(test::waitUntil([&] { return response.has_value(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(response->tooLarge);
    // The part received before the stop is dropped, so no caller can parse a truncated feed.
    EXPECT_TRUE(response->body.isEmpty());
}

TEST(AppUpdater, DialogsOfTheOutcomes)
{
    UpdateCheckResult available;
    available.kind = UpdateCheckResult::Kind::available;
    available.title = QStringLiteral("2.2");
    available.link = QUrl(QStringLiteral("https://example.org/2.2"));
    QList<QUrl> opened;
    UrlOpener::setHandler([&](const QUrl& url) { opened << url; });
    {
        std::unique_ptr<QMessageBox> box(makeUpdateResultBox(available, nullptr));
        // The unique_ptr owns the box. A click closes it, so deletion on close is switched off to
        // leave a single owner.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(box->text(), QStringLiteral("Tavlo 2.2 is available."));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        EXPECT_EQ(buttons, (QStringList{"Open Release Page", "Later"}));
        box->findChild<QPushButton*>(QStringLiteral("later"))->click();
        // The list is still empty here, so the one address expected in the next block can come
        // only from that block's click.
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        std::unique_ptr<QMessageBox> box(makeUpdateResultBox(available, nullptr));
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        box->findChild<QPushButton*>(QStringLiteral("openReleasePage"))->click();
        EXPECT_EQ(opened, QList<QUrl>{available.link});
    }
    // A default result offers no release, so there is nothing to open and a single button is
    // enough.
    std::unique_ptr<QMessageBox> box(makeUpdateResultBox(UpdateCheckResult{}, nullptr));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(box->buttons().size(), 1);
    // Removes the global handler while the list it refers to still exists.
    UrlOpener::setHandler({});
}

}  // namespace
