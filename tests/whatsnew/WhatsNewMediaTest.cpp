/*
 * Exercises the preview media of the release notes layer by layer: fitting sizes, loading
 * pictures, the network fetcher, the button with its popover, and the video player. Loader and
 * popover tests run on ScriptedFetcher, which records requests and lets the test play the answer
 * by hand, so results can be checked without a network. QtMediaFetcher is tested against
 * LocalMediaServer or a closed port on the loopback address, where the test has to wait for
 * callbacks. Popover tests reach the scripted fetcher through the shared
 * WhatsNewMediaServices::current(), which must be set before a button is clicked. Widget tests
 * pump the event loop between closing a popup and checking that it has gone.
 */
#include "support/WorkClock.h"
#include "whatsnew/DefaultWhatsNewService.h"
#include "whatsnew/QtMediaFetcher.h"
#include "whatsnew/WhatsNewMediaFit.h"
#include "whatsnew/WhatsNewMediaLoader.h"
#include "whatsnew/views/WhatsNewMediaButton.h"
#include "whatsnew/views/WhatsNewMediaPopover.h"
#include "whatsnew/views/WhatsNewPlayerView.h"
#include "whatsnew/views/WhatsNewView.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace tavlo {
namespace {

// The loader tests and testImage() build on this one base, so an address made from it passes the
// loader's check. It ends in a slash because the tests append relative paths directly.
const QString kMediaTestBase = QStringLiteral("https://media.example.test/whatsnew/tavlo/");

// Stands in for the network: fetch() only stores the request and its callbacks, and nothing is
// delivered until a test calls answer() or the callbacks themselves. Calls stay in the list after
// they end or are cancelled, which lets a test send a late answer.
struct ScriptedFetcher final : MediaFetcher {
    struct Call {
        Request request;
        Callbacks callbacks;
        // Shared with the transfer handed to the loader, so the test can still read the flag after
        // the loader has destroyed that transfer.
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    };
    struct ScriptedTransfer final : Transfer {
        std::shared_ptr<bool> cancelled;
        void cancel() override { *cancelled = true; }
    };
    QList<Call> calls;
    QList<QUrl> removed;

    std::unique_ptr<Transfer> fetch(const Request& request, Callbacks callbacks) override
    {
        calls.append({request, std::move(callbacks)});
        auto transfer = std::make_unique<ScriptedTransfer>();
        // Ties the returned transfer to the stored call: cancel() on one is what answer() and the
        // tests see on the other.
        transfer->cancelled = calls.last().cancelled;
        return transfer;
    }
    void removeCached(const QUrl& url) override { removed.append(url); }

    // Answers the last request: headers, the body in chunks, the end.
    void answer(std::optional<int> status, const QByteArray& body, std::optional<qint64> length = std::nullopt,
                qsizetype chunk = 1 << 20)
    {
        // Only the newest request can be answered here; older ones have to be driven through
        // calls[i].callbacks.
        Call& call = calls.last();
        call.callbacks.headers(status, length);
        // The flag is read again before each chunk because the headers or data callback may
        // cancel. With the default chunk of 1 MiB, a body of 10 MiB plus one byte goes out as ten
        // full chunks and a last one of a single byte.
        for (qsizetype at = 0; at < body.size() && !*call.cancelled; at += chunk)
            call.callbacks.data(body.mid(at, chunk));
        // A cancelled transfer gets no end signal, so a result seen after a cancel must have come
        // from the headers or data callback.
        if (!*call.cancelled)
            call.callbacks.finished(std::nullopt);
    }
};

// Encodes a real picture in memory, so the decoding tests depend on no files and the expected size
// is known from the arguments.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims `width` × `height` (the CRC is left as it was).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = pngBytes(1, 1);
    // The PNG signature takes 8 bytes and the length and type of the first chunk 4 each, which
    // puts the big-endian width at offset 16 and the height at 20. The file stays tiny while
    // claiming, say, 100000 × 100000 pixels.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    return bytes;
}

// Folds a result into one string so that a table can hold the expectation: "none" while the
// callback has not run, the pixel size for a picture, otherwise the failure text unchanged.
QString outcome(const std::optional<WhatsNewMediaLoader::Result>& result)
{
    if (!result)
        return QStringLiteral("none");
    if (result->image)
        return QStringLiteral("image %1x%2").arg(result->image->width()).arg(result->image->height());
    return result->failure;
}

