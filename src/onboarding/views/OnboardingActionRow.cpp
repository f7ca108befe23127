/*
 * Builds the row's buttons and step dots, places them by hand and passes presses on to the
 * callbacks held in `params_`. Each change goes through setParams, which stores the new values
 * first, then creates or deletes the optional buttons to match, refreshes titles and dots and ends
 * in layOut. Clicks and window-wide key shortcuts meet in the same press methods, which read
 * `params_` at the moment of the press. A resize only repeats the placing.
 */
#include "onboarding/views/OnboardingActionRow.h"

#include "kit/CelebrationActionRow.h"
#include "onboarding/views/OnboardingPageIndicator.h"

#include <QShortcut>

namespace tavlo {

OnboardingActionRow::OnboardingActionRow(Params params, QWidget* parent) : QWidget(parent)
{
    indicator_ = new OnboardingPageIndicator(params.pageCount, params.currentIndex, this);
    primary_ = new CelebrationButton(
        CelebrationButton::Kind::primary, {}, [this] { pressPrimary(); }, {}, this);
    // Qt reports the main Return and the keypad's Enter as different keys, so each gets its own
    // shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &OnboardingActionRow::pressPrimary);
    }
    // Comes last because setParams uses `primary_` and `indicator_` without a null check.
    setParams(std::move(params));
}

void OnboardingActionRow::setParams(Params params)
{
    params_ = std::move(params);
    if (params_.onBack && !back_) {
        back_ = new CelebrationButton(
            CelebrationButton::Kind::back, {},
            [this] {
                if (params_.onBack) {
                    const auto back = params_.onBack;
                    back();
                }
            },
            {}, this);
        back_->setBackSide(kBackSide);
        // A child created after its parent was shown stays hidden until it is shown itself.
        back_->show();
    } else if (!params_.onBack && back_) {
        delete back_;
        back_ = nullptr;
    }

    // A title without a callback, or a callback without a title, counts as no secondary button.
    const bool hasSecondary = params_.secondaryTitle && params_.onSecondary;
    if (hasSecondary && !secondary_) {
        secondary_ = new CelebrationButton(
            CelebrationButton::Kind::secondary, *params_.secondaryTitle, [this] { pressSecondary(); }, {}, this);
        secondary_->show();
        // Escape lives exactly as long as the button, so without one this row does not claim the
        // key.
        escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape_->setContext(Qt::WindowShortcut);
        connect(escape_, &QShortcut::activated, this, &OnboardingActionRow::pressSecondary);
    } else if (!hasSecondary && secondary_) {
        delete secondary_;
        secondary_ = nullptr;
        delete escape_;
        escape_ = nullptr;
    }
    if (secondary_)
        secondary_->setTitle(*params_.secondaryTitle);

    primary_->setTitle(params_.primaryTitle);
    primary_->setEnabled(params_.primaryEnabled);
    indicator_->setPageCount(params_.pageCount);
    indicator_->setCurrentIndex(params_.currentIndex);
    layOut();
}

void OnboardingActionRow::pressPrimary()
{
    // The shortcuts bypass the button, so its disabled state would not stop them; the check has to
    // be here.
    if (!params_.primaryEnabled || !params_.onPrimary)
        return;
    // Runs a copy: the callback may call setParams, which would replace the stored function while
    // it is running.
    const auto primary = params_.onPrimary;
    primary();  // may rebuild or close the tour
}

void OnboardingActionRow::pressSecondary()
{
    if (!params_.secondaryTitle || !params_.onSecondary)
        return;
    const auto secondary = params_.onSecondary;
    secondary();
}

QRect OnboardingActionRow::rowRect() const
{
    return rect().adjusted(kBleed, kBleed, -kBleed, -kBleed);
}

QSize OnboardingActionRow::sizeHint() const
{
    // The ring margin on both sides of the primary button is taken off, since it hangs outside the
    // row.
    int width = kLeadingSlot + kSpacing + indicator_->sizeHint().width() + kSpacing + primary_->sizeHint().width()
                - 2 * CelebrationButton::kPrimaryRingMargin;
    if (secondary_)
        width += secondary_->sizeHint().width() + kSpacing;
    return {width + 2 * kBleed, kRowHeight + 2 * kBleed};
}

void OnboardingActionRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void OnboardingActionRow::layOut()
{
    const QRect row = rowRect();
    const int midY = row.top() + row.height() / 2;
    if (back_)
        back_->setGeometry(row.left(), midY - kBackSide / 2, kBackSide, kBackSide);

    // The primary button by its fill: its ring margin hangs over the row.
    const int ring = CelebrationButton::kPrimaryRingMargin;
    const QSize primary = primary_->sizeHint();
    const int fillWidth = primary.width() - 2 * ring;
    const int fillHeight = primary.height() - 2 * ring;
    // QRect::right() is the last pixel inside: a row 594 wide from x 3 has right() 596, so its
    // edge is 597 and a fill 100 wide starts at 497.
    const int fillLeft = row.right() + 1 - fillWidth;
    const int fillTop = row.top() + (row.height() - fillHeight) / 2;
    primary_->setGeometry(fillLeft - ring, fillTop - ring, primary.width(), primary.height());

    if (secondary_) {
        const QSize secondary = secondary_->sizeHint();
        secondary_->setGeometry(fillLeft - kSpacing - secondary.width(), midY - secondary.height() / 2,
                                secondary.width(), secondary.height());
    }

    const QSize dots = indicator_->sizeHint();
    indicator_->setGeometry(row.left() + (row.width() - dots.width()) / 2, midY - dots.height() / 2, dots.width(),
                            dots.height());
}

}  // namespace tavlo
