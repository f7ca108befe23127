/*
 * Shows the attribution cards in a single dialog that sizes and places itself. show() builds the
 * dialog around a scroll area whose content comes from a builder closure, then fits it, creates
 * its native window, positions it and only then makes it visible. Each step relies on the one
 * before: positioning centres the fitted size and needs the native window to attach a transient
 * parent. The cards paint their own panels from the accessibility preference, and the OK button
 * reaches the dialog through the view's signal.
 */
#include "app/views/ThirdPartyComponentsWindow.h"

#include "app/PlacementAnchor.h"
#include "kit/FittingScrollArea.h"
#include "kit/FlowLayout.h"
#include "kit/KitAccessibility.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "kit/WindowPlacement.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/LocalizedFormat.h"
#include "platform/UrlOpener.h"
#include "settings/LocalizationManager.h"
#include "settings/views/AppLanguageObserver.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace tavlo {
namespace {

// Thins the widget's own text colour, so the description, fill and border follow the palette,
// light or dark.
QColor secondary(const QWidget& widget, qreal alpha)
{
    QColor color = widget.palette().color(QPalette::WindowText);
    color.setAlphaF(alpha);
    return color;
}

// A card's heading, a heading to assistive technologies.
class HeadingLabel final : public QLabel, public AccessibleControl {
public:
    HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        installKitAccessibility();
        // Keeps QLabel from taking a title with markup-like characters for rich text.
        setTextFormat(Qt::PlainText);
        setFont(UiFont::style(UiFont::Style::headline));
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
    QString accessibleText() const override { return text(); }
};

QPushButton* linkButton(const AttributionLink& link, QWidget* parent)
{
    auto* button = new QPushButton(link.title, parent);
    button->setObjectName(QStringLiteral("link"));
    button->setFont(UiFont::system(11));
    button->setIcon(
        SymbolIcons::icon(link.systemImage, SymbolWeight::regular, parent->palette().color(QPalette::ButtonText)));
    button->setIconSize(QSize(12, 12));
    // Push buttons in a dialog are auto-default, so a focused link would otherwise take over the
    // default role from OK.
    button->setAutoDefault(false);
    button->setToolTip(link.tooltip);
    button->setAccessibleDescription(
        localizedFormat("about.thirdParty.a11y.opensInBrowser", "Opens %@ in your browser", {link.tooltip}));
    // The handler holds its own copy of the address, so a later click does not depend on `link`
    // still existing.
    QObject::connect(button, &QPushButton::clicked, button, [url = link.url] { UrlOpener::open(url); });
    return button;
}

}  // namespace

