/*
 * Runs the one statistics export window through free functions over a single shared state. open()
 * raises a live window; otherwise it reads the session history as a job and hands the lists to
 * build(), which creates the widgets and both models and keeps guarded pointers to them. An
 * accepted close, from the title bar or through closeWindow(), reaches tearDown(), which clears
 * those pointers so that the next open() builds afresh. refit() recomputes the fixed size when the
 * error line or the language changes. Services have to be set before open() if that window is to
 * use them.
 */
#include "backup/views/StatsExportWindow.h"

#include "backup/StatsExportSelection.h"
#include "backup/StatsExportSessions.h"
#include "backup/views/StatsExportView.h"
#include "db/SessionStore.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "kit/WindowPlacement.h"
#include "platform/Jobs.h"
#include "settings/LocalizationManager.h"
#include "settings/LocalizedText.h"
#include "settings/SettingDeclarations.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tavlo::StatsExportWindow {

namespace {

Q_LOGGING_CATEGORY(lcStatsExportWindow, "com.tavlo.StatsExportWindow")

constexpr int kMinimumViewHeight = 300;
const QString kWindowName = QStringLiteral("TavloStatsExportWindow");

// Closing runs tearDown, as the platform's window-will-close would.
class ExportWindowWidget final : public QWidget {
public:
    // CustomizeWindowHint switches off the default title bar hints, so the window gets just the
    // two named after it: the title and the close button.
    ExportWindowWidget()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
    }

protected:
    // The base handler settles the event first. A close that ends up ignored leaves the shared
    // state as it is, and the window stays the open one.
    void closeEvent(QCloseEvent* event) override
    {
        QWidget::closeEvent(event);
        if (event->isAccepted())
            tearDown();
    }
};

// The guarded pointers turn null by themselves when their object is deleted, so a window destroyed
// without a close event also counts as not open.
struct State {
    QPointer<QWidget> window;
    QPointer<StatsExportModel> model;
    QPointer<StatsExportView> view;
    QPointer<QWidget> segmentRow;
    QPointer<QToolButton> learnSegment;
    QPointer<QToolButton> practiceSegment;
    QMetaObject::Connection languageConnection;
    Services services;
    std::function<QWindow*()> anchor;
    // The history read before the window is built.
    Jobs jobs;
};

// open() starts the read under this name and isReading() asks for it, so both have to use the same
// constant.
const QString kReadSlot = QStringLiteral("history read");

State& state()
{
    // Never destroyed: its jobs may land until the app quits.
    static State* s = new State;
    return *s;
}

void labelSegments()
{
    State& s = state();
    if (s.learnSegment)
        s.learnSegment->setText(localizedText(QStringLiteral("mode.learn"), QStringLiteral("Learn")));
    if (s.practiceSegment)
        s.practiceSegment->setText(localizedText(QStringLiteral("mode.practice"), QStringLiteral("Practice")));
}

// Calling an empty std::function throws, so an unset finder is answered with null here. The finder
// is asked anew at each use, because the window it names may have changed.
QWindow* anchor()
{
    State& s = state();
    return s.anchor ? s.anchor() : nullptr;
}

