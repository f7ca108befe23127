#pragma once

#include "customtext/views/CustomTextManagerView.h"

#include <QMainWindow>
#include <QSize>
#include <memory>

class QAction;
class QToolBar;

namespace tavlo {

class AppLanguageObserver;
class Announcer;
class CustomTextManagerState;

// The library window: the custom texts managed beside the main window,
// one at most (the window registry keeps it under "TavloCustomTextsWindow"
// and names it so). Its title follows the interface language; its central
// widget is an AppLanguageObserver that builds the library content anew on
// a language change, while what the window keeps (whether the inspector is
// shown) survives. The content is at least 900 × 600 and opens at 980 × 620,
// with the menu bar and toolbar on top of it; nothing caps it. The toolbar
// holds the inspector's toggle and shows only while the library has texts.
// Every dialog of the window goes through its one Desktop.
//
// Closing destroys the window; the state keeps selection and search for the
// next one. The caller attaches the menus to menuBar(). GUI thread.
class CustomTextManagerWindow final : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool showInspector READ showInspector WRITE setShowInspector NOTIFY showInspectorChanged)

public:
    static constexpr QSize kContentMinimumSize{900, 600};
    static constexpr QSize kContentDefaultSize{980, 620};

    explicit CustomTextManagerWindow(CustomTextManagerState& state, QWidget* parent = nullptr);
    CustomTextManagerWindow(CustomTextManagerState& state, CustomTextManagerView::Desktop desktop,
                            QWidget* parent = nullptr);
    // Over CustomTextManagerState::shared().
    explicit CustomTextManagerWindow(QWidget* parent = nullptr);
    ~CustomTextManagerWindow() override;

    CustomTextManagerState& state() const { return state_; }
    AppLanguageObserver* contentHost() const;
    // The library content now in place.
    CustomTextManagerView* content() const;
    QToolBar* toolbar() const { return toolbar_; }
    // Checkable; checked while the inspector shows.
    QAction* inspectorToggle() const { return inspectorToggle_; }

    // Whether the inspector column shows; true for a new window.
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);

Q_SIGNALS:
    void showInspectorChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeContent();
    void retitle();
    void paintToggle();

    CustomTextManagerState& state_;
    CustomTextManagerView::Desktop desktop_;
    QToolBar* toolbar_ = nullptr;
    QAction* inspectorToggle_ = nullptr;
    std::unique_ptr<Announcer> ownAnnouncer_;
    bool showInspector_ = true;
    bool sized_ = false;
};

}  // namespace tavlo