TEST(WhatsNewMediaFit, ImagesShrinkToFitAndNeverGrow)
{
    // The box is 700 × 400 and the smaller ratio wins: 2000 × 1000 gives min(0.35, 0.4) = 0.35,
    // hence 700 × 350. For 500 × 1200 the height decides, and the width becomes 166.67. A size
    // with a zero side yields an empty size instead of a division by zero.
    const std::pair<QSizeF, QSizeF> cases[] = {
        {{300, 200}, {300, 200}}, {{2000, 1000}, {700, 350}}, {{500, 1200}, {500.0 / 1200 * 400, 400}},
        {{700, 400}, {700, 400}}, {{10, 0}, {0, 0}},          {{1, 1}, {1, 1}},
    };
    for (const auto& [size, fitted] : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QSizeF got = WhatsNewMediaFit::image(size);
        EXPECT_NEAR(got.width(), fitted.width(), 1e-9);
        EXPECT_NEAR(got.height(), fitted.height(), 1e-9);
    }
}

TEST(WhatsNewMediaFit, VideosAreAlways400High)
{
    // Unlike images, videos are also enlarged: 320 × 240 becomes 533.3 × 400. 1920 × 1080 would be
    // 711.1 wide at that height and is held to 700. An unknown size, with either side zero, takes
    // the full 700 × 400.
    const std::pair<QSizeF, QSizeF> cases[] = {
        {{1920, 1080}, {700, 400}}, {{1080, 1920}, {225, 400}},         {{0, 0}, {700, 400}},
        {{640, 0}, {700, 400}},     {{320, 240}, {400.0 * 4 / 3, 400}},
    };
    for (const auto& [size, fitted] : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QSizeF got = WhatsNewMediaFit::video(size);
        EXPECT_NEAR(got.width(), fitted.width(), 1e-9);
        EXPECT_NEAR(got.height(), fitted.height(), 1e-9);
    }
}

