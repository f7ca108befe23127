#pragma once

#include "customtext/CustomTextSyncHooks.h"

#include <QString>
#include <functional>

namespace tavlo {

// The cloud mirror of the custom texts, as the session side sees it: the
// requests it sends (a reading position to upload, a held-back deletion of
// the selected text to repair) and the closures through which the mirror
// asks about and reports to the running session.
//
// Until the text sync runs, position uploads go to the same hooks the
// custom text library calls (one path for every position upload), and
// nothing is ever held back, so there is nothing to repair. GUI thread.
class CustomTextSyncService {
public:
    // The hooks must outlive the service.
    explicit CustomTextSyncService(CustomTextSyncHooks& hooks = NoCustomTextSync::instance());

    // Over the hooks of the shared custom text library; made on first use,
    // never released.
    static CustomTextSyncService& shared();

    // Set by the session coordinator's set-up; empty ones are not called.
    std::function<bool(const QString& textId)> isTextInActiveSession;
    std::function<void(const QString& textId)> healDeletedSelection;
    std::function<void()> onInboundChangesApplied;

    // Asks for the text's reading position to be uploaded; ids that name no
    // custom text are dropped.
    void queuePositionUpload(const QString& textId);
    // Asks for the text's content and settings to be uploaded; ids that
    // name no custom text are dropped.
    void queueContentUpload(const QString& textId);
    // Applies the selection repair of a deletion held back during a
    // session; none is held back yet.
    void flushDeferredHeal();

private:
    CustomTextSyncHooks& hooks_;
};

}  // namespace tavlo
