/*
 * Stacks the three status bars in one grid cell and decides which of them shows. Changes to the
 * model's flags or to the typing state go through refresh(), which derives the new visibility with
 * a pure function, compares it with the stored one and fades in or hides just the bars that
 * differ. Bars and their fades are matched by position, in the order typing, statistics, results,
 * and the arrays in the constructor, barOpacity() and refresh() must agree on it. The zone itself
 * paints the band and hairline behind the bars.
 */
#include "window/StatusZone.h"

#include "appmodel/AppViewModel.h"
#include "kit/Animation.h"
#include "kit/KitStyle.h"
#include "settings/SettingDeclarations.h"
#include "window/StatusBars.h"
#include "window/StatusPanelParts.h"

#include <QGridLayout>
#include <QPainter>

namespace tavlo {
namespace {

constexpr qreal kBandOpacity = 0.92;
constexpr qreal kHairlineOpacity = 0.2;

}  // namespace

StatusZoneVisibility statusZoneVisibility(bool showResults, bool showProfile, bool typingActive)
{
    // Results win over the other flags: with results shown and typing active, the results bar,
    // band and hairline are all on. With no results and typing active, everything is off whatever
    // showProfile says.
    StatusZoneVisibility v;
    v.results = showResults;
    v.stats = !showResults && !typingActive && showProfile;
    v.typing = !showResults && !typingActive && !showProfile;
    v.hairline = showResults || !typingActive;
    v.band = showResults || !typingActive;
    return v;
}

StatusZone::StatusZone(AppViewModel* settings, SoundPackChooser* sounds, StatusZoneActions actions, QWidget* parent)
    : QWidget(parent), settings_(settings), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("statusZone"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* stack = new QGridLayout(this);
    // The hairline's pixel on top.
    stack->setContentsMargins(0, 1, 0, 0);
    stack->setSpacing(0);
    typing_ = new StatusBarView(settings, sounds, this);
    stats_ = new StatsStatusBarView(settings, actions_.openFeatureRequestMail, actions_.showContactSupportAlert, this);
    // Stays empty when neither delete callback was given, so the chip gets no action instead of
    // one that does nothing.
    std::function<void()> onDelete;
    if (actions_.deleteShownResult || actions_.confirmDeleteShownResult)
        onDelete = [this] { deleteSession(); };
    results_ = new ResultsStatusBarView(settings, actions_.openStatisticsFromResults, std::move(onDelete), this,
                                        actions_.shareResult);
    for (QWidget* bar : std::initializer_list<QWidget*>{typing_, stats_, results_}) {
        // A hidden bar keeps its place, so the zone's height never jumps.
        QSizePolicy policy = bar->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(policy);
        stack->addWidget(bar, 0, 0);
    }
    if (settings) {
        connect(settings, &AppViewModel::showResultsChanged, this, &StatusZone::refresh);
        connect(settings, &AppViewModel::showProfileChanged, this, &StatusZone::refresh);
        connect(settings, &AppViewModel::isSessionActiveChanged, this,
                [this] { typing_->setSessionActive(settings_ && settings_->isSessionActive()); });
        typing_->setSessionActive(settings->isSessionActive());
    }
    // The first state shows at once.
    visibility_ = statusZoneVisibility(settings && settings->showResults(), settings && settings->showProfile(), false);
    const std::array<bool, 3> shown{visibility_.typing, visibility_.stats, visibility_.results};
    const std::array<QWidget*, 3> bars{typing_, stats_, results_};
    for (size_t i = 0; i < bars.size(); ++i) {
        fades_[i].jumpTo(shown[i] ? 1 : 0);
        bars[i]->setVisible(shown[i]);
    }
}

qreal StatusZone::barOpacity(const QWidget* bar) const
{
    const std::array<const QWidget*, 3> bars{typing_, stats_, results_};
    for (size_t i = 0; i < bars.size(); ++i) {
        // isVisibleTo() asks whether the bar would show if the zone did, so the answer holds even
        // before the window is on screen. An unknown widget gives 0.
        if (bars[i] == bar)
            return bar->isVisibleTo(this) ? fades_[i].value() : 0.0;
    }
    return 0;
}

void StatusZone::setTypingActive(bool active)
{
    if (active == typingActive_)
        return;
    typingActive_ = active;
    refresh();
}

void StatusZone::setCurrentScreen(ContentScreen screen)
{
    typing_->setOverlayVisible(screen == ContentScreen::courseComplete);
}

void StatusZone::refresh()
{
    const StatusZoneVisibility next = statusZoneVisibility(settings_ && settings_->showResults(),
                                                           settings_ && settings_->showProfile(), typingActive_);
    // Some flag changes alter nothing here: flipping showProfile while results show gives an equal
    // state, and the running fades are left alone.
    if (next == visibility_)
        return;
    const std::array<bool, 3> was{visibility_.typing, visibility_.stats, visibility_.results};
    const std::array<bool, 3> now{next.typing, next.stats, next.results};
    // Stored before the bars change, so code reached through show() or hide() already reads the
    // new state.
    visibility_ = next;
    const std::array<QWidget*, 3> bars{typing_, stats_, results_};
    for (size_t i = 0; i < bars.size(); ++i) {
        QWidget* bar = bars[i];
        if (now[i] == was[i])
            continue;
        if (!now[i]) {
            // Gone at once; hiding closes its popovers.
            fades_[i].jumpTo(0);
            // Opacity 1 removes the effect, so a bar hidden in mid-fade keeps no partial opacity.
            statuspanel::setOpacity(bar, 1);
            bar->hide();
            continue;
        }
        // Set before show(), otherwise the bar could be painted once at full strength before its
        // fade begins.
        statuspanel::setOpacity(bar, 0);
        bar->show();
        // Captures bar and i by value because the steps run after this loop has ended. The last
        // step, at 1, drops the effect again.
        fades_[i].moveTo(1, Animation::sessionStateEase(),
                         [this, bar, i] { statuspanel::setOpacity(bar, fades_[i].value()); });
    }
    // The band and hairline belong to the zone's own painting, which the changes to the bars don't
    // cover.
    update();
}

void StatusZone::deleteSession()
{
    if (!settings_ || !settings_->showResults())
        return;
    const bool skip = Setting::value(Setting::skipDeleteResultConfirmation, Setting::standardStore());
    // If the chosen callback is missing, nothing happens; the other one is not used in its place.
    const auto& action = skip ? actions_.deleteShownResult : actions_.confirmDeleteShownResult;
    if (action)
        action();
}

void StatusZone::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ThemeColors c = kit::colors();
    // The band goes first so the hairline lies over it, in the top pixel that the layout's margin
    // keeps free of bars.
    if (visibility_.band)
        painter.fillRect(rect(), kit::withAlpha(c.windowBackground, kBandOpacity));
    if (visibility_.hairline)
        painter.fillRect(QRect(0, 0, width(), 1), kit::withAlpha(c.menuIconInactive, kHairlineOpacity));
}

}  // namespace tavlo
