/*
 * Draws a path on one line, shortened to fit, while keeping the full text for copying, the tooltip
 * and the accessible name. The shortened form is worked out from the current width at each paint
 * and not stored, so a resize needs no extra step. The key and menu handlers both end in
 * copyPath().
 */
#include "backup/views/BackupPathLabel.h"

#include "kit/UiFont.h"
#include "platform/Localized.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace tavlo {

BackupPathLabel::BackupPathLabel(QWidget* parent) : QWidget(parent)
{
    setFont(UiFont::monospaced(kFontSize));
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BackupPathLabel::setPath(const QString& path)
{
    // An owner may set the same path at each redraw; this skips the needless layout and repaint.
    if (path_ == path)
        return;
    path_ = path;
    setAccessibleName(path);
    setToolTip(path);
    updateGeometry();
    update();
}

QString BackupPathLabel::shownText() const
{
    return fontMetrics().elidedText(path_, Qt::ElideMiddle, width());
}

void BackupPathLabel::copyPath() const
{
    QGuiApplication::clipboard()->setText(path_);
}

QSize BackupPathLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Asks for the width of the whole path; minimumSizeHint() lets the layout go down to a short
    // sample.
    return {metrics.horizontalAdvance(path_), metrics.height()};
}

QSize BackupPathLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(QStringLiteral("~/…/Tavlo")), metrics.height()};
}

void BackupPathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shownText());
}

void BackupPathLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyPath();
        event->accept();
        return;
    }
    // Other keys go to the base class, so parent widgets can still get them.
    QWidget::keyPressEvent(event);
}

void BackupPathLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(localized(QStringLiteral("common.copy"), QStringLiteral("Copy")), this, &BackupPathLabel::copyPath);
    menu.exec(event->globalPos());
}

}  // namespace tavlo
