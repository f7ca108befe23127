/*
 * Looks up the newest release in an RSS feed and reports whether it is newer than the running
 * build. A check reads the feed address from the settings, insists on https, fetches the feed
 * through the injected function or the network, and hands the response to received(), which parses
 * it and compares build numbers. Every outcome, early refusals included, leaves through finish(),
 * which logs it, emits the signal and then tells the presenter. checking_ is set from just before
 * the fetch until the response arrives, so one check runs at a time.
 */
#include "app/AppUpdater.h"

#include "model/SharedValues.h"
#include "platform/LocalizedFormat.h"
#include "platform/Log.h"
#include "settings/SettingDeclarations.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QXmlStreamReader>
#include <memory>

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcUpdater, "com.tavlo.AppUpdater")

namespace {

bool isSecure(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

UpdateCheckResult failure(const QString& reason)
{
    UpdateCheckResult result;
    result.kind = UpdateCheckResult::Kind::failed;
    result.reason = reason;
    return result;
}

QString malformed()
{
    return localized("update.error.malformed", "The update feed could not be read.");
}

}  // namespace

QString UpdateCheckResult::message() const
{
    switch (kind) {
    case Kind::noFeed:
        return localized("update.noFeed", "No update feed is configured.");
    case Kind::available:
        return localizedFormat("update.available", "Tavlo %@ is available.", {title});
    case Kind::upToDate:
        return localized("update.upToDate", "Tavlo is up to date.");
    case Kind::failed:
        return localizedFormat("update.failed", "Couldn't check for updates: %@", {reason});
    }
    return {};
}

// The highest build wins, wherever it stands in the feed; of builds 5, 9 and 9, the first 9 is
// kept because the comparison is strict.
UpdateFeedParse parseUpdateFeed(const QByteArray& xml)
{
    UpdateFeedParse parse;
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("rss")) {
        parse.error = malformed();
        return parse;
    }
    // Set only between the start and end of an item, so the channel's own title and link are
    // passed over.
    std::optional<UpdateFeedItem> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("item")) {
                item = UpdateFeedItem{};
                // -1 marks a build that is missing, negative or not a number, and keeps the item
                // from being chosen.
                item->build = -1;
            } else if (item && name == QLatin1String("title")) {
                item->title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == QLatin1String("link")) {
                item->link =
                    QUrl(reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed(), QUrl::StrictMode);
            } else if (item && name == QLatin1String("build")) {
                bool ok = false;
                const qint64 build =
                    reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().toLongLong(&ok);
                item->build = ok && build >= 0 ? build : -1;
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && item) {
            // A release page we would open must be https.
            if (!item->title.isEmpty() && isSecure(item->link) && item->build >= 0
                && (!parse.newest || item->build > parse.newest->build))
                parse.newest = *item;
            item.reset();
        }
    }
    // A feed that breaks off halfway counts as unreadable, even if a usable release came before
    // the break.
    if (reader.hasError()) {
        parse.newest.reset();
        parse.error = malformed();
    } else if (!parse.newest) {
        parse.error = localized("update.error.noRelease", "The update feed lists no release.");
    }
    return parse;
}

AppUpdater::AppUpdater(Dependencies dependencies, QObject* parent) : QObject(parent), deps_(std::move(dependencies))
{
    // An empty fetch is left as it is: checkForUpdates() takes it to mean the network.
    if (!deps_.defaults)
        deps_.defaults = &Setting::standardStore();
    if (!deps_.currentBuild)
        deps_.currentBuild = &currentAppBuildNumber;
}

AppUpdater::~AppUpdater() = default;

AppUpdater& AppUpdater::shared()
{
    static AppUpdater* const instance = new AppUpdater();
    return *instance;
}

QString AppUpdater::updateFeedURL() const
{
    return Setting::stored(Setting::updateFeedUrl, *deps_.defaults).value_or(QString()).trimmed();
}

