/*
 * Builds the View menu once and keeps it in step with the focused window. build() creates the
 * items, their handlers and shortcuts; refresh() derives a state from the focused model and copies
 * titles, enabled flags and check marks onto them, so build() has to run first. The font items are
 * the exception: refresh() creates them, because their list can change. Resetting the window size
 * works on the placement anchor instead of the model.
 */
#include "app/MenuRules.h"
#include "app/views/MenuCommands.h"
#include "appmodel/AppViewModel.h"
#include "settings/LocalizedText.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tavlo {
namespace {

// Looked up each time an item is triggered, so a command reaches the model focused then, not the
// one focused when the menu was built.
AppViewModel* focusedModel()
{
    return FocusedValues::focused().appViewModel;
}

// The check mark is copied only to items made checkable beforehand; for others `state.checked` is
// ignored.
void apply(QAction* action, const MenuItemState& state)
{
    action->setText(state.title);
    action->setEnabled(state.enabled);
    if (action->isCheckable())
        action->setChecked(state.checked);
}

}  // namespace

void ViewCommands::build()
{
    using namespace MenuRules;
    QMenu* m = menu_.get();
    statistics_ = addItem(
        m, "statistics", [] { toggleStatistics(focusedModel()); }, QKeySequence(Qt::CTRL | Qt::Key_I));
    m->addSeparator();
    keyboard_ = addItem(
        m, "keyboard", [] { toggleKeyboard(focusedModel()); }, QKeySequence(Qt::CTRL | Qt::Key_K));
    keyColorHints_ = addItem(m, "keyColorHints", [] { toggleKeyColorHints(focusedModel()); });
    handOverlay_ = addItem(m, "handOverlay", [] { toggleHandOverlay(focusedModel()); });
    m->addSeparator();

    speedUnitMenu_ = new QMenu(m);
    speedUnitMenu_->setObjectName(QStringLiteral("speedUnitMenu"));
    m->addMenu(speedUnitMenu_);
    wpm_ = addItem(speedUnitMenu_, "speedUnit.wpm", [] { chooseSpeedUnit(focusedModel(), SpeedUnit::wpm); });
    cpm_ = addItem(speedUnitMenu_, "speedUnit.cpm", [] { chooseSpeedUnit(focusedModel(), SpeedUnit::cpm); });
    wpm_->setCheckable(true);
    cpm_->setCheckable(true);

    changeTheme_ = addItem(m, "changeTheme", [this] {
        // An open settings window only comes forward, on the tab it shows.
        if (services_.settingsWindowOpen())
            services_.openSettings(std::nullopt);
        else
            services_.openSettings(SettingsTab::themes);
    });
    m->addSeparator();
    resetWindowSize_ = addItem(m, "resetWindowSize", [this] { resetWindowSize(); });
    m->addSeparator();

    fontMenu_ = new QMenu(m);
    fontMenu_->setObjectName(QStringLiteral("fontMenu"));
    m->addMenu(fontMenu_);
    // Added while there are no fonts yet; refresh() inserts the font items before it, which keeps
    // them above the word emphasis item.
    fontDivider_ = fontMenu_->addSeparator();
    wordEmphasis_ = addItem(fontMenu_, "wordEmphasis", [] { toggleWordEmphasis(focusedModel()); });
    wordEmphasis_->setCheckable(true);

    // "+" needs Shift on most layouts: Ctrl+= is the same key without it.
    increase_ = addItem(m, "increaseFontSize", [] { increaseFontSize(focusedModel()); });
    increase_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    decrease_ = addItem(
        m, "decreaseFontSize", [] { decreaseFontSize(focusedModel()); }, QKeySequence(Qt::CTRL | Qt::Key_Minus));
}

