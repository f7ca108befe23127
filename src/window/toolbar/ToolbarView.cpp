/*
 * Lays out the toolbar as a left and a right row and swaps both when the statistics screen opens
 * or closes. rebuildFace drops the old rows, clears the pointers into them, builds the practice or
 * the statistics face and ends with refresh. After that, signals reach narrow updaters: applyState
 * for visibility and clicks, refreshBadge for the name, refreshProgress for the percentage and
 * followDrillQueue for the chips. These return early on the statistics face, where their widgets
 * do not exist. The session flags and the progress come from callbacks in inputs_, read anew on
 * each update; no signal here announces that they changed.
 */
#include "window/toolbar/ToolbarView.h"

#include "appmodel/AppViewModel.h"
#include "customtext/CustomTextStore.h"
#include "kit/DropdownButton.h"
#include "kit/KeyboardHintButton.h"
#include "kit/KitStyle.h"
#include "kit/LanguageDropdown.h"
#include "kit/LetterChipsRow.h"
#include "kit/UiFont.h"
#include "learn/LearnEngine.h"
#include "learn/views/LessonSelector.h"
#include "platform/Localized.h"
#include "platform/LocalizedFormat.h"
#include "settings/LocalizationManager.h"
#include "text/WordListProvider.h"
#include "window/ContentDropdown.h"
#include "window/LayoutDropdown.h"
#include "window/toolbar/ModeDropdown.h"
#include "window/toolbar/StatsToolbarModel.h"
#include "window/toolbar/StatsToolbarView.h"
#include "window/toolbar/TimeSelector.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kChipFontSize = 13;

QColor chipBorder()
{
    return kit::withAlpha(kit::colors().textError, 0.55);
}

// Hidden, it keeps its place in the layout.
void retainPlace(QWidget* widget)
{
    // sizePolicy returns a copy, so the change counts only once it is set back.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void showLayer(QWidget* layer, LayerState state)
{
    layer->setVisible(state.visible);
    // Layers lie on top of each other in one cell, so one that is visible but not clickable must
    // let the pointer through. The attribute covers its child widgets as well.
    layer->setAttribute(Qt::WA_TransparentForMouseEvents, !state.clickable);
}

ToolbarText* dot(QWidget* parent)
{
    // The colour is passed as a function that paintEvent calls, so a repaint is enough to pick up
    // another palette.
    auto* text = new ToolbarText(
        UiFont::system(16, QFont::Bold), [] { return kit::colors().textUntyped; }, std::nullopt, Qt::ElideNone, parent);
    text->setText(QStringLiteral("·"));
    return text;
}

// What the Smart Drill chips are, for a pointer that rests on them.
QString drillLettersToolTip()
{
    return localized(QStringLiteral("toolbar.drillLetters.tooltip"),
                     QStringLiteral("Smart Drill: words with these letters, your least accurate, are mixed into "
                                    "the practice text."));
}

}  // namespace

// ---- text

ToolbarText::ToolbarText(QFont font, std::function<QColor()> color, std::optional<int> maxWidth,
                         Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent), font_(std::move(font)), color_(std::move(color)), maxWidth_(maxWidth), elide_(elide)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarText::setText(const QString& text)
{
    // refreshProgress comes here on every session change; the same text must not cause a new
    // layout each time.
    if (text == text_)
        return;
    text_ = text;
    // The new text may want another width, which the layout learns from updateGeometry; update
    // repaints even when the width stays the same.
    updateGeometry();
    update();
}

int ToolbarText::naturalWidth() const
{
    return int(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_)));
}

QString ToolbarText::shownText() const
{
    // Only a text with a maximum width is ever shortened. With a maximum of 200, a name 240 wide
    // asks for 200 in sizeHint and is elided here to the width it really got.
    if (!maxWidth_ || naturalWidth() <= width())
        return text_;
    return QFontMetrics(font_).elidedText(text_, elide_, width());
}

QSize ToolbarText::sizeHint() const
{
    const int natural = naturalWidth();
    return {maxWidth_ ? std::min(natural, *maxWidth_) : natural, int(std::ceil(QFontMetricsF(font_).height()))};
}

void ToolbarText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// ---- drill letters

DrillLettersGroup::DrillLettersGroup(QWidget* parent) : QWidget(parent)
{
    kit::ensureInstalled();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chips_ = new LetterChipsRow({}, chipBorder(), kit::colors().keyLabel, kChipFontSize, this);
    layout->addWidget(chips_);
    setToolTip(drillLettersToolTip());
}

void DrillLettersGroup::setLetters(const QStringList& letters)
{
    chips_->setLetters(letters);
}

