/*
 * Shows the Final Test as a row with two faces, locked and open, chosen by whether `state_` holds
 * a value. The constructor builds the widgets of both faces, and refresh shows one set, hides the
 * other and fills in the figures. Both setters store what they are given and call refresh only
 * when something differs. The tier is supplied by the caller and drives the status icon alone;
 * speed, accuracy and stars come from figures, which combines the stored mission with the live
 * stats.
 */
#include "stats/views/FinalTestRowView.h"

#include "kit/KitStyle.h"
#include "kit/StarRatingView.h"
#include "kit/StatsLabel.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "settings/ThemeManager.h"
#include "stats/views/CourseRowParts.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tavlo {

FinalTestStatusIcon::FinalTestStatusIcon(FinalTestTier tier, QWidget* parent) : QWidget(parent), tier_(tier)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(20);
}

void FinalTestStatusIcon::setTier(FinalTestTier tier)
{
    if (tier == tier_)
        return;
    // The icon's size is the same for each tier, so a repaint is enough and no new layout is
    // needed.
    tier_ = tier;
    update();
}

QString FinalTestStatusIcon::symbolName() const
{
    switch (tier_) {
    case FinalTestTier::perfect:
        return symbol("crown.fill");
    case FinalTestTier::honors:
        return symbol("star.fill");
    case FinalTestTier::passed:
        return symbol("checkmark");
    // `none` leaves the switch for the return below it, so the function also returns a symbol for
    // a value without a case; symbolColor is built the same way.
    case FinalTestTier::none:
        break;
    }
    return symbol("checkmark.seal");
}

QColor FinalTestStatusIcon::symbolColor() const
{
    const ThemeColors colors = kit::colors();
    switch (tier_) {
    case FinalTestTier::perfect:
        return colors.learnAccent;
    case FinalTestTier::honors:
        return colors.starCopper;
    case FinalTestTier::passed:
        return colors.completedGreen;
    case FinalTestTier::none:
        break;
    }
    return kit::withAlpha(colors.textUntyped, 0.5);
}

void FinalTestStatusIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool passed = tier_ == FinalTestTier::passed;
    SymbolIcons::draw(painter, QRectF(rect()).center(), symbolName(), passed ? 9 : 10,
                      passed ? SymbolWeight::bold : SymbolWeight::regular, symbolColor());
}

// `kMissionIndex` is given to the frame as the row's stage, so selection and hover work through
// the number 16 just as they do for a lesson's index.
FinalTestRowView::FinalTestRowView(std::optional<GraduationState> state,
                                   std::optional<LearnProgressTabViewModel::LearnStageStats> liveStats,
                                   FinalTestTier tier, ProfileViewModel& viewModel, StatsHoverState& hoverState,
                                   SpeedUnit speedUnit, QWidget* parent)
    : CourseListRowFrame(kMissionIndex, viewModel, hoverState, parent),
      state_(std::move(state)),
      liveStats_(std::move(liveStats)),
      tier_(tier),
      speedUnit_(speedUnit)
{
    // Its width of 20 equals the status icon's. Only one of the two is visible and a hidden widget
    // takes no room in the layout, so the title starts at the same place locked or open.
    cap_ = new CourseRowSymbol(
        symbol("graduationcap"), 10, false, [] { return kit::withAlpha(kit::colors().textUntyped, 0.4); }, 20);
    addPart(cap_);
    statusIcon_ = new FinalTestStatusIcon(tier_);
    addPart(statusIcon_);
    // The colour callable asks isLocked at each paint, so locking or unlocking needs only a
    // repaint of the title. It captures `this`, which holds because the title is a child of the
    // row.
    title_ = new CourseRowText(
        [] { return localized(QStringLiteral("profile.finalTest.rowTitle"), QStringLiteral("Final Test")); },
        [] { return UiFont::system(12, QFont::Medium); },
        [this] {
            const QColor untyped = kit::colors().textUntyped;
            return isLocked() ? kit::withAlpha(untyped, 0.5) : untyped;
        });
    addPart(title_);
    // The flexible gap: at least the row's spacing, which is above the 4 asked.
    content()->addStretch(1);
    figuresLabel_ = new StatsLabel({});
    addPart(figuresLabel_);
    stars_ = new StarRatingView(0, 8, 1);
    stars_->setEmptyColor(kit::colors().textUntyped, 0.35);
    addPart(stars_);
    lock_ = new CourseRowSymbol(
        symbol("lock.fill"), 8, false, [] { return kit::withAlpha(kit::colors().textUntyped, 0.3); }, 0);
    addPart(lock_);
    // The stars keep the empty colour they were given, so it must be set again. The cap, title,
    // lock and status icon ask for theirs while painting, so refresh is not needed here.
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            [this] { stars_->setEmptyColor(kit::colors().textUntyped, 0.35); });
    refresh();
}

void FinalTestRowView::setInputs(const std::optional<GraduationState>& state,
                                 const std::optional<LearnProgressTabViewModel::LearnStageStats>& liveStats,
                                 FinalTestTier tier)
{
    // Two empty optionals compare equal, so a row that stays locked with the same stats and tier
    // is left alone.
    if (state == state_ && liveStats == liveStats_ && tier == tier_)
        return;
    state_ = state;
    liveStats_ = liveStats;
    tier_ = tier;
    refresh();
}

void FinalTestRowView::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    speedUnit_ = unit;
    refresh();
}

FinalTestRowFigures FinalTestRowView::figures() const
{
    // With no stored state an empty mission takes its place, so the live stats are still passed on
    // and this can be called on a locked row.
    return finalTestRowFigures(state_ ? state_->finalTest : GraduationMission{}, liveStats_);
}

void FinalTestRowView::refresh()
{
    const bool locked = isLocked();
    const FinalTestRowFigures shown = figures();
    // The cap and the lock belong to the locked face, the status icon and the stars to the open
    // one; all four follow the one `locked` value, so the faces cannot mix.
    cap_->setVisible(locked);
    statusIcon_->setVisible(!locked);
    statusIcon_->setTier(tier_);
    lock_->setVisible(locked);
    stars_->setVisible(!locked);
    stars_->setStars(shown.stars);
    // The lock is tested as well as the speed because live stats can exist without a stored state.
    // Below 1 wpm the accuracy is hidden too.
    figuresLabel_->setVisible(!locked && shown.wpm >= 1);
    StatsLabel::Values values;
    values.wpm = shown.wpm;
    values.accuracy = shown.accuracy;
    values.speedUnit = speedUnit_;
    // Unlike a stage row, the speed here does not depend on the language's group size.
    values.showWpm = true;
    figuresLabel_->setValues(values);
    update();
}

}  // namespace tavlo
