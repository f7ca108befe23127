/*
 * Stacks an empty-state page and a scrolling content page and switches between them. The order in
 * which the constructor adds them is what showContent relies on: index 0 is the empty page, index
 * 1 the scroll area. Sections go into a column that ends in a stretch, and addSection needs that
 * stretch to stay the last item.
 */
#include "stats/views/StatsTabShell.h"

#include "kit/StatsEmptyState.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavlo {

StatsTabShell::StatsTabShell(const QString& emptyIcon, const QString& emptyTitle, const QString& emptyMessage,
                             QWidget* parent)
    : QWidget(parent)
{
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);

    auto* emptyPage = new QWidget(this);
    auto* centred = new QVBoxLayout(emptyPage);
    centred->setContentsMargins(0, 0, 0, 0);
    empty_ = new StatsEmptyState(emptyIcon, emptyTitle, emptyMessage, StatsEmptyState::Size::large);
    centred->addWidget(empty_, 0, Qt::AlignCenter);
    pages_->addWidget(emptyPage);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content widget follow the viewport's size, so the sections take the tab's width.
    scroll_->setWidgetResizable(true);
    // The window's background shows through.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setSpacing(kSpacing);
    column_->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kBottomMargin);
    // Holds the sections at the top of a tall viewport.
    column_->addStretch(1);
    scroll_->setWidget(content_);
    // setWidget turns the fill on.
    content_->setAutoFillBackground(false);
    pages_->addWidget(scroll_);
    pages_->setCurrentIndex(0);
}

void StatsTabShell::addSection(QWidget* section)
{
    // Inserts before the closing stretch: with only the stretch present the count is 1 and the
    // section goes to index 0, the next one to index 1.
    column_->insertWidget(column_->count() - 1, section);
}

void StatsTabShell::showContent(bool show)
{
    if (show == contentShown_)
        return;
    contentShown_ = show;
    pages_->setCurrentIndex(show ? 1 : 0);
    // Comes after the page switch, so a listener already finds the content page current.
    if (show)
        Q_EMIT contentShown();
}

void StatsTabShell::scrollToTop()
{
    // The bar is hidden but still holds the scroll position, so setting its value moves the
    // content.
    scroll_->verticalScrollBar()->setValue(0);
}

}  // namespace tavlo
