/*
 * Implements a titled menu row whose items are numbered in one run across all groups. setGroups
 * stores the groups and the selection, writes the chosen label on the button and rebuilds the
 * menu; a click on an item goes through choose, which only emits the position. The row does not
 * change its own selection: the owner answers the signal by calling setGroups again.
 */
#include "backup/views/PickerRow.h"

#include "kit/SettingsHelpButton.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

#include <cmath>

namespace tavlo {

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

}  // namespace

// ---- PickerMenuButton

PickerMenuButton::PickerMenuButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setCursor(Qt::ArrowCursor);
    setFont(UiFont::style(UiFont::Style::body));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void PickerMenuButton::setValueText(const QString& text)
{
    if (valueText_ == text)
        return;
    // The size hint is computed from this text, so the layout has to be told as well as the
    // painter.
    valueText_ = text;
    updateGeometry();
    update();
}

// The sum mirrors the geometry in paintEvent. A 50 px text gives 8 + 50 + 1 + 8 + 16 + 8 = 91 px,
// and painting leaves 91 - 40 = 51 px for the label, so at this width the text is not elided.
QSize PickerMenuButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up, so the text is never cut by a fraction of a pixel.
    const int width = kPadX + int(std::ceil(metrics.horizontalAdvance(valueText_))) + 1 + kSpacing + kBadge + kPadX;
    const int height = kPadY + std::max(int(std::ceil(metrics.height())), kBadge) + kPadY;
    return QSize(width, height);
}

bool PickerMenuButton::accessiblePress()
{
    // showMenu returns only after the menu has closed, so the caller waits that long for its
    // result.
    showMenu();
    return true;
}

void PickerMenuButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QToolButton::enterEvent(event);
}

void PickerMenuButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QToolButton::leaveEvent(event);
}

void PickerMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const QRectF bounds = QRectF(rect());
    if (hovered_) {
        QPainterPath fill;
        fill.addRoundedRect(bounds, 5, 5);
        painter.fillPath(fill, withAlpha(text, 0.08));
    }
    const QFontMetrics metrics(font());
    // The badge is placed from the right edge and the label takes what is left, so a button
    // narrower than its hint shortens the text and keeps the badge whole.
    const QRectF badge(bounds.right() - kPadX - kBadge, bounds.center().y() - kBadge / 2.0, kBadge, kBadge);
    const QRectF label(bounds.left() + kPadX, bounds.top(), badge.left() - kSpacing - bounds.left() - kPadX,
                       bounds.height());
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(valueText_, Qt::ElideRight, int(label.width())));
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 4, 4);
    painter.fillPath(badgePath, withAlpha(text, 0.10));
    SymbolIcons::draw(painter, badge.center(), symbol("chevron.up.chevron.down"), 9, SymbolWeight::semibold,
                      palette().color(QPalette::PlaceholderText));
}

// ---- PickerRow

PickerRow::PickerRow(LocalizedKey title, LocalizedKey helpMessage, QWidget* parent)
    : QWidget(parent), titleKey_(title), helpKey_(helpMessage)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    title_ = new PickerTitleLabel(this);
    title_->setFont(UiFont::style(UiFont::Style::body));
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(title_);
    layout->addStretch(1);
    button_ = new PickerMenuButton(this);
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent.
    menu_ = new QMenu(button_);
    button_->setMenu(menu_);
    layout->addWidget(button_);
    help_ = new SettingsHelpButton(titleKey_, helpKey_, this);
    layout->addWidget(help_);
    relabel();
}

void PickerRow::relabel()
{
    const QString title = titleKey_.text();
    title_->setText(title);
    button_->setAccessibleTitle(title);
}

void PickerRow::setTitleKey(LocalizedKey title, LocalizedKey helpMessage)
{
    // Keys are compared by their characters, not by pointer, so equal literals from different call
    // sites count as the same row. The text is still looked up again, as the language may have
    // changed.
    if (qstrcmp(titleKey_.key, title.key) == 0 && qstrcmp(helpKey_.key, helpMessage.key) == 0) {
        relabel();
        return;
    }
    titleKey_ = title;
    helpKey_ = helpMessage;
    // The help button holds its keys: a new one for the new row.
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    auto* help = new SettingsHelpButton(titleKey_, helpKey_, this);
    // replaceWidget hands back the old layout item, which the caller must delete; the old button
    // itself survives that and is removed separately, once control is back in the event loop.
    delete layout->replaceWidget(help_, help);
    help_->hide();
    help_->deleteLater();
    help_ = help;
    relabel();
}

void PickerRow::setGroups(const QList<Group>& groups, qsizetype selected)
{
    if (groups_ == groups && selected_ == selected)
        return;
    groups_ = groups;
    selected_ = selected;
    // With groups of two and one labels, selected 2 passes positions 0 and 1 and takes the third
    // label. A selection that matches no position, such as -1, leaves the button text empty and no
    // item checked.
    qsizetype index = 0;
    QString value;
    for (const Group& group : groups_) {
        for (const QString& label : group.labels) {
            if (index++ == selected_)
                value = label;
        }
    }
    button_->setValueText(value);
    rebuildMenu();
}

void PickerRow::choose(qsizetype index)
{
    Q_EMIT chosen(index);
}

void PickerRow::rebuildMenu()
{
    menu_->clear();
    qsizetype index = 0;
    for (const Group& group : std::as_const(groups_)) {
        if (group.title) {
            // A disabled bold header: QMenu::addSection shows no text in
            // some styles.
            QAction* header = menu_->addAction(*group.title);
            header->setEnabled(false);
            QFont bold = menu_->font();
            bold.setBold(true);
            header->setFont(bold);
        }
        for (const QString& label : group.labels) {
            QAction* item = menu_->addAction(label);
            item->setCheckable(true);
            item->setChecked(index == selected_);
            // Headers do not advance the index, so positions count items only. Each handler
            // captures its own copy, because index moves on with the loop.
            const qsizetype position = index++;
            connect(item, &QAction::triggered, this, [this, position] { choose(position); });
        }
    }
}

}  // namespace tavlo