// The order of the checks shows in rows that break two rules at once: an oversized 404 reports
// "oversized", and a 404 carrying a valid PNG reports "HTTP 404" instead of a picture.
TEST(WhatsNewMediaLoader, SizeThenStatusThenDecoding)
{
    const QUrl url(kMediaTestBase + "1.1.5/demo-books.png");
    const QByteArray garbage(1000, 'x');
    // kMaxBytes itself is still allowed. This body passes the size check and fails only in
    // decoding, while one byte more is refused for its size.
    const QByteArray atLimit(WhatsNewMediaLoader::kMaxBytes, 'x');
    const QByteArray overLimit(WhatsNewMediaLoader::kMaxBytes + 1, 'x');
    struct Case {
        const char* name;
        std::optional<int> status;
        QByteArray body;
        std::optional<qint64> length;
        const char* expected;
        // How often the loader asks the fetcher to forget the cached answer. Each failing row
        // expects one removal, so that a bad body is not served again from the cache.
        int removals;
        // True only for the oversized rows: the other failures are found after the body has ended,
        // when there is no transfer left to stop.
        bool cancelled;
    };
    // The 399 row marks the border below which a status counts as success, and the row without a
    // status covers answers that did not come over HTTP. The 8193 × 10 row has a small area, so it
    // shows that each side is limited and not just the number of pixels.
    const Case cases[] = {
        {"png", 200, pngBytes(300, 200), std::nullopt, "image 300x200", 0, false},
        {"not http", std::nullopt, pngBytes(3, 2), std::nullopt, "image 3x2", 0, false},
        {"404", 404, pngBytes(3, 2), std::nullopt, "HTTP 404", 1, false},
        {"399", 399, pngBytes(3, 2), std::nullopt, "image 3x2", 0, false},
        {"garbage", 200, garbage, std::nullopt, "decode", 1, false},
        {"exactly the limit", 200, atLimit, std::nullopt, "decode", 1, false},
        {"one byte more", 200, overLimit, std::nullopt, "oversized", 1, true},
        {"oversized 404", 404, overLimit, std::nullopt, "oversized", 1, true},
        {"declared 20 MiB", 200, QByteArray(), 20 * 1024 * 1024, "oversized", 1, true},
        {"huge picture", 200, pngClaiming(100000, 100000), std::nullopt, "decode", 1, false},
        {"side above 8192", 200, pngClaiming(8193, 10), std::nullopt, "decode", 1, false},
        {"gif", 200, QByteArray("GIF89a") + QByteArray(20, '\0'), std::nullopt, "decode", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fetcher and loader for each row keep the call index at 0 and the removal count
        // free of earlier rows.
        ScriptedFetcher fetcher;
        WhatsNewMediaLoader loader(fetcher, kMediaTestBase);
        std::optional<WhatsNewMediaLoader::Result> result;
        loader.loadImage(url, [&](const WhatsNewMediaLoader::Result& r) { result = r; });
        ASSERT_EQ(fetcher.calls.size(), 1);
        EXPECT_EQ(fetcher.calls[0].request.url, url);
        EXPECT_EQ(fetcher.calls[0].request.userAgent, "Tavlo/WhatsNew");
        fetcher.answer(c.status, c.body, c.length);
        // Read straight after answer() with no event loop in between, so the loader has to report
        // from inside the callbacks.
        EXPECT_EQ(outcome(result), QString::fromUtf8(c.expected));
        EXPECT_EQ(fetcher.removed.size(), c.removals);
        EXPECT_EQ(*fetcher.calls[0].cancelled, c.cancelled);
    }
}

TEST(WhatsNewMediaLoader, OversizedStopsTheTransferBeforeTheLastChunkAndADeclaredLengthBeforeAnyBody)
{
    const QUrl url(kMediaTestBase + "1.1.5/x.png");
    ScriptedFetcher fetcher;
    WhatsNewMediaLoader loader(fetcher, kMediaTestBase);
    std::optional<WhatsNewMediaLoader::Result> result;
    loader.loadImage(url, [&](const WhatsNewMediaLoader::Result& r) { result = r; });
    // The reference points into the list of calls and stays valid because this fetcher receives no
    // second request.
    auto& callbacks = fetcher.calls[0].callbacks;
    callbacks.headers(200, std::nullopt);
    const QByteArray chunk(1 << 20, 'x');
    int sent = 0;
    // The bound of 50 ends the loop if the loader does not cancel; the count check then fails
    // instead of the test hanging.
    while (!*fetcher.calls[0].cancelled && sent < 50) {
        callbacks.data(chunk);
        ++sent;
    }
    EXPECT_EQ(sent, 11);  // the eleventh MiB passes 10,485,760 bytes
    EXPECT_EQ(outcome(result), "oversized");

    ScriptedFetcher declared;
    WhatsNewMediaLoader second(declared, kMediaTestBase);
    std::optional<WhatsNewMediaLoader::Result> secondResult;
    second.loadImage(url, [&](const WhatsNewMediaLoader::Result& r) { secondResult = r; });
    // No data callback follows, so the cancel and the result can only come from the declared
    // 20,971,520 bytes.
    declared.calls[0].callbacks.headers(200, 20 * 1024 * 1024);
    EXPECT_TRUE(*declared.calls[0].cancelled);
    EXPECT_EQ(outcome(secondResult), "oversized");
    EXPECT_EQ(declared.removed, QList<QUrl>{url});
}

// A transport error says nothing about the cached copy, so it is kept, whereas a bad status or
// body removes it. The error text reaches the caller unchanged.
TEST(WhatsNewMediaLoader, TransportErrorsKeepTheCacheAndLateAnswersAreDropped)
{
    const QUrl url(kMediaTestBase + "1.1.5/x.png");
    ScriptedFetcher fetcher;
    WhatsNewMediaLoader loader(fetcher, kMediaTestBase);
    std::optional<WhatsNewMediaLoader::Result> result;
    loader.loadImage(url, [&](const WhatsNewMediaLoader::Result& r) { result = r; });
    fetcher.calls[0].callbacks.finished(QStringLiteral("Host media.example.test not found"));
    EXPECT_EQ(outcome(result), "Host media.example.test not found");
    EXPECT_TRUE(fetcher.removed.isEmpty());

    // Cancelled: a late answer reaches nobody.
    result.reset();
    loader.loadImage(url, [&](const WhatsNewMediaLoader::Result& r) { result = r; });
    loader.cancel();
    EXPECT_TRUE(*fetcher.calls[1].cancelled);
    // ScriptedFetcher keeps the callbacks after a cancel, so a complete and valid answer can still
    // be played. It must not produce a result, which means the loader has to drop it itself and
    // not rely on the transfer falling silent.
    fetcher.calls[1].callbacks.headers(200, std::nullopt);
    fetcher.calls[1].callbacks.data(pngBytes(2, 2));
    fetcher.calls[1].callbacks.finished(std::nullopt);
    EXPECT_FALSE(result);
}

// Each address is refused before fetch() is called, and the caller gets "unconfigured" at once.
TEST(WhatsNewMediaLoader, FetchesOnlyUnderTheConfiguredHttpsBase)
{
    struct Case {
        const char* name;
        std::optional<QString> base;
        const char* url;
    };
    // Two rows look right at first sight. The longer host begins with the configured host name, so
    // hosts must match as a whole. The dot dot path begins with the base as text but resolves to
    // /secret.png, outside its folder.
    const Case cases[] = {
        {"no base", std::nullopt, "https://media.example.test/whatsnew/tavlo/1.1.5/x.png"},
        {"http", kMediaTestBase, "http://media.example.test/whatsnew/tavlo/1.1.5/x.png"},
        {"other host", kMediaTestBase, "https://evil.example.test/whatsnew/tavlo/1.1.5/x.png"},
        {"longer host", kMediaTestBase, "https://media.example.test.evil.test/whatsnew/tavlo/x.png"},
        {"file", kMediaTestBase, "file:///etc/passwd"},
        {"qrc", kMediaTestBase, "qrc:/icons/star.svg"},
        {"dot dot", kMediaTestBase, "https://media.example.test/whatsnew/tavlo/../../secret.png"},
        {"placeholder base", QStringLiteral("https://media.invalid/whatsnew/tavlo/"),
         "https://media.example.test/whatsnew/tavlo/1.1.5/x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFetcher fetcher;
        WhatsNewMediaLoader loader(fetcher, c.base);
        std::optional<WhatsNewMediaLoader::Result> result;
        loader.loadImage(QUrl(QString::fromUtf8(c.url)), [&](const WhatsNewMediaLoader::Result& r) { result = r; });
        EXPECT_EQ(outcome(result), "unconfigured");
        EXPECT_TRUE(fetcher.calls.isEmpty());
    }
}

// A one-connection HTTP server on 127.0.0.1 whose answer the test writes.
class LocalMediaServer {
public:
    // Set by the test before fetching; it receives the socket once the request headers are
    // complete and writes the raw HTTP answer.
    std::function<void(QTcpSocket*)> respond;
    // Counted by the test that streams the body, not by the server.
    qint64 sent = 0;
    // Set when the socket disconnects, so it means that the client left only if respond does not
    // disconnect by itself.
    bool closedByClient = false;

    LocalMediaServer()
    {
        // No port is given, so the system picks a free one and url() reads it back; parallel runs
        // do not collide.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { closedByClient = true; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Request headers may arrive in several pieces. They are collected until the blank
                // line that ends them, and only then is the answer written.
                request_ += socket->readAll();
                if (request_.contains("\r\n\r\n") && respond) {
                    auto answer = std::move(respond);
                    answer(socket);
                }
            });
        });
    }
    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(QString::fromUtf8(path)));
    }
    QByteArray request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray request_;
};

