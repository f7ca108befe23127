#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

namespace tavlo {

class AppViewModel;
class LearnEngine;
class ProfileService;
class ResultsViewModel;
class SessionCoordinator;
class SessionStore;
class StatisticsStore;

// The objects of one main window that the menu commands act on. The main
// window publishes its set for its QWindow; a command reads the set of the
// window that has focus, so it acts on that window's objects.
//
// Objects whose types are defined elsewhere are held as QObject; the typed
// accessors cast where the type is complete (at the caller).
struct FocusedValues {
    QPointer<QObject> sessionStoreObject;
    QPointer<QObject> statisticsStoreObject;
    QPointer<QObject> profileServiceObject;
    QPointer<QObject> sessionCoordinatorObject;
    QPointer<AppViewModel> appViewModel;
    QPointer<QObject> learnEngineObject;
    QPointer<QObject> resultsViewModelObject;

    template <typename T = SessionStore>
    T* sessionStore() const
    {
        return qobject_cast<T*>(sessionStoreObject.data());
    }
    template <typename T = StatisticsStore>
    T* statisticsStore() const
    {
        return qobject_cast<T*>(statisticsStoreObject.data());
    }
    template <typename T = ProfileService>
    T* profileService() const
    {
        return qobject_cast<T*>(profileServiceObject.data());
    }
    template <typename T = SessionCoordinator>
    T* sessionCoordinator() const
    {
        return qobject_cast<T*>(sessionCoordinatorObject.data());
    }
    template <typename T = LearnEngine>
    T* learnEngine() const
    {
        return qobject_cast<T*>(learnEngineObject.data());
    }
    template <typename T = ResultsViewModel>
    T* resultsViewModel() const
    {
        return qobject_cast<T*>(resultsViewModelObject.data());
    }

    // Publishes `values` for `window` until the window is destroyed or
    // another set replaces it. GUI thread.
    static void publish(QWindow* window, const FocusedValues& values);
    static void withdraw(QWindow* window);
    // The set of `window`; empty when it published none.
    static FocusedValues of(const QWindow* window);
    // The set of the focused window: the app's top-level window that last
    // had the focus, popups and tool tips left out (an open menu is a popup
    // window of its own), while it is still shown.
    static FocusedValues focused();
    // That window; none when no such window is shown.
    static QWindow* focusedWindow();
};

// Tells the followers of the sets that a window's set was published or
// withdrawn: a set can change while its window keeps the focus. GUI thread.
class FocusedValuesChanges final : public QObject {
    Q_OBJECT
public:
    static FocusedValuesChanges& shared();

Q_SIGNALS:
    void changed(QWindow* window);
};

}  // namespace tavlo