void AppUpdater::checkForUpdates()
{
    // A second call during a check is dropped; its caller gets the signal of the check under way.
    if (checking_)
        return;
    const QString address = updateFeedURL();
    if (address.isEmpty()) {
        finish(UpdateCheckResult{});
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!isSecure(url)) {
        finish(failure(localized("update.error.notHttps", "The update feed address must start with https://.")));
        return;
    }
    // Must come before the fetch: an injected one may answer at once, and setting the flag after
    // received() had cleared it would block all later checks.
    checking_ = true;
    // The answer may come after this object is gone, and is then dropped.
    QPointer<AppUpdater> self(this);
    auto done = [self](const UpdateFeedResponse& response) {
        if (self)
            self->received(response);
    };
    if (deps_.fetch) {
        deps_.fetch(url, std::move(done));
        return;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    fetchOverNetwork(*network_, url, std::move(done));
}

void AppUpdater::received(const UpdateFeedResponse& response)
{
    // Cleared before finish(), so a slot on the signal can start the next check. The size is
    // tested here as well because an injected fetch need not keep to the cap.
    checking_ = false;
    if (response.tooLarge || response.body.size() > kMaxFeedBytes) {
        finish(failure(localized("update.error.tooLarge", "The update feed is larger than 1 MiB.")));
        return;
    }
    if (!response.error.isEmpty()) {
        finish(failure(response.error));
        return;
    }
    const UpdateFeedParse parse = parseUpdateFeed(response.body);
    if (!parse.newest) {
        finish(failure(parse.error));
        return;
    }
    UpdateCheckResult result;
    // An equal build counts as up to date: feed 120 against current 120 offers nothing.
    if (parse.newest->build > deps_.currentBuild()) {
        result.kind = UpdateCheckResult::Kind::available;
        result.title = parse.newest->title;
        result.link = parse.newest->link;
        result.build = parse.newest->build;
    } else {
        result.kind = UpdateCheckResult::Kind::upToDate;
    }
    finish(result);
}

void AppUpdater::finish(const UpdateCheckResult& result)
{
    qCInfo(lcUpdater).noquote() << "Update check:" << result.message();
    emit checkFinished(result);
    if (presenter_)
        presenter_->presentUpdateResult(result);
}

void AppUpdater::fetchOverNetwork(QNetworkAccessManager& network, const QUrl& url,
                                  std::function<void(const UpdateFeedResponse&)> done)
{
    QNetworkRequest request(url);
    // A redirect may not leave https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network.get(request);
    struct State {
        QByteArray body;
        bool tooLarge = false;
        bool timedOut = false;
    };
    auto state = std::make_shared<State>();
    // The transfer timeout starts over whenever data moves, so a trickling server could outlast
    // it; this timer limits the whole exchange. As the reply's child, it goes when the reply does.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    deadline->start(kTimeoutMs);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state] {
        // Never more than one byte past the cap in memory.
        state->body += reply->read(kMaxFeedBytes + 1 - state->body.size());
        // A body of exactly the cap passes; the one extra byte allowed in shows that there is
        // more. The flag is set before abort(), which can emit finished before it returns.
        if (state->body.size() > kMaxFeedBytes) {
            state->tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, done = std::move(done)] {
        UpdateFeedResponse response;
        response.tooLarge = state->tooLarge;
        // The flags are tested before the reply's error, because abort() leaves an error of its
        // own that would hide the real cause. On success, the last read picks up bytes not yet
        // taken by readyRead.
        if (state->timedOut)
            response.error = localized("update.error.timeout", "The update server did not answer within 15 seconds.");
        else if (!state->tooLarge && reply->error() != QNetworkReply::NoError)
            response.error = reply->errorString();
        else if (!state->tooLarge)
            response.body = state->body + reply->read(kMaxFeedBytes + 1 - state->body.size());
        // The reply is still emitting finished here, so it may only be deleted later.
        reply->deleteLater();
        done(response);
    });
}

}  // namespace tavlo
