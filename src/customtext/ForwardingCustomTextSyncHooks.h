#pragma once

#include "customtext/CustomTextSyncHooks.h"

#include <QString>
#include <mutex>

namespace tavlo {

// Hooks that hand every request to a target installed later, so a library
// made before (or without) its cloud mirror still reaches it once the
// mirror exists: the mirror sits above the library and installs itself.
// With no target a request is dropped, as with NoCustomTextSync.
//
// Installing and removing may happen on any thread; a removal returns only
// after a call into the removed target has ended, so a target that removes
// itself in its destructor is never called dead.
class ForwardingCustomTextSyncHooks final : public CustomTextSyncHooks {
public:
    // The one CustomTextStore::shared() calls. Never destroyed.
    static ForwardingCustomTextSyncHooks& shared();

    // Requests go to `target` from now on; the last one installed wins.
    void install(CustomTextSyncHooks& target);
    // Drops `target` when it is still the one installed; another one
    // installed since stays.
    void remove(const CustomTextSyncHooks& target);
    bool isInstalled(const CustomTextSyncHooks& target) const;

    void queueContentUpload(const QString& textId) override;
    void queuePositionUpload(const QString& textId) override;
    void applyDeferredContent(const QString& textId) override;
    void applyDeferredPosition(const QString& textId) override;

private:
    void forward(void (CustomTextSyncHooks::*request)(const QString&), const QString& textId);

    // Recursive: a target's request may reach the library, and through it
    // these hooks again, on the same thread.
    mutable std::recursive_mutex mutex_;
    CustomTextSyncHooks* target_ = nullptr;
};

}  // namespace tavlo