QString DrillLettersGroup::accessibleText() const
{
    // The letters are read back from the chips, so the spoken list cannot differ from the one
    // shown.
    return localizedFormat(QStringLiteral("toolbar.a11y.drillLettersQueued"),
                           QStringLiteral("Smart drill letters queued: %@"),
                           {chips_->letters().join(QStringLiteral(", "))});
}

// ---- toolbar

ToolbarView::ToolbarView(ToolbarModels models, ToolbarInputs inputs, QWidget* parent)
    : QWidget(parent), models_(models), inputs_(std::move(inputs))
{
    kit::ensureInstalled();
    // One model serves every statistics face: it belongs to the view, not to a row, and so
    // survives rebuildFace.
    statsModel_ = new ProfileStatsToolbarModel(models_.profile, models_.app, this);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(34, 25, 34, 12);
    grid_->setSpacing(0);
    // Needs grid_ and statsModel_, so it comes after both.
    rebuildFace();
    AppViewModel& app = models_.app;
    connect(&app, &AppViewModel::showProfileChanged, this, &ToolbarView::rebuildFace);
    connect(&app, &AppViewModel::modeChanged, this, &ToolbarView::applyState);
    connect(&app, &AppViewModel::selectedWordSetIdChanged, this, &ToolbarView::refreshBadge);
    connect(&app, &AppViewModel::previewWordSetIdChanged, this, &ToolbarView::refreshBadge);
    connect(&models_.texts, &CustomTextStore::entriesChanged, this, &ToolbarView::refreshBadge);
    connect(&models_.words, &WordListProvider::allWordSetsChanged, this, &ToolbarView::refreshBadge);
    // A new language can change the word set's display name, which refreshBadge fetches, and the
    // words of the esc hint, which refresh sets through applyState.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this, [this] {
        refreshBadge();
        refresh();
    });
    // Once per keystroke: only a different queue or progress touches a widget.
    connect(&models_.learn, &LearnEngine::sessionChanged, this, [this] {
        followDrillQueue();
        refreshProgress();
    });
}

void ToolbarView::refresh()
{
    applyState();
    refreshProgress();
}

