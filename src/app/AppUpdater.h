#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tavlo {

class UserDefaults;

// The outcome of one update check, with the sentence the user reads.
struct UpdateCheckResult {
    enum class Kind { noFeed, available, upToDate, failed };
    Kind kind = Kind::noFeed;
    QString title;     // available: the release's title ("2.2")
    QUrl link;         // available: its https release page
    qint64 build = 0;  // available: its build number
    QString reason;    // failed: why

    // "Tavlo 2.2 is available.", "Tavlo is up to date.", …
    QString message() const;
};

// Shows a check's outcome; the UI layer installs it. GUI thread.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    virtual void presentUpdateResult(const UpdateCheckResult& result) = 0;
};

// The newest release a feed lists.
struct UpdateFeedItem {
    QString title;
    QUrl link;
    qint64 build = 0;
};
struct UpdateFeedParse {
    std::optional<UpdateFeedItem> newest;
    QString error;  // set when there is no newest item
};
// An RSS 2.0 feed whose items carry <title>, an https <link> and an integer
// <build>; items that lack one are skipped. The one of the highest build,
// or an error when the XML is broken or no item qualifies.
UpdateFeedParse parseUpdateFeed(const QByteArray& xml);

// One GET of the feed. `done` gets the body, or an error text, or
// `tooLarge` when the body passed the cap (the transfer stops there).
struct UpdateFeedResponse {
    QByteArray body;
    QString error;
    bool tooLarge = false;
};
using UpdateFeedFetch = std::function<void(const QUrl& url, std::function<void(const UpdateFeedResponse&)> done)>;

// What the updater is built with; each missing one is the app's own.
struct AppUpdaterDependencies {
    UserDefaults* defaults = nullptr;        // Setting::standardStore()
    UpdateFeedFetch fetch{};                 // AppUpdater::fetchOverNetwork
    std::function<qint64()> currentBuild{};  // currentAppBuildNumber (model/SharedValues.h)
};

// Checks for a newer release, only when asked (Check for Updates…). On this
// platform the package manager installs updates, so the updater never
// downloads or runs anything and never checks on its own: it reads the
// feed named by the application-wide setting "SUFeedURL" (https only,
// 1 MiB, 15 s) and tells the user what it found. Creating it sends nothing.
// One per process (shared(), made at start-up); GUI thread.
class AppUpdater final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;
    static constexpr int kTimeoutMs = 15'000;

    using Dependencies = AppUpdaterDependencies;
    explicit AppUpdater(Dependencies dependencies = {}, QObject* parent = nullptr);
    ~AppUpdater() override;

    static AppUpdater& shared();

    void setPresenter(UpdatePresenter* presenter) { presenter_ = presenter; }

    // The feed address of the setting; empty when none is set.
    QString updateFeedURL() const;
    // The menu's action: one check; ignored while one runs.
    void checkForUpdates();
    bool isChecking() const { return checking_; }

    // The GET that the app uses, capped at kMaxFeedBytes and kTimeoutMs.
    static void fetchOverNetwork(QNetworkAccessManager& network, const QUrl& url,
                                 std::function<void(const UpdateFeedResponse&)> done);

signals:
    void checkFinished(const tavlo::UpdateCheckResult& result);

private:
    void finish(const UpdateCheckResult& result);
    void received(const UpdateFeedResponse& response);

    Dependencies deps_;
    UpdatePresenter* presenter_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;  // made on the first check
    bool checking_ = false;
};

}  // namespace tavlo
