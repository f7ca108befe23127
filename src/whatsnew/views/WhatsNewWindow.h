#pragma once

#include "whatsnew/WhatsNewPresenter.h"
#include "whatsnew/views/WhatsNewView.h"

#include <QMainWindow>
#include <QPointer>

class QAction;

namespace tavlo {

class AppLanguageObserver;

// The release notes' window: at most one, 500 wide and 560 to 1000 high,
// centred on the active window's screen when it opens, with only a close
// button; its toolbar holds the rate action. Escape (any modifiers) closes
// it while it is the active window, Return presses Close. Its title follows
// the interface language; the content is rebuilt anew on a change. Closing
// deletes it and stores nothing. GUI thread.
class WhatsNewWindow final : public QMainWindow {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRate;            // none: no review page, the action is hidden
        std::function<void()> onRequestFeature;  // the feature-request mail
    };

    static constexpr int kWidth = 500;
    static constexpr int kMinimumHeight = 560;
    static constexpr int kMaximumHeight = 1000;

    // Fronts the open window (keeping its content) or opens one for
    // `releases`, headed for `occasion`; an empty list opens nothing.
    static void present(const QList<Release>& releases, const Actions& actions,
                        WhatsNewOccasion occasion = WhatsNewOccasion::afterUpdate);
    // The open window, if any.
    static WhatsNewWindow* current();

    AppLanguageObserver* contentHost() const;
    WhatsNewView* view() const;
    QAction* rateAction() const { return rate_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WhatsNewWindow(QList<Release> releases, Actions actions, WhatsNewOccasion occasion);
    void retitle();

    QList<Release> releases_;
    Actions actions_;
    WhatsNewOccasion occasion_;
    QAction* rate_ = nullptr;
};

// The presenter the app installs on the coordinator.
class WhatsNewWindowPresenter final : public WhatsNewPresenter {
public:
    explicit WhatsNewWindowPresenter(WhatsNewWindow::Actions actions) : actions_(std::move(actions)) {}
    void present(const QList<Release>& releases, WhatsNewOccasion occasion) override
    {
        WhatsNewWindow::present(releases, actions_, occasion);
    }

private:
    WhatsNewWindow::Actions actions_;
};

}  // namespace tavlo
