#include "app/views/AboutWindow.h"

#include "app/PlacementAnchor.h"
#include "app/SupportMail.h"
#include "kit/FittingScrollArea.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "kit/WindowPlacement.h"
#include "platform/BundleInfo.h"
#include "platform/LocalizedFormat.h"
#include "platform/UrlOpener.h"
#include "settings/views/AppLanguageObserver.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavlo {
namespace {

QColor secondaryText(const QWidget& widget)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

QLabel* label(const QString& text, const QFont& font, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A borderless button showing only a symbol.
QToolButton* symbolButton(const char* name, const QString& tip, const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIcons::icon(symbol(name), SymbolWeight::regular, color));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A text link that opens its page in the browser.
QLabel* pageLink(const QString& title, const QUrl& url, QWidget* parent)
{
    auto* link = new QLabel(parent);
    // The desktop's link blue is unreadable on a dark window.
    QColor color = parent->palette().color(QPalette::Link);
    if (parent->palette().color(QPalette::Window).lightness() < 128 && color.lightness() < 150)
        color = color.lighter(190);
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color: %2\">%3</a>")
                      .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), color.name(), title.toHtmlEscaped()));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setFont(UiFont::style(UiFont::Style::body));
    QObject::connect(link, &QLabel::linkActivated, link, [url] { UrlOpener::open(url); });
    return link;
}

}  // namespace

AboutView::AboutView(AboutConfig config, QWidget* parent, const QVariantMap& bundleInfo)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("AboutView"));
    setMinimumWidth(kMinimumWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 25);
    row->setSpacing(20);
    row->setAlignment(Qt::AlignTop);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(QIcon(QStringLiteral(":/app/tavlo.svg")).pixmap(QSize(128, 128), devicePixelRatioF()));
    icon->setFixedSize(128, 128);
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 84));
    icon->setGraphicsEffect(shadow);
    left->addWidget(icon, 0, Qt::AlignHCenter);

    const QColor secondary = secondaryText(*this);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(8);
    caption->setAlignment(Qt::AlignHCenter);
    if (!config_.madeInLabel.isEmpty()) {
        QLabel* madeIn = label(config_.madeInLabel, UiFont::style(UiFont::Style::caption), this);
        madeIn->setObjectName(QStringLiteral("madeIn"));
        QPalette palette = madeIn->palette();
        palette.setColor(QPalette::WindowText, secondary);
        madeIn->setPalette(palette);
        caption->addWidget(madeIn);
    }
    if (config_.websiteURL) {
        QToolButton* website = symbolButton("link", localized("about.openWebsite", "Open Website"), secondary, this);
        website->setObjectName(QStringLiteral("website"));
        connect(website, &QToolButton::clicked, this, [url = *config_.websiteURL] { UrlOpener::open(url); });
        caption->addWidget(website);
    }
    if (!config_.supportEmail.isEmpty()) {
        QToolButton* email = symbolButton(
            "envelope", localizedFormat("about.a11y.email", "Email: %@", {config_.supportEmail}), secondary, this);
        email->setObjectName(QStringLiteral("email"));
        connect(email, &QToolButton::clicked, this, [] { openSupportMail(QString()); });
        caption->addWidget(email);
    }
    left->addLayout(caption);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(13);
    right->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // One line, never cut: a long name widens the panel.
    QLabel* name = label(config_.appName, UiFont::tracked(UiFont::system(28, QFont::DemiBold), 0.5), this);
    name->setObjectName(QStringLiteral("name"));
    name->setWordWrap(false);
    name->setMinimumWidth(name->sizeHint().width());
    right->addWidget(name);

    auto* version = new QHBoxLayout;
    version->setSpacing(4);
    version->addWidget(label(localized("about.versionLabel", "Version:"), UiFont::system(13, QFont::Bold), this));
    QLabel* number = label(BundleInfo::shortVersion(bundleInfo) + QStringLiteral(" (")
                               + BundleInfo::buildNumber(bundleInfo) + QLatin1Char(')'),
                           UiFont::style(UiFont::Style::body), this);
    number->setObjectName(QStringLiteral("version"));
    version->addWidget(number);
    version->addStretch(1);
    right->addLayout(version);

    QLabel* author = label(config_.author, UiFont::style(UiFont::Style::body), this);
    author->setObjectName(QStringLiteral("author"));
    author->setContentsMargins(0, 0, 0, 10);
    right->addWidget(author);

    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    if (config_.privacyURL) {
        QLabel* privacy = pageLink(localized("about.privacyPolicy", "Privacy Policy"), *config_.privacyURL, this);
        privacy->setObjectName(QStringLiteral("privacy"));
        links->addWidget(privacy);
    }
    if (config_.termsURL) {
        QLabel* terms = pageLink(localized("about.termsOfUse", "Terms of Use (EULA)"), *config_.termsURL, this);
        terms->setObjectName(QStringLiteral("terms"));
        links->addWidget(terms);
    }
    right->addLayout(links);
    right->addStretch(1);
    row->addLayout(right, 1);
    // Never narrower than its rows (the name on one line): a screen too
    // narrow for them scrolls the view rather than cut it.
    setMinimumWidth(std::max(kMinimumWidth, row->minimumSize().width()));
}

AboutWindowController& AboutWindowController::shared()
{
    static AboutWindowController* const instance = new AboutWindowController();
    return *instance;
}

AboutView* AboutWindowController::view() const
{
    // The observer's current content: a replaced one lingers until deleted.
    const auto* content = window_ ? window_->findChild<AppLanguageObserver*>(QStringLiteral("AboutContent")) : nullptr;
    return content ? qobject_cast<AboutView*>(content->content()) : nullptr;
}

void AboutWindowController::show(const AboutConfig& config)
{
    // The language observer rebuilds the view from this configuration, so
    // its own credit lines keep the language they were made in.
    auto* content = new AppLanguageObserver([config] { return new AboutView(config); });
    content->setObjectName(QStringLiteral("AboutContent"));
    if (window_) {
        // The area drops the old content; the panel's layout asks it anew.
        auto* area = window_->findChild<FittingScrollArea*>();
        area->setWidget(content);
        area->updateGeometry();
        // A child added to a shown window stays hidden until told, and a
        // hidden one has no size to fit.
        content->show();
        refit();
        // Where the user left it, unless that is no longer wholly on the
        // main window's screen.
        WindowPlacement::keepOnScreen(*window_, placementAnchor());
    } else {
        auto* panel = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                               | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        panel->setObjectName(QStringLiteral("TavloAboutWindow"));
        panel->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // A screen narrower than the view (a long name) scrolls it.
        auto* area = new FittingScrollArea(panel);
        area->setWidget(content);
        layout->addWidget(area);
        window_ = panel;
        refit();
        // Centred once; later shows leave it where the user put it.
        WindowPlacement::centreOnScreen(*panel, placementAnchor());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void AboutWindowController::refit()
{
    window_->adjustSize();
    window_->setMinimumSize(window_->sizeHint());
    window_->resize(window_->sizeHint());
}

}  // namespace tavlo