// Creates, wires, sizes and shows a new window. open() calls it directly when there is no store,
// else from the hand-back of the history read. The window is the parent of the model, the view
// model and the view, so deleting it deletes them too.
void build(StatsExportInputs inputs, std::shared_ptr<SessionStore> store, KeyboardLayoutProvider* provider)
{
    State& s = state();
    // The remembered selection comes from the store given in the services, or from the standard
    // one when none was given.
    UserDefaults& defaults = s.services.viewModel.defaults ? *s.services.viewModel.defaults : Setting::standardStore();
    const std::optional<StatsExportSelection> remembered = StatsExportSelection::load(defaults);
    const StatsExportMode mode =
        initialMode(inputs, remembered ? std::optional<QString>(remembered->mode) : std::nullopt);

    auto* window = new ExportWindowWidget;
    window->setObjectName(kWindowName);
    // tearDown() schedules the deletion, so Qt must not also delete the window on close.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* model = new StatsExportModel(mode, window);

    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Widgets have no unified toolbar: the segments sit right-aligned in a
    // row of their own above the view.
    auto* segmentRow = new QWidget(window);
    auto* segments = new QHBoxLayout(segmentRow);
    segments->setContentsMargins(16, 10, 16, 0);
    segments->setSpacing(0);
    segments->addStretch(1);
    auto* group = new QButtonGroup(segmentRow);
    group->setExclusive(true);
    auto* learn = new QToolButton(segmentRow);
    auto* practice = new QToolButton(segmentRow);
    for (QToolButton* button : {learn, practice}) {
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group->addButton(button);
        segments->addWidget(button);
    }
    // Two halves of one segmented control; the chosen one is filled.
    segmentRow->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid palette(mid); padding: 3px 12px; background: palette(button); }"
                       "QToolButton#learnSegment { border-top-left-radius: 5px; border-bottom-left-radius: 5px;"
                       " border-right: none; }"
                       "QToolButton#practiceSegment { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
                       "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"
                       "QToolButton:disabled { color: palette(mid); }"));
    learn->setObjectName(QStringLiteral("learnSegment"));
    practice->setObjectName(QStringLiteral("practiceSegment"));
    // Checked before the signals are connected, so this does not call setMode(); the model already
    // got the mode in its constructor.
    learn->setChecked(mode == StatsExportMode::learn);
    practice->setChecked(mode == StatsExportMode::practice);
    // Fixed for the window's life.
    learn->setEnabled(!inputs.learnSessions.isEmpty());
    // Both lists have to be looked at before `inputs` is moved into the view model below.
    practice->setEnabled(!inputs.practiceSessions.isEmpty());
    // The exclusive group unchecks the other segment on a switch, and that one emits
    // toggled(false). Acting on `on` alone gives one setMode() for one switch.
    QObject::connect(learn, &QToolButton::toggled, model, [model](bool on) {
        if (on)
            model->setMode(StatsExportMode::learn);
    });
    QObject::connect(practice, &QToolButton::toggled, model, [model](bool on) {
        if (on)
            model->setMode(StatsExportMode::practice);
    });
    column->addWidget(segmentRow);

    // Takes over the inputs and the store. closeWindow is passed as the callback with which the
    // view model closes the window.
    auto* viewModel = new StatsExportViewModel(model, std::move(inputs), std::move(store), provider, &closeWindow,
                                               s.services.viewModel, window);
    viewModel->setDialogParent(window);
    auto* view = new StatsExportView(viewModel, s.services.announcer, window);
    column->addWidget(view, 0, Qt::AlignHCenter);
    // Either signal can mean that the error line appeared or went, which changes the height the
    // view needs.
    QObject::connect(viewModel, &StatsExportViewModel::exportFailed, window, [] { refit(); });
    QObject::connect(viewModel, &StatsExportViewModel::errorMessageChanged, window, [] { refit(); });

    // Stored before labelSegments() and refit(), which find the widgets through the state and do
    // nothing for null ones.
    s.window = window;
    s.model = model;
    s.view = view;
    s.segmentRow = segmentRow;
    s.learnSegment = learn;
    s.practiceSegment = practice;
    window->setWindowTitle(localizedText(QStringLiteral("statsExport.title"), QStringLiteral("Tavlo — Export Stats")));
    labelSegments();

    window->winId();  // creates the QWindow, whose name identifies the window
    if (QWindow* handle = window->windowHandle())
        handle->setObjectName(kWindowName);
    // The size has to be fixed before centring, which depends on it. The window is still hidden,
    // so refit() skips its own move onto the screen.
    refit();
    WindowPlacement::centreOver(*window, anchor());

    // Drops a connection left from an earlier window, so at most one is held.
    QObject::disconnect(s.languageConnection);
    s.languageConnection = QObject::connect(&LocalizationManager::shared(), &LocalizationManager::localizationDidChange,
                                            window, [] { relocalize(); });
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

// Copies the struct but not what its pointers refer to: those objects have to outlive the reads
// and windows that use them. A window already built keeps what it was given.
void setServices(const Services& services)
{
    state().services = services;
}

void setPlacementAnchor(std::function<QWindow*()> anchor)
{
    state().anchor = std::move(anchor);
}

// An unknown remembered mode counts as none remembered. With both lists empty the answer is
// practice whichever mode was asked for: learn fails its own test, and practice gives way only
// when there are learn sessions. With "learn" remembered, 0 learn sessions and 5 practice sessions
// it is practice.
StatsExportMode initialMode(const StatsExportInputs& inputs, const std::optional<QString>& rememberedMode)
{
    const std::optional<StatsExportMode> remembered =
        rememberedMode ? StatsExportMode::fromRawValue(*rememberedMode) : std::nullopt;
    const StatsExportMode requested = remembered.value_or(inputs.initialMode);
    if (requested == StatsExportMode::learn)
        return inputs.learnSessions.isEmpty() ? StatsExportMode::practice : StatsExportMode::learn;
    if (inputs.practiceSessions.isEmpty() && !inputs.learnSessions.isEmpty())
        return StatsExportMode::learn;
    return StatsExportMode::practice;
}