void ViewCommands::refresh(const FocusedValues& values)
{
    const ViewMenuState state = MenuRules::viewMenu(values.appViewModel);
    menu_->setTitle(localizedText(QStringLiteral("menu.view.title"), QStringLiteral("View")));
    apply(statistics_, state.statistics);
    apply(keyboard_, state.keyboard);
    apply(keyColorHints_, state.keyColorHints);
    apply(handOverlay_, state.handOverlay);
    speedUnitMenu_->setTitle(state.speedUnit.title);
    speedUnitMenu_->setEnabled(state.speedUnit.enabled);
    // Read by position: entry 0 has to be wpm and entry 1 cpm, or the two items would swap titles
    // and check marks.
    apply(wpm_, state.speedUnits.at(0).second);
    apply(cpm_, state.speedUnits.at(1).second);
    apply(changeTheme_, state.changeTheme);
    apply(resetWindowSize_, state.resetWindowSize);
    fontMenu_->setTitle(state.font.title);
    fontMenu_->setEnabled(state.font.enabled);

    // The font items change with the language and the selection only; kept
    // otherwise, so an open submenu is not rebuilt under the pointer.
    QStringList signature;
    for (const auto& [font, item] : state.fonts)
        signature << font.rawValue();
    // Order counts: fonts A, B turning into B, A rebuild the items, while an unchanged list only
    // has its titles and check marks applied again below.
    if (signature != fontSignature_ || fontItems_.isEmpty() != state.fonts.isEmpty()) {
        fontSignature_ = signature;
        for (QAction* item : std::as_const(fontItems_)) {
            fontMenu_->removeAction(item);
            // Deleted from the event loop, so an item whose signal is still being delivered is not
            // destroyed in the middle of it.
            item->deleteLater();
        }
        fontItems_.clear();
        for (const auto& [font, item] : state.fonts) {
            // A named copy, because a C++17 lambda cannot capture a structured binding and `state`
            // is gone by the time of the click.
            const TypingFont chosen = font;
            QAction* action = makeItem(fontMenu_, QStringLiteral("font.") + font.rawValue(),
                                       [chosen] { MenuRules::chooseFont(focusedModel(), chosen); });
            // Takes the new item from wherever makeItem put it and places it before the divider.
            // As each one goes directly before the same divider, A and then B end up as A, B,
            // divider.
            fontMenu_->removeAction(action);
            fontMenu_->insertAction(fontDivider_, action);
            action->setCheckable(true);
            fontItems_ << action;
        }
    }
    // Both lists have the same length and order here, whether or not the items were rebuilt, so
    // one index serves both.
    for (qsizetype i = 0; i < fontItems_.size(); ++i)
        apply(fontItems_.at(i), state.fonts.at(i).second);

    apply(wordEmphasis_, state.wordEmphasis);
    apply(increase_, state.increaseFontSize);
    apply(decrease_, state.decreaseFontSize);
}

// Does nothing while an onboarding controller exists or when there is no anchor.
void ViewCommands::resetWindowSize()
{
    if (services_.onboardingController())
        return;
    QWindow* anchor = services_.placementAnchor();
    if (!anchor)
        return;
    // Looks for the widget that owns the anchor window. If there is one, it is resized through the
    // widget; otherwise the QWindow is changed directly.
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == anchor)
            window = top;
    }
    // The default size as far as the screen holds it: a smaller screen keeps
    // the whole window in view.
    const QSize wanted(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    // The frame takes room from the content. An available area of 1366 x 740 with a frame of 30 on
    // top and 1 on the other sides leaves 1364 x 709, and width and height are each capped on
    // their own.
    const QMargins frame = anchor->frameMargins();
    QSize content = wanted;
    const QScreen* screen = anchor->screen();
    if (screen)
        content = content.boundedTo(screen->availableGeometry().marginsRemoved(frame).size());
    // Includes the frame, so the window is centred as the user sees it. Its corner suits move()
    // and setFramePosition(), which both place the frame of a top-level window.
    QRect outer(QPoint(), content.grownBy(frame));
    if (screen)
        outer.moveCenter(screen->availableGeometry().center());
    // The content size, not the frame's; a Wayland compositor may ignore the
    // move.
    if (window) {
        window->resize(content);
        window->move(outer.topLeft());
    } else {
        anchor->resize(content);
        anchor->setFramePosition(outer.topLeft());
    }
}

}  // namespace tavlo
