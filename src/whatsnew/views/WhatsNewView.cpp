/*
 * Builds the release notes content top to bottom in the constructor: a header whose wording
 * depends on the occasion, a scrolling column with one view per release, and a footer whose two
 * buttons call back into the owner. After that only the section accents change, when the desktop
 * switches between light and dark. The media button factory and the override of the build's media
 * address are process-wide and read once during construction, so both have to be set before a view
 * is built.
 */
#include "whatsnew/views/WhatsNewView.h"

#include "kit/UiFont.h"
#include "platform/DesktopColorScheme.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizedText.h"
#include "whatsnew/views/ReleaseView.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavlo {

namespace {

// Created at the first call and shared by the setter and both readers; it starts empty, which
// means no media button.
WhatsNewMediaButtonFactory& storedMediaButtonFactory()
{
    static WhatsNewMediaButtonFactory factory;
    return factory;
}

// Empty means that the build's own configuration decides; a held true or false replaces that
// answer.
std::optional<bool>& mediaAddressOverride()
{
    static std::optional<bool> named;
    return named;
}

QFrame* whatsNewDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("whatsnew.divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // A plain frame line is painted in the WindowText role, so the text colour at 15 % opacity
    // goes there and the divider stays faint.
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::Text);
    color.setAlphaF(0.15f);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

}  // namespace

// Views copy the factory while they are built, so a later call leaves existing ones as they are.
void WhatsNewView::setMediaButtonFactory(WhatsNewMediaButtonFactory factory)
{
    storedMediaButtonFactory() = std::move(factory);
}

const WhatsNewMediaButtonFactory& WhatsNewView::mediaButtonFactory()
{
    return storedMediaButtonFactory();
}

void WhatsNewView::overrideMediaAddress(std::optional<bool> named)
{
    mediaAddressOverride() = named;
}

// Both halves are needed: an override of true with no factory installed still gives false, and a
// factory without a media address does too.
bool WhatsNewView::showsMediaButtons()
{
    const bool named = mediaAddressOverride().value_or(configuredWhatsNewMediaBase().has_value());
    return named && static_cast<bool>(storedMediaButtonFactory());
}

WhatsNewView::WhatsNewView(QList<Release> releases, Actions actions, QWidget* parent, const QString& version,
                           WhatsNewOccasion occasion)
    : QWidget(parent), releases_(std::move(releases)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("whatsnew.view"));
    const bool dark = DesktopColorScheme::shared().prefersDark();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
    header->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("whatsnew.icon"));
    icon->setFixedSize(kIconSize, kIconSize);
    // The pixmap is asked for at the screen's pixel ratio, so 64 points at ratio 2 want 128
    // pixels. A smaller icon is stretched to the label by the scaled contents.
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    icon->setScaledContents(true);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    // Only a run that followed an update says so; a fresh install opened
    // from the Help menu hears what this version brings.
    const bool updated = occasion == WhatsNewOccasion::afterUpdate;
    auto* title = new QLabel(
        updated ? localizedText(QStringLiteral("whatsnew.title"), QStringLiteral("Tavlo just updated"))
                : localizedText(QStringLiteral("whatsnew.title.thisVersion"), QStringLiteral("What's New in Tavlo")),
        this);
    title->setObjectName(QStringLiteral("whatsnew.title"));
    title->setFont(UiFont::system(26, QFont::Bold));
    auto* versionLine =
        new QLabel(updated ? localizedFormat(QStringLiteral("whatsnew.currentversion"),
                                             QStringLiteral("You're now on version %@. Here's what's new."), {version})
                           : localizedFormat(QStringLiteral("whatsnew.currentversion.thisVersion"),
                                             QStringLiteral("You're on version %@. Here's what it brings."), {version}),
                   this);
    versionLine->setObjectName(QStringLiteral("whatsnew.currentversion"));
    versionLine->setFont(UiFont::style(UiFont::Style::body));
    versionLine->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(versionLine);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    // The titles take all the width the icon leaves, which is where the version line wraps.
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(whatsNewDivider(this));

    // The releases.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("whatsnew.list"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("whatsnew.list.content"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(kListSide, 0, kListSide, kListBottom);
    rows->setSpacing(0);
    // An empty factory is handed on when buttons must not show, so the release views need no check
    // of the media address themselves.
    const WhatsNewMediaButtonFactory media = showsMediaButtons() ? mediaButtonFactory() : WhatsNewMediaButtonFactory();
    for (qsizetype i = 0; i < releases_.size(); ++i) {
        // The first release starts 15 px below the header's divider. Each later one is set off by
        // 24 px, the 1 px line and 24 px again, 49 px in all.
        if (i == 0) {
            rows->addSpacing(kFirstReleaseTop);
        } else {
            rows->addSpacing(kDividerGap);
            rows->addWidget(whatsNewDivider(list));
            rows->addSpacing(kDividerGap);
        }
        auto* release = new ReleaseView(releases_[i], dark, media, list);
        // Kept in list order for applyScheme(); the widgets themselves belong to the list's
        // content widget.
        releaseViews_.append(release);
        rows->addWidget(release);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    // The layout has to be in place before this call for the scroll area to size the content. The
    // call also takes ownership of the widget, which was made without a parent.
    scroll_->setWidget(list);
    // Only the list stretches; header and footer keep their own height when the window grows.
    column->addWidget(scroll_, 1);
    column->addWidget(whatsNewDivider(this));

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 16, 20, 16);
    featureRequest_ = new QPushButton(
        localizedText(QStringLiteral("menu.help.requestFeature"), QStringLiteral("Request a Feature")), this);
    featureRequest_->setObjectName(QStringLiteral("whatsnew.feature.request"));
    const QString featureTip =
        localizedText(QStringLiteral("whatsnew.feature.request.tooltip"), QStringLiteral("Send us your feature ideas"));
    featureRequest_->setToolTip(featureTip);
    featureRequest_->setAccessibleDescription(featureTip);
    featureRequest_->setAutoDefault(false);
    // Either callback may be empty, and then the click does nothing.
    connect(featureRequest_, &QPushButton::clicked, this, [this] {
        if (actions_.onRequestFeature)
            actions_.onRequestFeature();
    });
    close_ = new QPushButton(localizedText(QStringLiteral("whatsnew.close"), QStringLiteral("Close")), this);
    close_->setObjectName(QStringLiteral("whatsnew.close"));
    close_->setAccessibleName(close_->text());
    // Drawn as the default button; Return reaches it through the window.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (actions_.onDismiss)
            actions_.onDismiss();
    });
    footer->addWidget(featureRequest_);
    footer->addStretch(1);
    footer->addWidget(close_);
    column->addLayout(footer);

    // Naming this view as the receiver ends the connection with it, which matters because the
    // shared scheme object outlives views that a language change replaces.
    connect(&DesktopColorScheme::shared(), &DesktopColorScheme::prefersDarkChanged, this, &WhatsNewView::applyScheme);
}

// Recolours the existing sections in place instead of rebuilding, so the scroll position survives
// a switch of scheme. The constructor passes the first value to each release view itself, so this
// runs only on changes.
void WhatsNewView::applyScheme()
{
    const bool dark = DesktopColorScheme::shared().prefersDark();
    for (ReleaseView* release : releaseViews_) {
        for (ReleaseSectionView* section : release->sections())
            section->setDark(dark);
    }
}

}  // namespace tavlo