AttributionSection::AttributionSection(const AttributionCard& card, AccessibilityPrefs& prefs, QWidget* parent)
    : QWidget(parent), prefs_(prefs)
{
    setObjectName(QStringLiteral("AttributionSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new HeadingLabel(card.title, this));

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("card"));
    // The panel is a plain QWidget without a paint method of its own; the filter below draws its
    // background.
    panel_->installEventFilter(this);
    auto* inside = new QVBoxLayout(panel_);
    inside->setContentsMargins(12, 12, 12, 12);
    inside->setSpacing(8);
    auto* description = new QLabel(card.description, panel_);
    description->setObjectName(QStringLiteral("description"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setFont(UiFont::style(UiFont::Style::callout));
    QPalette palette = description->palette();
    palette.setColor(QPalette::WindowText, secondary(*this, 0.75));
    description->setPalette(palette);
    inside->addWidget(description);
    if (!card.links.isEmpty()) {
        // The links in rows that wrap like words, leading.
        auto* row = new FlowLayout(8, 6, Qt::AlignLeading);
        row->setObjectName(QStringLiteral("links"));
        row->setContentsMargins(0, 4, 0, 0);
        for (const AttributionLink& link : card.links)
            row->addWidget(linkButton(link, panel_));
        inside->addLayout(row);
    }
    column->addWidget(panel_);
    // Colours are read at paint time, so a repaint is all that a changed preference needs. With
    // the panel as context, the connection ends when the panel does.
    connect(&prefs_, &AccessibilityPrefs::reduceTransparencyChanged, panel_, qOverload<>(&QWidget::update));
}

bool AttributionSection::highContrast() const
{
    return prefs_.reduceTransparency();
}

QColor AttributionSection::fillColor() const
{
    return secondary(*this, highContrast() ? 0.18 : 0.10);
}

std::optional<QColor> AttributionSection::borderColor() const
{
    if (!highContrast())
        return std::nullopt;
    return secondary(*this, 0.4);
}

// Draws the rounded background when the panel is about to paint. Child widgets paint after their
// parent, so the text and buttons end up on top. The event is passed on to the base filter, not
// swallowed.
bool AttributionSection::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && event->type() == QEvent::Paint) {
        QPainter painter(panel_);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the 1 px border falls on whole pixels: a 100 px wide
        // panel gives an outline from 0.5 to 99.5, whose stroke covers 0 to 1 and 99 to 100.
        const QRectF shape = QRectF(panel_->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColor());
        painter.drawRoundedRect(shape, 8, 8);
        if (const std::optional<QColor> border = borderColor()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(*border, 1));
            painter.drawRoundedRect(shape, 8, 8);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The sections keep a reference to `prefs`, so it must outlive the view. OK only emits okClicked;
// closing is left to whoever connects to it.
ThirdPartyComponentsView::ThirdPartyComponentsView(AccessibilityPrefs& prefs, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ThirdPartyComponentsView"));
    setMinimumWidth(kMinimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(14);
    for (const AttributionCard& card : attributionCards())
        column->addWidget(new AttributionSection(card, prefs, this));
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    ok_ = new QPushButton(localized("common.ok", "OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setToolTip(localized("about.thirdParty.closeHelp", "Close this window"));
    ok_->setAccessibleDescription(
        localized("about.thirdParty.a11y.closeHint", "Closes the Third-Party Components window"));
    connect(ok_, &QPushButton::clicked, this, &ThirdPartyComponentsView::okClicked);
    footer->addWidget(ok_);
    column->addLayout(footer);
    // Focus given to the view as a whole lands on OK.
    setFocusProxy(ok_);
}

namespace ThirdPartyComponentsWindow {
namespace {

// The pointer nulls itself when the dialog is destroyed, so closing needs no bookkeeping here.
QPointer<QDialog>& current()
{
    static QPointer<QDialog> open;
    return open;
}

// Wide enough for the view, tall enough for its wrapped texts, as far as
// the screen holds it: the view scrolls on a smaller one.
void fit(QDialog& window)
{
    // The content is measured, not the scroll area around it, since the area could be smaller than
    // what it holds. Without an area the window itself is measured.
    auto* area = window.findChild<FittingScrollArea*>();
    const QWidget* content = area ? area->widget() : &window;
    const int width = std::max(ThirdPartyComponentsView::kMinimumWidth, content->minimumSizeHint().width());
    // Wrapped text gets taller as it gets narrower, so the width has to be settled first.
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    QSize wanted(width, std::max(height, content->minimumSizeHint().height()));
    // A first fitting, only to learn whether the height will be cut. If 460 x 900 is wanted and
    // the result is 700 high, a 14 px scroll bar raises the request to 474 x 900 for the second
    // fitting below.
    const QSize room = WindowPlacement::fitted(window, wanted, placementAnchor());
    // A view that scrolls up and down keeps its width beside the bar.
    if (area && room.height() < wanted.height())
        wanted.rwidth() += area->verticalScrollBar()->sizeHint().width();
    window.setFixedSize(WindowPlacement::fitted(window, wanted, placementAnchor()));
}

}  // namespace

QDialog* window()
{
    return current();
}

// Returns the open dialog, new or existing. The caller does not own it: it deletes itself on
// close.
QDialog* show()
{
    if (QDialog* open = current()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    // No parent, so nothing else frees it. CustomizeWindowHint drops the default title bar
    // buttons, leaving just those listed.
    auto* dialog =
        new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QString::fromLatin1(kIdentifier));
    // The title keeps the language it was opened in.
    dialog->setWindowTitle(localized("about.thirdParty.windowTitle", "Third-Party Components"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> guard(dialog);
    // A builder rather than a finished view: each view it makes gets its own connection from OK to
    // the dialog, so a replacement view closes the window as well.
    auto* content = new AppLanguageObserver([guard] {
        auto* view = new ThirdPartyComponentsView(AccessibilityPrefs::shared());
        QObject::connect(view, &ThirdPartyComponentsView::okClicked, guard.data(), &QDialog::close);
        return view;
    });
    auto* area = new FittingScrollArea(dialog);
    area->setWidget(content);
    layout->addWidget(area);
    // Another language may need more height; refit once its texts are in.
    QObject::connect(
        &LocalizationManager::shared(), &LocalizationManager::localizationDidChange, dialog,
        [guard] {
            if (guard)
                fit(*guard);
        },
        Qt::QueuedConnection);
    // Must come before position(), which reads the window's size to centre it.
    fit(*dialog);
    // The native window, so its QWindow carries the identifier the anchor
    // search reads (Qt would name it "<objectName>Window").
    dialog->winId();
    dialog->windowHandle()->setObjectName(QString::fromLatin1(kIdentifier));
    position(*dialog);
    current() = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // The view is created by the builder, so it has to be looked up here. OK then has the focus
    // instead of the first link.
    if (auto* view = dialog->findChild<ThirdPartyComponentsView*>())
        view->okButton()->setFocus(Qt::ActiveWindowFocusReason);
    return dialog;
}

// Moves the window without changing its size. For an anchor at (100, 100) of 1000 x 800, QRect
// puts the centre at (599, 499), so the window is centred on (599, 479), then shifted if needed to
// stay on the screen.
void position(QDialog& window)
{
    QWindow* anchor = placementAnchor();
    QRect frame(QPoint(), window.size());
    // A window cannot be its own transient parent, so when the anchor is this very window it is
    // treated like having none.
    if (!anchor || anchor == window.windowHandle()) {
        const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (screen)
            frame.moveCenter(screen->availableGeometry().center());
    } else {
        // Over its anchor, also when that one is full screen.
        if (window.windowHandle())
            window.windowHandle()->setTransientParent(anchor);
        // y grows downwards: "above" is minus.
        frame.moveCenter(anchor->geometry().center() - QPoint(0, 20));
        // Taller than a small screen allows over its anchor, it would start
        // above the screen's top, out of reach.
        if (const QScreen* screen = anchor->screen())
            frame = WindowPlacement::keptOnScreen(frame, screen->availableGeometry());
    }
    window.setGeometry(frame);
}

}  // namespace ThirdPartyComponentsWindow

}  // namespace tavlo