void ToolbarView::rebuildFace()
{
    const bool profile = models_.app.showProfile();
    // The first call must build whatever the flag says, hence the test of leftRow_. Later a signal
    // that brings no other face keeps the widgets.
    if (leftRow_ && profile == showsProfile_)
        return;
    showsProfile_ = profile;
    for (QWidget* row : {leftRow_, rightRow_}) {
        if (!row)
            continue;
        grid_->removeWidget(row);
        row->hide();
        // Out of the tree now; deleted once a click inside has returned.
        row->setParent(nullptr);
        row->deleteLater();
    }
    // These widgets die with their rows. The updaters take a null pointer to mean that the part is
    // not built, so a widget added to either face has to be cleared here too.
    mode_ = nullptr;
    language_ = nullptr;
    layout_ = nullptr;
    content_ = nullptr;
    timeRow_ = nullptr;
    timeSelector_ = nullptr;
    timeSeparator_ = nullptr;
    drillLetters_ = nullptr;
    lessonSelector_ = nullptr;
    badge_ = nullptr;
    badgeName_ = nullptr;
    badgeProgress_ = nullptr;
    badgeSeparator_ = nullptr;
    badgeChips_ = nullptr;
    escHint_ = nullptr;
    statsBar_ = nullptr;
    statsActions_ = nullptr;

    leftRow_ = new QWidget(this);
    leftRow_->setObjectName(QStringLiteral("leftRow"));
    rightRow_ = new QWidget(this);
    rightRow_->setObjectName(QStringLiteral("rightRow"));
    // One cell for both rows, each at its natural width: a full-width row
    // would take the clicks meant for the other.
    grid_->addWidget(leftRow_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid_->addWidget(rightRow_, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (profile)
        buildStatistics();
    else
        buildPractice();
    // A child created under a parent that is already visible stays hidden until it is shown, which
    // is the case on each later change of face. refresh follows because applyState may have to
    // hide the practice rows' parts again.
    leftRow_->show();
    rightRow_->show();
    refresh();
}

void ToolbarView::buildStatistics()
{
    auto* left = new QHBoxLayout(leftRow_);
    left->setContentsMargins(0, 0, 0, 0);
    // Both rows get the same model, so the bar on the left and the actions on the right follow the
    // same tab.
    statsBar_ = new StatsToolbarBar(*statsModel_, &models_.layouts, leftRow_);
    left->addWidget(statsBar_);
    auto* right = new QHBoxLayout(rightRow_);
    right->setContentsMargins(0, 0, 0, 0);
    statsActions_ = new StatsToolbarActions(*statsModel_, inputs_.onExportStats, rightRow_);
    right->addWidget(statsActions_);
}

void ToolbarView::buildPractice()
{
    AppViewModel& app = models_.app;
    auto* pickers = new QHBoxLayout(leftRow_);
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->setSpacing(8);
    mode_ = new ModeDropdown(app, leftRow_);
    language_ = new LanguageDropdown(app, leftRow_);
    layout_ = new LayoutDropdown(app, models_.layouts, leftRow_);
    content_ = new ContentDropdown(app, models_.words, models_.texts, leftRow_);
    content_->setOpenWindow(inputs_.openWindow);
    for (QWidget* picker : std::initializer_list<QWidget*>{mode_, language_, layout_, content_})
        pickers->addWidget(picker, 0, Qt::AlignVCenter);
    // applyState hides the whole row during a session and the content picker outside practice;
    // with their places kept, nothing else shifts.
    retainPlace(leftRow_);
    retainPlace(content_);

    auto* stack = new QGridLayout(rightRow_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // All layers share cell 0, 0 and keep their size when hidden, so the right row stays as large
    // as its largest layer while sessionLayerState decides which of them show.
    const auto addLayer = [&](QWidget* layer, const char* name) {
        layer->setObjectName(QString::fromLatin1(name));
        retainPlace(layer);
        stack->addWidget(layer, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    };

    timeRow_ = new QWidget(rightRow_);
    auto* time = new QHBoxLayout(timeRow_);
    time->setContentsMargins(0, 0, 6, 0);
    time->setSpacing(6);
    timeSelector_ = new TimeSelector(app, kit::colors().learnAccent, timeRow_);
    timeSeparator_ = dot(timeRow_);
    drillLetters_ = new DrillLettersGroup(timeRow_);
    // The row keeps its right edge: the chips come and go on the left, so
    // the time buttons never move under the pointer.
    time->addWidget(drillLetters_, 0, Qt::AlignVCenter);
    time->addWidget(timeSeparator_, 0, Qt::AlignVCenter);
    time->addWidget(timeSelector_, 0, Qt::AlignVCenter);
    addLayer(timeRow_, "timeRow");

    // A missing callback counts as no session. This is only the starting value; applyState passes
    // later ones to the selector.
    const bool active = inputs_.isSessionActive && inputs_.isSessionActive();
    lessonSelector_ = new LessonSelector(app, models_.learn, active, inputs_.onStartFinalTest, rightRow_);
    addLayer(lessonSelector_, "lessonSelector");

    badge_ = new QWidget(rightRow_);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* badge = new QHBoxLayout(badge_);
    badge->setContentsMargins(0, 0, 6, 0);
    badge->setSpacing(6);
    const auto accent = [] { return kit::colors().learnAccent; };
    // Only the name is capped and elided. The progress has no maximum width, so a long name never
    // costs the percentage its digits.
    badgeName_ = new ToolbarText(UiFont::controlLabel(), accent, kBadgeNameMaxWidth, Qt::ElideRight, badge_);
    badgeName_->setObjectName(QStringLiteral("badgeName"));
    badgeProgress_ = new ToolbarText(UiFont::controlLabel(), accent, std::nullopt, Qt::ElideNone, badge_);
    badgeProgress_->setObjectName(QStringLiteral("badgeProgress"));
    badgeSeparator_ = dot(badge_);
    badgeChips_ = new LetterChipsRow({}, chipBorder(), kit::colors().keyLabel, kChipFontSize, badge_);
    badgeChips_->setToolTip(drillLettersToolTip());
    for (QWidget* part : std::initializer_list<QWidget*>{badgeName_, badgeProgress_, badgeSeparator_, badgeChips_})
        badge->addWidget(part, 0, Qt::AlignVCenter);
    addLayer(badge_, "badge");

    // The hint's action keeps its own copy of the callback and does not need the view.
    std::function<void()> cancel = inputs_.onCancelSession;
    escHint_ = new KeyboardHintButton(
        symbol("escape"), localized(QStringLiteral("toolbar.hint.escKeyLabel"), QStringLiteral("esc")), escAccent(), 0,
        [cancel] {
            if (cancel)
                cancel();
        },
        rightRow_);
    addLayer(escHint_, "escHint");

    // The new chips have not been given any letters yet, so the queue shown on the previous face
    // must not pass for theirs.
    drillQueue_ = {};
    followDrillQueue();
    // layers_ may still hold the state from before this face; the refresh at the end of
    // rebuildFace settles whether the badge shows.
    refreshBadge();
}

QString ToolbarView::escAccent() const
{
    // Without the callback the hint says "cancel".
    if (inputs_.escEndsSession && inputs_.escEndsSession())
        return localized(QStringLiteral("toolbar.hint.endSession"), QStringLiteral("end session"));
    return localized(QStringLiteral("toolbar.hint.cancelSession"), QStringLiteral("cancel"));
}

void ToolbarView::applyState()
{
    // The layer pointers below are null on the statistics face, and its left row must not be
    // hidden by the picker rule.
    if (showsProfile_)
        return;
    const AppMode mode = models_.app.mode();
    const bool active = inputs_.isSessionActive && inputs_.isSessionActive();
    const bool hint = inputs_.showSessionEscHint && inputs_.showSessionEscHint();
    const PickerState pickers = pickerState(mode, active);
    showLayer(leftRow_, pickers.pickers);
    showLayer(content_, pickers.content);
    // Disabling goes further than letting the pointer through: it also shuts out the keyboard.
    content_->setEnabled(pickers.content.clickable);
    // A picker that disappears must not stay marked as open.
    if (!pickers.content.visible)
        content_->button()->setOpen(false);

    layers_ = sessionLayerState(mode, active, hint);
    showLayer(timeRow_, layers_.timeRow);
    showLayer(lessonSelector_, layers_.lessonSelector);
    lessonSelector_->setIsSessionActive(active);
    // The name is applied to a copy. layers_ keeps the plain rule, so refreshBadge can show the
    // badge as soon as a name turns up, without another applyState.
    LayerState badge = layers_.badge;
    badge.visible = badge.visible && hasBadgeName_;
    showLayer(badge_, badge);
    showLayer(escHint_, layers_.escHint);
    // Set on every pass because both the language and the answer of escEndsSession may have
    // changed since the hint was built.
    escHint_->setTexts(localized(QStringLiteral("toolbar.hint.escKeyLabel"), QStringLiteral("esc")), escAccent());
}

std::optional<QString> ToolbarView::currentBadgeName() const
{
    CustomTextStore* texts = &models_.texts;
    const std::shared_ptr<const WordListProvider::Snapshot> sets = models_.words.snapshot();
    // With no snapshot an empty table takes its place: a custom text still gets its name from the
    // store, while a word set gets none.
    return badgeName(
        models_.app.effectiveWordSetId(), [texts](const QString& id) { return texts->textName(id); },
        sets ? sets->byId : QHash<QString, WordSet>());
}

void ToolbarView::refreshBadge()
{
    if (!badgeName_)
        return;
    const std::optional<QString> name = currentBadgeName();
    hasBadgeName_ = name.has_value();
    // No name, no badge: it takes no room either.
    badgeName_->setText(name.value_or(QString()));
    // Combines the same two conditions as applyState: the rule must allow the badge and there must
    // be a name.
    badge_->setVisible(hasBadgeName_ && layers_.badge.visible);
    QSizePolicy policy = badge_->sizePolicy();
    // Overrides what retainPlace set when the layer was added, and sets it again once a name is
    // back.
    policy.setRetainSizeWhenHidden(hasBadgeName_);
    badge_->setSizePolicy(policy);
    refreshProgress();
}

void ToolbarView::refreshProgress()
{
    if (!badgeProgress_)
        return;
    // No callback and no value both mean that there is no progress to show.
    const std::optional<int> percent =
        inputs_.customTextProgressPercent ? inputs_.customTextProgressPercent() : std::nullopt;
    badgeProgress_->setVisible(percent.has_value());
    // The dot is part of the text, so it comes and goes with the number: 42 gives "· 42%".
    if (percent)
        badgeProgress_->setText(QStringLiteral("· ") + QString::number(*percent) + QLatin1Char('%'));
}

void ToolbarView::followDrillQueue()
{
    if (!drillLetters_)
        return;
    const QStringList& queue = models_.learn.session().practiceDrillLetters;
    // An unchanged queue is not enough to stop. On a new face an empty queue equals the cleared
    // drillQueue_, yet the separator and chips have not been hidden; the visibility test catches
    // that and lets the first pass through.
    if (queue == drillQueue_ && timeSeparator_->isVisibleTo(timeRow_) == !queue.isEmpty())
        return;
    drillQueue_ = queue;
    const bool shown = !queue.isEmpty();
    // The time row and the badge get the same letters, whichever of them is visible, so the chips
    // are already right when a session starts or ends.
    timeSeparator_->setVisible(shown);
    drillLetters_->setLetters(queue);
    drillLetters_->setVisible(shown);
    badgeSeparator_->setVisible(shown);
    badgeChips_->setLetters(queue);
    badgeChips_->setVisible(shown);
}

}  // namespace tavlo
