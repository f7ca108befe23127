/*
 * Passes a switch of the desktop's layout on to the settings model. A change notice is mapped to a
 * layout id and compared with seen_, and a new id goes into pending_. That path and a change of
 * the session's state both end in applyPending, which empties pending_ into the model.
 */
#include "appmodel/DesktopLayoutFollower.h"

#include "appmodel/AppViewModel.h"
#include "keyboard/InputSourceMapping.h"
#include "platform/InputSource.h"
#include "platform/Log.h"

namespace tavlo {

TAVLO_LOGGING_CATEGORY(lcLayoutFollower, "com.tavlo.DesktopLayoutFollower")

namespace {

std::optional<QString> mappedLayout(const InputSource& source)
{
    const std::optional<InputSourceLayout> mapped = detectSystemKeyboardLayout(source);
    return mapped ? std::optional<QString>(mapped->layoutId) : std::nullopt;
}

}  // namespace

DesktopLayoutFollower::DesktopLayoutFollower(InputSource& source, AppViewModel& model, QObject* parent)
    : QObject(parent), source_(source), model_(&model), seen_(mappedLayout(source))
{
    connect(&source_, &InputSource::changed, this, &DesktopLayoutFollower::sourceChanged);
    connect(&model, &AppViewModel::isSessionActiveChanged, this, &DesktopLayoutFollower::applyPending);
}

void DesktopLayoutFollower::sourceChanged()
{
    const std::optional<QString> now = mappedLayout(source_);
    // Only a switch of the desktop's own counts: a notice that changed
    // nothing of it leaves the layout chosen in the app.
    if (now == seen_)
        return;
    // Recorded even when nothing maps, so going from layout A to an unmapped one and back to A
    // counts as a fresh switch to A.
    seen_ = now;
    if (!now) {
        qCInfo(lcLayoutFollower) << "the desktop's layout has no counterpart; kept";
        return;
    }
    qCInfo(lcLayoutFollower).noquote() << "the desktop switched to" << *now;
    pending_ = now;
    applyPending();
}

void DesktopLayoutFollower::applyPending()
{
    AppViewModel* model = model_;
    if (!pending_ || !model || model->isSessionActive())
        return;
    // Emptied before the setter runs, so a call that comes back here finds nothing left to apply.
    const QString layoutId = *std::exchange(pending_, std::nullopt);
    model->setSelectedLogicalLayoutId(layoutId);
}

}  // namespace tavlo
