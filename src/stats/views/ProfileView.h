#pragma once

#include "kit/KitAccessibility.h"
#include "settings/SpeedUnit.h"
#include "stats/models/StatsVocabulary.h"
#include "stats/views/OnViewSession.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedLayout;
class QVariantAnimation;

namespace tavlo {

class AppViewModel;
class ProfileViewModel;
class SessionStore;
class WordListProvider;

// How the statistics screen makes its tabs; each empty one makes the real
// tab. Tests pass recording ones.
struct ProfileTabFactories {
    // A Learn tab and how it takes a new speed unit in place.
    struct LearnTab {
        QWidget* widget = nullptr;
        std::function<void(SpeedUnit)> setSpeedUnit;
    };

    std::function<QWidget*(ProfileViewModel&, AppViewModel&, SessionStore&, OnViewSession, int blockGap,
                           QWidget* parent)>
        allHistory;
    std::function<LearnTab(ProfileViewModel&, SessionStore&, OnViewSession, SpeedUnit, QWidget* parent)> learnProgress;
    std::function<QWidget*(ProfileViewModel&, SessionStore&, WordListProvider*, OnViewSession, SpeedUnit,
                           QWidget* parent)>
        practiceStats;
};

// What the statistics screen shows while the profile has no session: the
// bar chart symbol (32 px, dashboardLabelFaint), "No sessions yet" (18 px
// medium, dashboardLabel) and "Start typing to see your stats here." (14 px,
// dashboardLabelDim), 8 apart, centred in the whole widget. One element for
// assistive technologies, reading title and message. GUI thread.
class ProfileEmptyState final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kSymbolPixels = 32;
    static constexpr int kTitlePixels = 18;
    static constexpr int kMessagePixels = 14;

    explicit ProfileEmptyState(QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& message() const { return message_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

private:
    QString title_;
    QString message_;
};

// The statistics screen's content. One face at a time, in this order: a
// blank page until the window model's first load, the empty state while
// the profile has no session, else the tab `selectedTab` names (All history
// with `blockGap` 12; Learn and Practice with the speed unit in force when
// they are made). A face or tab that is not shown is deleted, not hidden
// (later, as the change may come from inside it). The first load fades the
// new face in over 0.15 s and a tab change cross-fades the two tabs for
// 0.15 s; the first session and the last one's deletion switch at once. A
// new speed unit goes to the Learn tab in place and rebuilds the Practice
// tab; All history follows the unit itself. The models, the store and the
// provider must outlive the view. GUI thread.
class ProfileView final : public QWidget {
    Q_OBJECT
public:
    enum class Face { blank, empty, tab };
    static constexpr int kBlockGap = 12;
    static constexpr int kFadeMilliseconds = 150;

    ProfileView(ProfileViewModel& viewModel, AppViewModel& appViewModel, SessionStore& sessionStore,
                WordListProvider* wordListProvider, OnViewSession onViewSession, ProfileTabFactories factories = {},
                QWidget* parent = nullptr);
    ~ProfileView() override;

    Face face() const { return face_; }
    // The face shown (during a fade the one coming in).
    QWidget* currentPage() const { return page_; }
    // The tab shown; none on the other faces.
    QWidget* currentTab() const { return face_ == Face::tab ? page_.data() : nullptr; }
    // The tab fading out during a cross-fade.
    QWidget* leavingPage() const { return leaving_; }
    QStackedLayout* pages() const { return pages_; }
    bool isFading() const;

private:
    Face wantedFace() const;
    // Replaces the shown face when another one is wanted.
    void followFace(bool fade);
    void crossFadeTab();
    void speedUnitChanged();
    QWidget* makePage(Face face);
    QWidget* makeTab();
    void place(QWidget* page);
    void startFade();
    void finishFade();
    static void discard(QWidget* page);

    ProfileViewModel& viewModel_;
    AppViewModel& appViewModel_;
    SessionStore& sessionStore_;
    QPointer<WordListProvider> wordListProvider_;
    OnViewSession onViewSession_;
    ProfileTabFactories factories_;
    QStackedLayout* pages_;
    QVariantAnimation* fade_;
    Face face_ = Face::blank;
    ProfileTab shownTab_ = ProfileTab::allHistory;
    QPointer<QWidget> page_;
    QPointer<QWidget> leaving_;
    std::function<void(SpeedUnit)> learnSpeedUnit_;
};

}  // namespace tavlo
