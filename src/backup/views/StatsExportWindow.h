#pragma once

#include "backup/StatsExportViewModel.h"
#include "stats/models/StatsExportInputs.h"

#include <QPointer>
#include <functional>
#include <memory>

class QButtonGroup;
class QToolButton;
class QWidget;
class QWindow;

namespace tavlo {

class Announcer;
class KeyboardLayoutProvider;
class SessionStore;
class StatsExportView;
class JobRunner;

// The statistics export window: at most one, a small standard window (title
// and close button only, not resizable) named "TavloStatsExportWindow",
// with Learn/Practice segments above a StatsExportView. Opening reads the
// whole history off the GUI thread first; the window appears when the read
// arrives. All of it on the GUI thread.
namespace StatsExportWindow {

// Tests and tavlo-shot: what the window's view model and the history read
// run on; nulls are the app's own.
struct Services {
    StatsExportViewModel::Services viewModel;
    const JobRunner* runner = nullptr;  // the history read
    Announcer* announcer = nullptr;
};
void setServices(const Services& services);
// The window the new window is centred on; none (or no finder): the screen.
void setPlacementAnchor(std::function<QWindow*()> anchor);

// Opens the window for `inputs`, or raises the open one and ignores the
// arguments. A second call while the history read runs does nothing; a
// failed read opens the window with the inputs' own lists.
void open(StatsExportInputs inputs, std::shared_ptr<SessionStore> sessionStore, KeyboardLayoutProvider* layoutProvider);
// Width 450, height the segment row plus max(the view's height, 300).
void refit();
// Asks the open window to close (Cancel, a successful export).
void closeWindow();
// The title, the segment labels and the height after a language change.
void relocalize();
// Forgets the closed window: the language connection goes and the window
// is deleted later with its view and model.
void tearDown();

// The open window's parts (none while closed).
QWidget* window();
StatsExportModel* model();
StatsExportView* view();
QToolButton* segment(StatsExportMode mode);
bool isReading();

// The mode a new window opens in: the remembered one when it reads, else the
// inputs'; learn without learn sessions becomes practice, practice without
// practice sessions becomes learn when there are learn sessions.
StatsExportMode initialMode(const StatsExportInputs& inputs, const std::optional<QString>& rememberedMode);

}  // namespace StatsExportWindow

}  // namespace tavlo
