#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "customtext/DraftText.h"
#include "platform/Jobs.h"
#include "platform/Source.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

// The writes of cleaned texts that run off the GUI thread: an edited draft
// cleaned and saved, a text cleaned again from its raw file. One per store,
// made on first use as its child, so what it hands back reaches the store
// only while the store lives, whoever asked (an editor may be gone by then).
//
// The writes of one text run one after another, in the order asked: each
// waits until the text's file is settled (`writes(id)`), then takes the
// store's text of then and writes. What a write hands back is taken into the
// store (the position carried over, cache, counts, upload) on the GUI
// thread. A write, once asked, runs to its end (`runsToEnd`): the quit makes
// one no worker took and takes it in. A read that must see the writes asked
// before it waits for the same source. GUI thread.
class CustomTextSaving final : public QObject {
    Q_OBJECT
public:
    // How a save ended.
    enum class Outcome {
        written,     // the file holds the draft now and the store took it in
        unchanged,   // the draft cleans to the stored text: nothing written
        gone,        // the text is gone (or deleted): nothing kept
        superseded,  // cancelled, or the text was rebuilt meanwhile: not taken in
        failed,      // the write failed: the draft is not stored
    };
    struct SaveResult {
        Outcome outcome = Outcome::failed;
        qint64 words = 0;  // written: the stored count
    };
    enum class WordRule { tokens, spaces };
    using SaveDone = std::function<void(const SaveResult&)>;
    using RecleanDone = std::function<void(const std::optional<CustomTextStore::ImportResult>& failure)>;

    static CustomTextSaving& of(CustomTextStore& store);
    ~CustomTextSaving() override;

    // Starts a save of `draft` (the editor's display form) as the cleaned
    // text of `id`, a live text of any profile, on `runner`. The slot
    // returned names it for cancel(). `done` runs on the GUI thread once it
    // ended, while the store lives (also when the text was gone).
    QString saveDraft(const QString& id, const DraftText& draft, WordRule words, const JobRunner& runner,
                      SaveDone done);
    // Cleans the raw file of `id` again with `options`, then stores it.
    // `done` gets the failure, if any (nothing changes then).
    QString reclean(const QString& id, const CustomTextCleanupOptions& options, const JobRunner& runner,
                    RecleanDone done);
    // A save not yet written is not written (its `done` hears superseded).
    // One already written is still taken in, so the store and the file agree.
    void cancel(const QString& save);
    // The file of `id` as written by these saves: unsettled while one runs.
    Source writes(const QString& id) const { return writes_.of(id); }
    // Lets go of the editing lock on `id` once its writes are in (now, when
    // there are none); holdLock takes that back.
    void releaseLockWhenSaved(const QString& id);
    void holdLock(const QString& id);

private:
    explicit CustomTextSaving(CustomTextStore& store);
    void ended(const QString& save);

    CustomTextStore& store_;
    mutable SourceMap writes_;
    // Asked by cancel(): a save waiting or running sees it before it writes.
    QHash<QString, JobStop> stops_;
    // Last, so it goes first.
    Jobs jobs_;
};

}  // namespace tavlo
