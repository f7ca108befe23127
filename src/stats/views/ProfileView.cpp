/*
 * Shows one page for the statistics: blank until loaded, a notice when there are no sessions, or
 * the selected tab. Signals of the view models lead to followFace, crossFadeTab or
 * speedUnitChanged, which have makePage build a fresh page and place put it in the stack. page_ is
 * the current page and leaving_ the one fading out during a tab change. Each of these changes
 * calls finishFade before it swaps pages, so at most one old page is fading at a time. Discarded
 * pages are not kept, and returning to a tab builds it anew.
 */
#include "stats/views/ProfileView.h"

#include "appmodel/AppViewModel.h"
#include "kit/Easing.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"
#include "stats/models/AllHistoryTabViewModel.h"
#include "stats/models/ProfileViewModel.h"
#include "stats/views/AllHistoryTab.h"
#include "stats/views/LearnProgressTab.h"
#include "stats/views/PracticeStatsTab.h"
#include "text/WordListProvider.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tavlo {
namespace {

// The empty state's symbol, in dashboardLabelFaint at each paint.
class ProfileEmptySymbol final : public QWidget {
public:
    explicit ProfileEmptySymbol(QWidget* parent = nullptr) : QWidget(parent)
    {
        // Rounded up and widened by the margin factor, because a widget clips whatever is drawn
        // outside its rectangle.
        const int side = static_cast<int>(std::ceil(ProfileEmptyState::kSymbolPixels * SymbolIcons::kMargin));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolIcons::draw(painter, QRectF(rect()).center(), symbol("chart.bar"), ProfileEmptyState::kSymbolPixels,
                          SymbolWeight::regular, kit::colors().dashboardLabelFaint);
    }
};

// Fills in just the factories the caller left empty, so a single tab can be replaced. Afterwards
// all three are callable, which makeTab relies on.
ProfileTabFactories withRealTabs(ProfileTabFactories f)
{
    if (!f.allHistory)
        f.allHistory = [](ProfileViewModel& vm, AppViewModel& app, SessionStore& store, OnViewSession open, int gap,
                          QWidget* parent) -> QWidget* {
            return new AllHistoryTab(vm, app, store, std::move(open), gap, {}, parent);
        };
    if (!f.learnProgress)
        f.learnProgress = [](ProfileViewModel& vm, SessionStore& store, OnViewSession open, SpeedUnit unit,
                             QWidget* parent) {
            // The returned setter may be held longer than the tab lives. The QPointer turns null
            // when the tab is deleted, and the setter then does nothing.
            QPointer<LearnProgressTab> tab = new LearnProgressTab(vm, store, std::move(open), unit, parent);
            return ProfileTabFactories::LearnTab{tab, [tab](SpeedUnit u) {
                                                     if (tab)
                                                         tab->setSpeedUnit(u);
                                                 }};
        };
    if (!f.practiceStats)
        f.practiceStats = [](ProfileViewModel& vm, SessionStore& store, WordListProvider* words, OnViewSession open,
                             SpeedUnit unit, QWidget* parent) -> QWidget* {
            return new PracticeStatsTab(vm, store, words, std::move(open), unit, {}, parent);
        };
    return f;
}

}  // namespace

// ---- ProfileEmptyState

ProfileEmptyState::ProfileEmptyState(QWidget* parent)
    : QWidget(parent),
      title_(localized(QStringLiteral("profile.empty.title"), QStringLiteral("No sessions yet"))),
      message_(
          localized(QStringLiteral("profile.empty.message"), QStringLiteral("Start typing to see your stats here.")))
{
    kit::ensureInstalled();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    // This stretch and the equal one at the end share the spare height, which centres the column
    // vertically.
    column->addStretch(1);
    column->addWidget(new ProfileEmptySymbol(this), 0, Qt::AlignHCenter);
    column->addWidget(new KitText(
        {{title_, UiFont::system(kTitlePixels, QFont::Medium), [] { return kit::colors().dashboardLabel; }}},
        QAccessible::StaticText, Qt::AlignHCenter, this));
    column->addWidget(
        new KitText({{message_, UiFont::system(kMessagePixels), [] { return kit::colors().dashboardLabelDim; }}},
                    QAccessible::StaticText, Qt::AlignHCenter, this));
    column->addStretch(1);
}

