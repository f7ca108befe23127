/*
 * Builds the typing, results and statistics bars as rows of chips over a shared base row. A click
 * changes the settings model or runs a callback handed in by the owner; it doesn't update the chip
 * directly. The model's change signals, and a change of interface language, lead back to a refresh
 * that writes labels, active states and dimming onto the chips. Chips are created with empty
 * labels, so every bar runs its refresh once during construction.
 */
#include "window/StatusBars.h"

#include "appmodel/AppViewModel.h"
#include "kit/Animation.h"
#include "kit/SymbolIcons.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "window/FontDropdown.h"
#include "window/SoundDropdown.h"
#include "window/StatusBarToggle.h"
#include "window/StatusPanelParts.h"

#include <QHBoxLayout>
#include <algorithm>

namespace tavlo {
namespace {

QString statsLabel()
{
    return localized(QStringLiteral("statusbar.toggle.stats"), QStringLiteral("Stats"));
}

// Relabels the chips when the interface language changes.
void followLanguage(QWidget* bar, std::function<void()> relabel)
{
    // The bar is the connection's context object, so Qt drops the connection with the bar and the
    // closure can't run later on its deleted chips.
    QObject::connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, bar,
                     std::move(relabel));
}

}  // namespace

StatusBarRow::StatusBarRow(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this))
{
    row_->setContentsMargins(40, 5, 40, 8);
    row_->setSpacing(10);
}

StatusBarView::StatusBarView(AppViewModel* settings, SoundPackChooser* sounds, QWidget* parent)
    : StatusBarRow(parent), settings_(settings)
{
    setObjectName(QStringLiteral("typingStatusBar"));
    font_ = new FontDropdown(settings, this);
    sound_ = new SoundDropdown(sounds, this);
    // The label starts empty and refresh() fills it in, so the text has one source both at start
    // and after a language change.
    keyHints_ = new StatusBarToggle(
        symbol("keyboard"), {}, true,
        [this] {
            // settings_ is a QPointer and turns null when the model is deleted, so the click
            // handlers test it at the time of the click.
            if (settings_)
                settings_->setShowKeyboardHints(!settings_->showKeyboardHints());
        },
        this);
    fingerHints_ = new StatusBarToggle(
        symbol("hand.raised"), {}, true,
        [this] {
            if (settings_)
                settings_->setShowFingerHints(!settings_->showFingerHints());
        },
        this);
    showKeyboard_ = new StatusBarToggle(
        symbol("keyboard"), {}, true,
        [this] {
            if (settings_)
                settings_->toggleKeyboard();
        },
        this);
    stats_ = new StatusBarToggle(
        symbol("chart.xyaxis.line"), {}, true,
        [this] {
            // The mouse-transparent attribute set in refresh() stops just the mouse. This test
            // keeps the statistics from toggling during a session however the action gets
            // triggered.
            if (settings_ && !sessionActive_)
                settings_->setShowProfile(!settings_->showProfile());
        },
        this);
    // Insertion order is the order from left to right. The stretch added after these four takes
    // the spare width and pushes Show Keyboard and Stats to the right edge.
    for (QWidget* item : std::initializer_list<QWidget*>{font_, sound_, keyHints_, fingerHints_})
        row()->addWidget(item);
    row()->addStretch(1);
    row()->addWidget(showKeyboard_);
    row()->addWidget(stats_);

    if (settings) {
        // These four signals have the same member-pointer type, which lets one braced list hold
        // them, and a plain refresh is enough for them.
        for (auto signal : {&AppViewModel::showKeyboardHintsChanged, &AppViewModel::showFingerHintsChanged,
                            &AppViewModel::showProfileChanged, &AppViewModel::hasAnySessionsChanged})
            connect(settings, signal, this, &StatusBarView::refresh);
        // The keyboard flag has its own slot because it also shows or hides the hint chips and
        // restarts their fade.
        connect(settings, &AppViewModel::showKeyboardChanged, this, &StatusBarView::keyboardChanged);
    }
    followLanguage(this, [this] { refresh(); });
    // Visibility is set directly instead of through keyboardChanged(), so hints that belong on
    // screen at start appear without a fade; hintFade_ already begins at 1.
    const bool keyboard = settings && settings->showKeyboard();
    keyHints_->setVisible(keyboard);
    fingerHints_->setVisible(keyboard);
    refresh();
}

void StatusBarView::setSessionActive(bool active)
{
    if (active == sessionActive_)
        return;
    sessionActive_ = active;
    refresh();
}

void StatusBarView::setOverlayVisible(bool visible)
{
    if (visible == overlayVisible_)
        return;
    overlayVisible_ = visible;
    refresh();
}

void StatusBarView::keyboardChanged()
{
    const bool shown = settings_ && settings_->showKeyboard();
    keyHints_->setVisible(shown);
    fingerHints_->setVisible(shown);
    // The hints come in on the keyboard's spring and leave at once.
    if (shown) {
        // Without the jump to 0 the tween would still stand at 1 from its last rest and there
        // would be nothing to fade. Every step calls refresh(), which turns the value into the
        // chips' dimming.
        hintFade_.jumpTo(0);
        hintFade_.moveTo(1, Motion::onSpring(Animation::keyboardToggleSpring()), [this] { refresh(); });
    } else {
        // The chips are hidden by now. Going back to 1 leaves no half-finished value for later
        // refreshes to multiply in.
        hintFade_.jumpTo(1);
    }
    refresh();
}

