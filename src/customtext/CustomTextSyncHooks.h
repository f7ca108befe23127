#pragma once

#include <QString>

namespace tavlo {

// What the custom text library asks of the cloud mirror of its texts. The
// library calls these on the GUI thread, queued after the change that
// prompted them, so the mirror sees the saved index. None of them reports
// back to the caller.
class CustomTextSyncHooks {
public:
    virtual ~CustomTextSyncHooks() = default;
    // The text's content record (its entry and files) needs uploading.
    virtual void queueContentUpload(const QString& textId) = 0;
    // The text's reading-position record needs uploading.
    virtual void queuePositionUpload(const QString& textId) = 0;
    // Applies inbound content that was held back while the text was busy.
    virtual void applyDeferredContent(const QString& textId) = 0;
    // Applies a reading position that was held back for the text.
    virtual void applyDeferredPosition(const QString& textId) = 0;
};

// No cloud mirror: every request is dropped.
class NoCustomTextSync final : public CustomTextSyncHooks {
public:
    void queueContentUpload(const QString&) override {}
    void queuePositionUpload(const QString&) override {}
    void applyDeferredContent(const QString&) override {}
    void applyDeferredPosition(const QString&) override {}

    static CustomTextSyncHooks& instance()
    {
        static NoCustomTextSync hooks;
        return hooks;
    }
};

}  // namespace tavlo