// What one fetch reported, in a form a test can wait on and compare.
struct FetchRecord {
    std::optional<int> status;
    std::optional<qint64> length;
    QByteArray body;
    // Two levels: the outer one is empty until the fetch has ended, the inner one is empty when it
    // ended without a transport error and otherwise holds the error text.
    std::optional<std::optional<QString>> finished;
};

// The callbacks keep a reference to the record, so it must outlive the transfer. The tests declare
// the record first, which makes it the last to be destroyed.
MediaFetcher::Callbacks recording(FetchRecord& record)
{
    return {[&record](std::optional<int> status, std::optional<qint64> length) {
                record.status = status;
                record.length = length;
            },
            [&record](const QByteArray& chunk) { record.body += chunk; },
            [&record](const std::optional<QString>& error) { record.finished = error; }};
}

// For the fetcher a 404 is a completed answer: the status is passed on and no error is reported.
// Turning it into a failure is left to the loader.
TEST(WhatsNewMediaFetcher, ReadsABodyAndAnHttpError)
{
    QTemporaryDir cache;
    // The cache lives in a temporary folder of this test, so an answer stored by another run
    // cannot stand in for the request checked below.
    QtMediaFetcher fetcher(cache.path());
    LocalMediaServer server;
    const QByteArray png = pngBytes(30, 20);
    server.respond = [&png](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size())
                      + "\r\nConnection: close\r\n\r\n" + png);
        socket->disconnectFromHost();
    };
    FetchRecord ok;
    // The transfer is kept in a variable while the test waits, because it is the handle that owns
    // the running fetch.
    auto transfer = fetcher.fetch({server.url("a.png"), "Tavlo/WhatsNew"}, recording(ok));
    ASSERT_TRUE(test::waitUntil([&] { return ok.finished.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.length, png.size());
    EXPECT_EQ(ok.body, png);
    EXPECT_EQ(*ok.finished, std::nullopt);
    EXPECT_TRUE(server.request().contains("User-Agent: Tavlo/WhatsNew\r\n"));

    LocalMediaServer missing;
    missing.respond = [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        socket->disconnectFromHost();
    };
    FetchRecord notFound;
    auto second = fetcher.fetch({missing.url("b.png"), "Tavlo/WhatsNew"}, recording(notFound));
    ASSERT_TRUE(test::waitUntil([&] { return notFound.finished.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(notFound.status, 404);
    EXPECT_EQ(*notFound.finished, std::nullopt);
}

// The answer declares no length, so its size shows only in the bytes received. The data callback
// here applies the loader's limit itself and checks that cancel() really closes the connection.
TEST(WhatsNewMediaFetcher, AnEndlessBodyIsAbortedPastTheLimit)
{
    QTemporaryDir cache;
    QtMediaFetcher fetcher(cache.path());
    LocalMediaServer server;
    // Clears itself when the socket is deleted, so the polling below does not touch a dead socket.
    QPointer<QTcpSocket> streaming;
    server.respond = [&](QTcpSocket* socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
        streaming = socket;
    };
    // A loader on a base that admits the local address, for this test only.
    const QByteArray chunk(256 * 1024, 'x');
    qint64 received = 0;
    bool cancelled = false;
    std::unique_ptr<MediaFetcher::Transfer> transfer;
    MediaFetcher::Callbacks callbacks;
    // An empty std::function throws when called, so the callbacks that do not matter here still
    // get a body.
    callbacks.headers = [](std::optional<int>, std::optional<qint64>) {};
    callbacks.data = [&](const QByteArray& data) {
        received += data.size();
        if (received > WhatsNewMediaLoader::kMaxBytes && !cancelled) {
            cancelled = true;
            // Uses the transfer that fetch() returns further down, so it relies on the data
            // arriving later, from the event loop.
            transfer->cancel();
        }
    };
    callbacks.finished = [](const std::optional<QString>&) {};
    transfer = fetcher.fetch({server.url("endless.png"), "Tavlo/WhatsNew"}, callbacks);
    const qint64 fifty = 50ll * 1024 * 1024;
    // The server writes whenever its buffer drains, until the client leaves.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The polled condition also feeds the stream. A new chunk is written only while less
            // than 256 KiB is waiting, so the count of sent bytes follows what the client takes
            // instead of piling up in memory.
            if (streaming && streaming->state() == QAbstractSocket::ConnectedState
                && streaming->bytesToWrite() < qint64(chunk.size()) && server.sent < fifty) {
                streaming->write(chunk);
                server.sent += chunk.size();
            }
            return server.closedByClient || server.sent >= fifty;
        },
        std::chrono::seconds(60)))
        << "received " << received << " sent " << server.sent;
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(server.closedByClient);
    // The client cancels just past 10 MiB, but data already in the socket buffers counts as sent,
    // so the bound leaves room for it and still lies well below the 50 MiB at which the stream
    // stops.
    EXPECT_LT(server.sent, 30ll * 1024 * 1024);
}

TEST(WhatsNewMediaFetcher, AClosedPortFailsWithAnErrorText)
{
    QTemporaryDir cache;
    QtMediaFetcher fetcher(cache.path());
    // Listening and closing again yields a port that was free a moment ago, so connecting to it is
    // refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    FetchRecord failed;
    auto transfer = fetcher.fetch({QUrl(QStringLiteral("http://127.0.0.1:%1/x.png").arg(port)), "Tavlo/WhatsNew"},
                                  recording(failed));
    ASSERT_TRUE(test::waitUntil([&] { return failed.finished.has_value(); }, std::chrono::seconds(10)));
    // The value is read in the next line, so a fetch that ended without an error has to stop the
    // test here.
    ASSERT_TRUE(failed.finished->has_value());
    EXPECT_FALSE(failed.finished->value().isEmpty());
}

// Points the media preview at a scripted fetcher and the test base.
struct ScriptedMediaServices {
    ScriptedFetcher fetcher;
    explicit ScriptedMediaServices(std::optional<QString> base = kMediaTestBase)
    {
        // The shared services get a pointer to a member, so this object must outlive the popovers
        // that fetch through it. The tests declare it before their window for that reason.
        WhatsNewMediaServices::current().fetcher = &fetcher;
        WhatsNewMediaServices::current().base = std::move(base);
    }
};

// Built under the same base as the scripted services, so the loader accepts the address and a test
// sees the fetch itself.
ReleaseMedia testImage()
{
    return ReleaseMedia::forRelease("1.1.5", "demo-books", ReleaseMedia::Kind::image, kMediaTestBase);
}

// processEvents() does not handle deferred deletions, so they are sent explicitly. Several rounds
// are run because handling an event or deleting a widget may post further ones.
void settleMedia()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(WhatsNewMediaButton, SymbolTooltipAndHintPerKind)
{
    const QColor tint(Qt::red);
    WhatsNewMediaButton video(ReleaseMedia::forRelease("1.1.4", "stats-export", ReleaseMedia::Kind::video), tint);
    WhatsNewMediaButton image(testImage(), tint);
    EXPECT_EQ(video.symbolName(), "play.rectangle.fill");
    EXPECT_EQ(video.toolTip(), "Play a short demo for this change");
    EXPECT_EQ(video.accessibleName(), video.toolTip());
    EXPECT_EQ(image.symbolName(), "camera.viewfinder");
    EXPECT_EQ(image.toolTip(), "Show a screenshot for this change");
    for (const WhatsNewMediaButton* button : {&video, &image}) {
        EXPECT_EQ(button->accessibleDescription(), "Opens a preview with a screenshot or short video for this change");
        EXPECT_EQ(button->size(), QSize(18, 18));
        EXPECT_FALSE(button->isPresented());
    }

    // As a build that names a media address.
    WhatsNewView::overrideMediaAddress(true);
    // The address override and the factory are both in place before the view is built, and the
    // view is then expected to hold one button for each of the eight entries with media.
    WhatsNewView::setMediaButtonFactory([](const ReleaseMedia& media, const QColor& color) -> QWidget* {
        return new WhatsNewMediaButton(media, color);
    });
    WhatsNewView view(DefaultWhatsNewService::embeddedReleases(), {});
    EXPECT_EQ(view.findChildren<WhatsNewMediaButton*>().size(), 8);
    // Both hooks are static and outlast this test, so they are put back for the tests that follow.
    WhatsNewView::setMediaButtonFactory({});
    WhatsNewView::overrideMediaAddress(std::nullopt);
}

// Follows one button through two openings: the first is closed while loading, the second gets its
// picture. The call count shows that the second opening sends a new request.
TEST(WhatsNewMediaPopover, LoadsOnOpenAndDropsTheLoadOnClose)
{
    ScriptedMediaServices services;
    QWidget window;
    window.resize(800, 200);
    auto* button = new WhatsNewMediaButton(testImage(), Qt::red, &window);
    button->move(600, 50);
    window.show();
    settleMedia();

    button->click();
    ASSERT_TRUE(button->isPresented());
    QPointer<WhatsNewMediaPopover> content = button->content();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->state(), WhatsNewMediaPopover::LoadState::loading);
    ASSERT_EQ(services.fetcher.calls.size(), 1);
    // Closing while loading cancels the fetch; a late answer changes nothing.
    button->popup()->close();
    settleMedia();
    EXPECT_FALSE(button->isPresented());
    EXPECT_TRUE(*services.fetcher.calls[0].cancelled);
    // The call is already cancelled, so answer() delivers only the headers and skips the body and
    // the end. Even that must not bring the closed popover back.
    services.fetcher.answer(200, pngBytes(300, 200));
    settleMedia();
    EXPECT_FALSE(button->isPresented());

    // Opening again starts from loading and asks again.
    button->click();
    ASSERT_TRUE(button->isPresented());
    EXPECT_EQ(button->content()->state(), WhatsNewMediaPopover::LoadState::loading);
    ASSERT_EQ(services.fetcher.calls.size(), 2);
    services.fetcher.answer(200, pngBytes(300, 200));
    EXPECT_EQ(button->content()->state(), WhatsNewMediaPopover::LoadState::image);
    auto* face = button->content()->findChild<QWidget*>("whatsnew.media.image");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->size(), QSize(300, 200));
    // The popover adds 24 to the picture in each direction: 300 + 24 and 200 + 24.
    EXPECT_EQ(button->content()->sizeHint(), QSize(324, 224));
    // The button again closes it.
    button->click();
    settleMedia();
    EXPECT_FALSE(button->isPresented());
}

