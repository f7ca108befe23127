#pragma once

// A custom-text sync service that shows a test what its callers asked: every
// request of the library's hooks goes to `observer` first, then to the
// service itself.

#include "customtext/CustomTextSyncHooks.h"
#include "sync/CustomTextSyncService.h"

#include <QString>

namespace tavlo::test {

class ObservedTextSync final : public CustomTextSyncService {
public:
    explicit ObservedTextSync(CustomTextSyncHooks& observer, Dependencies dependencies = {})
        : CustomTextSyncService(dependencies), observer_(observer)
    {
    }

    void queueContentUpload(const QString& textId) override
    {
        observer_.queueContentUpload(textId);
        CustomTextSyncService::queueContentUpload(textId);
    }
    void queuePositionUpload(const QString& textId) override
    {
        observer_.queuePositionUpload(textId);
        CustomTextSyncService::queuePositionUpload(textId);
    }
    void applyDeferredContent(const QString& textId) override
    {
        observer_.applyDeferredContent(textId);
        CustomTextSyncService::applyDeferredContent(textId);
    }
    void applyDeferredPosition(const QString& textId) override
    {
        observer_.applyDeferredPosition(textId);
        CustomTextSyncService::applyDeferredPosition(textId);
    }

private:
    CustomTextSyncHooks& observer_;
};

}  // namespace tavlo::test
