#pragma once

#include "platform/BundleInfo.h"
#include "whatsnew/WhatsNewPresenter.h"
#include "whatsnew/views/ReleaseSectionView.h"

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;

namespace tavlo {

class ReleaseView;

// The What's New window's content: the header (icon, "Tavlo just updated"
// after an update or "What's New in Tavlo" otherwise, the running version), the scrolling list of releases, and the
// footer with "Request a Feature" and Close. Built once per release list; a language change builds a new one (the
// window wraps it in an AppLanguageObserver). The section accents follow the desktop's light or dark preference. GUI
// thread.
class WhatsNewView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onDismiss;
        std::function<void()> onRequestFeature;  // the app's feature-request mail
    };

    static constexpr int kHeaderPadding = 20;
    static constexpr int kIconSize = 64;
    static constexpr int kListSide = 20;
    static constexpr int kListBottom = 24;
    static constexpr int kFirstReleaseTop = 15;
    static constexpr int kDividerGap = 24;

    WhatsNewView(QList<Release> releases, Actions actions, QWidget* parent = nullptr,
                 const QString& version = BundleInfo::shortVersion(),
                 WhatsNewOccasion occasion = WhatsNewOccasion::afterUpdate);

    // The media button of entries with media, for every view built after
    // the call; none shows no button.
    static void setMediaButtonFactory(WhatsNewMediaButtonFactory factory);
    static const WhatsNewMediaButtonFactory& mediaButtonFactory();
    // Media buttons show only when the build names a media address
    // (configuredWhatsNewMediaBase()): without one every preview fails.
    // `named` stands in for the build's answer (tests); none restores it.
    static void overrideMediaAddress(std::optional<bool> named);
    static bool showsMediaButtons();

    QScrollArea* scrollArea() const { return scroll_; }
    QList<ReleaseView*> releaseViews() const { return releaseViews_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* featureRequestButton() const { return featureRequest_; }

private:
    void applyScheme();

    QList<Release> releases_;
    Actions actions_;
    QScrollArea* scroll_ = nullptr;
    QList<ReleaseView*> releaseViews_;
    QPushButton* close_ = nullptr;
    QPushButton* featureRequest_ = nullptr;
};

}  // namespace tavlo