void open(StatsExportInputs inputs, std::shared_ptr<SessionStore> sessionStore, KeyboardLayoutProvider* layoutProvider)
{
    State& s = state();
    if (s.window) {
        s.window->show();
        s.window->raise();
        s.window->activateWindow();
        return;
    }
    // No window exists yet while the read runs, so the test above does not catch this second call.
    if (s.jobs.isRunning(kReadSlot))
        return;
    // Without a store there is nothing to read, so the window is built at once from the lists in
    // `inputs`.
    if (!sessionStore) {
        build(std::move(inputs), nullptr, layoutProvider);
        return;
    }
    // The export covers the whole history, not the statistics window's
    // newest sessions: read it before the window is built.
    const JobRunner& runner = s.services.runner ? *s.services.runner : JobRunner::shared();
    // The provider may be deleted while the read runs; build() then gets null instead of a
    // dangling pointer.
    QPointer<KeyboardLayoutProvider> provider(layoutProvider);
    // The profile of this moment, for the read and for the export.
    if (!inputs.profileId)
        inputs.profileId = sessionStore->profileId();
    // Taken apart from `inputs`, which the hand-back below moves.
    const std::optional<QString> profile = inputs.profileId;
    // The first function does the read and the second receives its result. Both hold the shared
    // store, which keeps it alive until the window takes it over.
    s.jobs.start(
        kReadSlot, {.runner = runner},
        [store = sessionStore, profile]() -> std::optional<StatsExportSessions::Lists> {
            // An exception becomes an empty result, so the hand-back still builds the window from
            // the lists that came with `inputs`.
            try {
                return StatsExportSessions::read(*store, StatsExportSessions::kPageSize, profile);
            } catch (const std::exception& e) {
                qCWarning(lcStatsExportWindow) << "the history read failed; the statistics lists stand in:" << e.what();
                return std::nullopt;
            }
        },
        [inputs = std::move(inputs), sessionStore, provider](std::optional<StatsExportSessions::Lists> lists) mutable {
            // Both lists are replaced together, so the window never mixes the full history of one
            // mode with the short list of the other.
            if (lists) {
                inputs.practiceSessions = std::move(lists->practice);
                inputs.learnSessions = std::move(lists->learn);
            }
            build(std::move(inputs), sessionStore, provider);
        });
}

// With a segment row of 38 and a view that asks for 280, the view gets 300 and the window becomes
// 450 by 338. A view that asks for 340 makes it 378 high.
void refit()
{
    State& s = state();
    if (!s.window || !s.view)
        return;
    s.view->adjustSize();
    // The size hint is not bound by the fixed height of an earlier call, so the view can also
    // become lower again.
    const int viewHeight = std::max(s.view->sizeHint().height(), kMinimumViewHeight);
    s.view->setFixedHeight(viewHeight);
    const int segmentHeight = s.segmentRow ? s.segmentRow->sizeHint().height() : 0;
    s.window->setFixedSize(StatsExportView::kWidth, segmentHeight + viewHeight);
    // Grown down from where it stands: its bottom stays on the screen.
    if (s.window->isVisible())
        WindowPlacement::keepOnScreen(*s.window, anchor());
}

// Goes through close(), so the same closeEvent() and tearDown() run as for the title bar's button.
void closeWindow()
{
    if (QWidget* window = state().window)
        window->close();
}

// The labels change before refit(), since the new texts can alter the height of the segment row.
void relocalize()
{
    State& s = state();
    if (!s.window)
        return;
    s.window->setWindowTitle(
        localizedText(QStringLiteral("statsExport.title"), QStringLiteral("Tavlo — Export Stats")));
    labelSegments();
    refit();
}

// Clearing the pointers at once lets open() build a new window even before the old one is deleted.
// A second call finds null pointers and changes nothing.
void tearDown()
{
    State& s = state();
    QObject::disconnect(s.languageConnection);
    s.languageConnection = {};
    // This runs inside the window's own close event, possibly below a call from the view model.
    // Deleting at once would destroy objects whose methods are still running.
    if (s.window)
        s.window->deleteLater();
    s.window = nullptr;
    s.model = nullptr;
    s.view = nullptr;
    s.segmentRow = nullptr;
    s.learnSegment = nullptr;
    s.practiceSegment = nullptr;
}

QWidget* window()
{
    return state().window;
}

StatsExportModel* model()
{
    return state().model;
}

StatsExportView* view()
{
    return state().view;
}

// Null while no window is open, as the guarded pointers are cleared then.
QToolButton* segment(StatsExportMode mode)
{
    return mode == StatsExportMode::learn ? state().learnSegment.data() : state().practiceSegment.data();
}

bool isReading()
{
    return state().jobs.isRunning(kReadSlot);
}

}  // namespace tavlo::StatsExportWindow