TEST(WhatsNewMediaPopover, FailsAtOnceWithoutAnEndpointAndShowsTheOfflineFace)
{
    // Without a base the loader refuses before fetching, so the popover has already failed when
    // click() returns and no waiting is needed.
    ScriptedMediaServices services(std::nullopt);
    QWidget window;
    window.resize(800, 200);
    auto* button = new WhatsNewMediaButton(testImage(), Qt::red, &window);
    button->move(600, 50);
    window.show();
    settleMedia();
    button->click();
    WhatsNewMediaPopover* content = button->content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->state(), WhatsNewMediaPopover::LoadState::failed);
    EXPECT_EQ(content->failureReason(), "unconfigured");
    EXPECT_TRUE(services.fetcher.calls.isEmpty());
    auto* failed = content->findChild<QWidget*>("whatsnew.media.failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->width(), 260);
    EXPECT_EQ(content->findChild<QLabel*>("whatsnew.media.failed.title")->text(), "Couldn't load preview");
    EXPECT_EQ(content->findChild<QLabel*>("whatsnew.media.failed.body")->text(),
              "Connect to the internet to load the screenshot or video for this change.");
    // Beside the button, on its leading side, the arrow on its left edge.
    PopoverWindow* popup = button->popup();
    // Popup positions are in screen coordinates, so the button's rectangle is mapped to them
    // before comparing.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(popup->edge(), ArrowEdge::leading);
    EXPECT_EQ(popup->arrowTip(), QPoint(anchor.left(), anchor.center().y()));
    EXPECT_LE(popup->geometry().right(), anchor.left());
    popup->close();
    settleMedia();

    // Near the left screen edge it opens on the other side.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // With the window in the screen corner and the button 2 pixels in, the popover has no room on
    // the leading side and has to switch to the trailing one.
    window.move(screen.topLeft());
    button->move(2, 50);
    settleMedia();
    button->click();
    popup = button->popup();
    ASSERT_NE(popup, nullptr);
    const QRect nearEdge(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(popup->edge(), ArrowEdge::trailing);
    EXPECT_GE(popup->geometry().left(), nearEdge.right());
    popup->close();
}

TEST(WhatsNewMediaVideo, GarbageIsUnplayableAndAHiddenPlayerLetsGo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("garbage.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'g'));
    // Closing writes out the buffered bytes, so the player finds the whole file.
    file.close();

    WhatsNewPlayerView player;
    // Without a multimedia backend no load can be judged, so the test is skipped and does not
    // fail.
    if (!player.mediaPlayer()->isAvailable())
        GTEST_SKIP() << "no multimedia backend loads here";
    std::optional<WhatsNewPlayerView::Outcome> outcome;
    player.load(QUrl::fromLocalFile(path), 15000, [&](const WhatsNewPlayerView::Outcome& o) { outcome = o; });
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(outcome->ok);
    EXPECT_FALSE(outcome->failure.isEmpty());
    // Running out of time would also count as a failure with a text. This check makes sure that
    // the file itself was rejected.
    EXPECT_NE(outcome->failure, "timed out");

    // Shown first because hiding a widget that is not visible sends no hide event, and the player
    // could not react to it. Afterwards its source must be empty, so it no longer holds the file.
    player.show();
    player.hide();
    EXPECT_TRUE(player.mediaPlayer()->source().isEmpty());
    EXPECT_NE(player.mediaPlayer()->playbackState(), QMediaPlayer::PlayingState);
}

}  // namespace
}  // namespace tavlo