QString ProfileEmptyState::accessibleText() const
{
    return title_ + QStringLiteral(", ") + message_;
}

// ---- ProfileView

ProfileView::ProfileView(ProfileViewModel& viewModel, AppViewModel& appViewModel, SessionStore& sessionStore,
                         WordListProvider* wordListProvider, OnViewSession onViewSession, ProfileTabFactories factories,
                         QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      appViewModel_(appViewModel),
      sessionStore_(sessionStore),
      wordListProvider_(wordListProvider),
      onViewSession_(std::move(onViewSession)),
      factories_(withRealTabs(std::move(factories))),
      pages_(new QStackedLayout(this)),
      fade_(new QVariantAnimation(this))
{
    kit::ensureInstalled();
    pages_->setContentsMargins(0, 0, 0, 0);
    // A cross-fade shows two pages in one cell.
    pages_->setStackingMode(QStackedLayout::StackAll);
    fade_->setDuration(kFadeMilliseconds);
    fade_->setEasingCurve(easeInOutCurve());
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // One value drives both pages: at 0.25 the new page has opacity 0.25 and the old one 0.75.
    // Either may lack an effect, as when a face fades in with no page leaving, so both are tested.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toDouble();
        if (page_)
            if (auto* in = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect()))
                in->setOpacity(progress);
        if (leaving_)
            if (auto* out = qobject_cast<QGraphicsOpacityEffect*>(leaving_->graphicsEffect()))
                out->setOpacity(1 - progress);
    });
    connect(fade_, &QVariantAnimation::finished, this, &ProfileView::finishFade);

    // The end of loading fades the new face in; a changed session count swaps it at once.
    connect(&viewModel_, &ProfileViewModel::isLoadedChanged, this, [this] { followFace(true); });
    connect(&viewModel_.allHistory(), &AllHistoryTabViewModel::totalSessionCountChanged, this,
            [this] { followFace(false); });
    connect(&viewModel_, &ProfileViewModel::selectedTabChanged, this, &ProfileView::crossFadeTab);
    connect(&appViewModel_, &AppViewModel::speedUnitChanged, this, &ProfileView::speedUnitChanged);

    // The first page is placed without a fade, and face_ is set so that later signals have
    // something to compare with.
    face_ = wantedFace();
    place(makePage(face_));
}

ProfileView::~ProfileView()
{
    // The pages go with the view; nothing may fade them meanwhile.
    fade_->stop();
}

bool ProfileView::isFading() const
{
    return fade_->state() == QAbstractAnimation::Running;
}

ProfileView::Face ProfileView::wantedFace() const
{
    // Tested before the count, so that a count of 0 during loading does not bring up the empty
    // notice.
    if (!viewModel_.isLoaded())
        return Face::blank;
    if (viewModel_.allHistory().totalSessionCount() == 0)
        return Face::empty;
    return Face::tab;
}

void ProfileView::followFace(bool fade)
{
    const Face wanted = wantedFace();
    // A count going from 5 to 6 still wants the tab, so the page and its state are left alone.
    // Going from 0 to 1 replaces the notice.
    if (wanted == face_)
        return;
    finishFade();
    // The old page goes at once instead of becoming leaving_, so a change of face fades the new
    // page in over nothing.
    discard(page_);
    face_ = wanted;
    place(makePage(face_));
    if (fade)
        startFade();
}

void ProfileView::crossFadeTab()
{
    // While no tab is shown the selection needs no action here, as makeTab reads it when the tab's
    // turn comes.
    if (face_ != Face::tab || viewModel_.selectedTab() == shownTab_)
        return;
    // Must come before leaving_ is set, since finishFade discards whatever leaving_ holds. Going
    // from A to B and on to C in mid-fade drops A, shows B in full and then fades B into C.
    finishFade();
    leaving_ = page_;
    place(makePage(Face::tab));
    startFade();
}