void StatusBarView::refresh()
{
    if (!settings_)
        return;
    // Overlay dimming and the hint fade multiply: with an overlay up and the fade halfway, the
    // hints get 0.4 * 0.5 = 0.2. The clamp is there because a spring can overshoot, so a value of
    // 1.05 counts as 1.
    const qreal overlay = overlayVisible_ ? kDimmed : 1.0;
    const qreal hints = overlay * std::clamp(hintFade_.value(), 0.0, 1.0);
    keyHints_->setLabel(localized(QStringLiteral("statusbar.toggle.keyHints"), QStringLiteral("Key Hints")));
    keyHints_->setActive(settings_->showKeyboardHints());
    keyHints_->setDim(hints);
    fingerHints_->setLabel(localized(QStringLiteral("statusbar.toggle.fingerHints"), QStringLiteral("Finger Hints")));
    fingerHints_->setActive(settings_->showFingerHints());
    fingerHints_->setDim(hints);
    showKeyboard_->setLabel(
        localized(QStringLiteral("statusbar.toggle.showKeyboard"), QStringLiteral("Show Keyboard")));
    showKeyboard_->setActive(settings_->showKeyboard());
    showKeyboard_->setDim(overlay);
    // The dropdowns are faded through a graphics effect, while the chips take the same factor
    // through setDim().
    statuspanel::setOpacity(font_, overlay);
    statuspanel::setOpacity(sound_, overlay);
    // Dimming alone doesn't stop clicks, so the same flag makes the left group and Show Keyboard
    // let the mouse through. Stats is left out because it follows the session, not the overlay.
    for (QWidget* item : std::initializer_list<QWidget*>{font_, sound_, keyHints_, fingerHints_, showKeyboard_})
        item->setAttribute(Qt::WA_TransparentForMouseEvents, overlayVisible_);
    stats_->setLabel(statsLabel());
    stats_->setActive(settings_->showProfile());
    // Being enabled depends on stored sessions and is separate from the dimming below: with no
    // sessions the chip is disabled even when it is drawn at full strength.
    stats_->setEnabled(settings_->hasAnySessions());
    stats_->setDim(sessionActive_ ? kDimmed : 1.0);
    stats_->setAttribute(Qt::WA_TransparentForMouseEvents, sessionActive_);
}

namespace {

// The Stats chip of the results and statistics bars: on while the
// statistics show, relabelled with the bar's other chips (`relabel`) on a
// language change.
StatusBarToggle* makeStatsChip(QWidget* bar, AppViewModel* settings, std::function<void()> action,
                               std::function<void()> relabel)
{
    // Calls `relabel` before it returns, so the caller must have created the chips that `relabel`
    // touches before calling this.
    auto* stats = new StatusBarToggle(symbol("chart.xyaxis.line"), {}, true, std::move(action), bar);
    // The language connection is tied to the bar, not to the model, so the closure can still run
    // once the model is gone. The QPointer then reads null and the chip shows as inactive.
    QPointer<AppViewModel> model(settings);
    auto refresh = [stats, model, relabel = std::move(relabel)] {
        relabel();
        stats->setLabel(statsLabel());
        stats->setActive(model && model->showProfile());
    };
    refresh();
    // The lambda is copied into both connections, so it holds no state of its own and reads the
    // model afresh on every run.
    followLanguage(bar, refresh);
    if (settings)
        QObject::connect(settings, &AppViewModel::showProfileChanged, bar, refresh);
    return stats;
}

}  // namespace

ResultsStatusBarView::ResultsStatusBarView(AppViewModel* settings, std::function<void()> onStats,
                                           std::function<void()> onDeleteSession, QWidget* parent,
                                           std::function<void()> onShare)
    : StatusBarRow(parent)
{
    setObjectName(QStringLiteral("resultsStatusBar"));
    delete_ = new StatusBarToggle(symbol("trash"), {}, false, std::move(onDeleteSession), this);
    share_ = new StatusBarToggle(symbol("square.and.arrow.up"), {}, false, std::move(onShare), this);
    share_->setObjectName(kShareChipName);
    // delete_ and share_ have to be assigned above this call, since the relabelling lambda runs
    // inside it. Layout order is independent of that and is set by the addWidget() calls below.
    stats_ = makeStatsChip(this, settings, std::move(onStats), [this] {
        delete_->setLabel(
            localized(QStringLiteral("statusbar.action.deleteSession"), QStringLiteral("Delete Session")));
        share_->setLabel(localized(QStringLiteral("statusbar.action.share"), QStringLiteral("Share")));
    });
    row()->addWidget(delete_);
    row()->addWidget(share_);
    row()->addStretch(1);
    row()->addWidget(stats_);
}

StatsStatusBarView::StatsStatusBarView(AppViewModel* settings, std::function<void()> openFeatureRequestMail,
                                       std::function<void()> showContactSupportAlert, QWidget* parent)
    : StatusBarRow(parent)
{
    setObjectName(QStringLiteral("statsStatusBar"));
    feature_ = new StatusBarToggle(symbol("paperplane.fill"), {}, false, std::move(openFeatureRequestMail), this);
    support_ = new StatusBarToggle(symbol("lifepreserver"), {}, false, std::move(showContactSupportAlert), this);
    QPointer<AppViewModel> model(settings);
    // Toggles the flag instead of clearing it. With the statistics open, showProfile is true and a
    // click sets it to false.
    auto flip = [model] {
        if (model)
            model->setShowProfile(!model->showProfile());
    };
    // As in the results bar, feature_ and support_ must exist before this call, because it labels
    // them at once.
    stats_ = makeStatsChip(this, settings, flip, [this] {
        feature_->setLabel(
            localized(QStringLiteral("statusbar.action.requestFeature"), QStringLiteral("Request a Feature")));
        support_->setLabel(
            localized(QStringLiteral("statusbar.action.contactSupport"), QStringLiteral("Contact Support")));
    });
    row()->addWidget(feature_);
    row()->addWidget(support_);
    row()->addStretch(1);
    row()->addWidget(stats_);
}

}  // namespace tavlo
