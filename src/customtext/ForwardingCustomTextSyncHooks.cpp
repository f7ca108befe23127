#include "customtext/ForwardingCustomTextSyncHooks.h"

namespace tavlo {

ForwardingCustomTextSyncHooks& ForwardingCustomTextSyncHooks::shared()
{
    // Never destroyed: a request queued at exit may still arrive.
    static auto* hooks = new ForwardingCustomTextSyncHooks;
    return *hooks;
}

void ForwardingCustomTextSyncHooks::install(CustomTextSyncHooks& target)
{
    std::lock_guard lock(mutex_);
    target_ = &target;
}

void ForwardingCustomTextSyncHooks::remove(const CustomTextSyncHooks& target)
{
    std::lock_guard lock(mutex_);
    if (target_ == &target)
        target_ = nullptr;
}

bool ForwardingCustomTextSyncHooks::isInstalled(const CustomTextSyncHooks& target) const
{
    std::lock_guard lock(mutex_);
    return target_ == &target;
}

void ForwardingCustomTextSyncHooks::queueContentUpload(const QString& textId)
{
    forward(&CustomTextSyncHooks::queueContentUpload, textId);
}

void ForwardingCustomTextSyncHooks::queuePositionUpload(const QString& textId)
{
    forward(&CustomTextSyncHooks::queuePositionUpload, textId);
}

void ForwardingCustomTextSyncHooks::applyDeferredContent(const QString& textId)
{
    forward(&CustomTextSyncHooks::applyDeferredContent, textId);
}

void ForwardingCustomTextSyncHooks::applyDeferredPosition(const QString& textId)
{
    forward(&CustomTextSyncHooks::applyDeferredPosition, textId);
}

void ForwardingCustomTextSyncHooks::forward(void (CustomTextSyncHooks::*request)(const QString&), const QString& textId)
{
    // Held through the call, so a removal waits for it to end.
    std::lock_guard lock(mutex_);
    if (target_)
        (target_->*request)(textId);
}

}  // namespace tavlo