// Only two tabs need the new unit from here: the progress tab takes it through its setter and
// keeps its page, while the practice tab is rebuilt. The history tab is handed the app's view
// model when it is made.
void ProfileView::speedUnitChanged()
{
    if (face_ != Face::tab)
        return;
    if (shownTab_ == ProfileTab::learnProgress) {
        if (learnSpeedUnit_)
            learnSpeedUnit_(appViewModel_.speedUnit());
    } else if (shownTab_ == ProfileTab::practiceStats) {
        // The Practice tab keeps the unit it was made with: a new one, at once.
        finishFade();
        discard(page_);
        place(makePage(Face::tab));
    }
}

QWidget* ProfileView::makePage(Face face)
{
    // The setter belongs to the page being replaced. makeTab sets it again when the new page is
    // the progress tab.
    learnSpeedUnit_ = nullptr;
    switch (face) {
    case Face::blank:
        return new QWidget(this);
    case Face::empty:
        return new ProfileEmptyState(this);
    case Face::tab:
        return makeTab();
    }
    return new QWidget(this);
}

QWidget* ProfileView::makeTab()
{
    // Records what the page was built for; crossFadeTab and speedUnitChanged go by this and not by
    // the view model's present selection.
    shownTab_ = viewModel_.selectedTab();
    QWidget* tab = nullptr;
    switch (static_cast<ProfileTab::Case>(shownTab_)) {
    case ProfileTab::allHistory:
        // onViewSession_ is passed without a move, because later pages need it again.
        tab = factories_.allHistory(viewModel_, appViewModel_, sessionStore_, onViewSession_, kBlockGap, this);
        break;
    case ProfileTab::learnProgress: {
        ProfileTabFactories::LearnTab learn =
            factories_.learnProgress(viewModel_, sessionStore_, onViewSession_, appViewModel_.speedUnit(), this);
        tab = learn.widget;
        learnSpeedUnit_ = std::move(learn.setSpeedUnit);
        break;
    }
    case ProfileTab::practiceStats:
        tab = factories_.practiceStats(viewModel_, sessionStore_, wordListProvider_, onViewSession_,
                                       appViewModel_.speedUnit(), this);
        break;
    }
    // A factory that returns null yields an empty page, so place() can use its argument without a
    // test.
    return tab ? tab : new QWidget(this);
}

void ProfileView::place(QWidget* page)
{
    page_ = page;
    page->setParent(this);
    pages_->addWidget(page);
    // With stacked pages shown together, making this one current also raises it above the page
    // that is leaving.
    pages_->setCurrentWidget(page);
    page->show();
}

void ProfileView::startFade()
{
    // The effects live only while the fade runs: a page under an effect is
    // drawn offscreen at every repaint.
    auto* in = new QGraphicsOpacityEffect(page_);
    // Transparent before the page is next painted, so it does not flash up in full at the start.
    // The widget takes ownership of its effect.
    in->setOpacity(0);
    page_->setGraphicsEffect(in);
    if (leaving_) {
        auto* out = new QGraphicsOpacityEffect(leaving_);
        out->setOpacity(1);
        leaving_->setGraphicsEffect(out);
    }
    fade_->start();
}

// Brings any state to rest: the current page fully opaque, the old one gone. It serves both as the
// animation's normal end and as the way to cut a fade short, and it does no harm when nothing is
// fading. Setting a null effect deletes the one installed.
void ProfileView::finishFade()
{
    fade_->stop();
    if (page_)
        page_->setGraphicsEffect(nullptr);
    discard(leaving_);
    leaving_ = nullptr;
}

// Accepts null, so callers need not test for a page. It leaves page_ pointing at the old widget,
// so a caller that discards page_ must place a new page straight away, as both do.
void ProfileView::discard(QWidget* page)
{
    if (!page)
        return;
    page->setGraphicsEffect(nullptr);
    if (QLayout* layout = page->parentWidget() ? page->parentWidget()->layout() : nullptr)
        layout->removeWidget(page);
    // Hidden now, because deleteLater waits for the event loop. The delay also lets a handler
    // still running inside the page return before the page is destroyed.
    page->hide();
    page->deleteLater();
}

}  // namespace tavlo
