#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextStore.h"
#include "customtext/DraftText.h"
#include "platform/TaskRunner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavlo {

// The writes of cleaned texts that run off the GUI thread: an edited draft
// cleaned and saved, a text cleaned again from its raw file. One per store,
// made on first use as its child, so what it hands back reaches the store
// only while the store lives, whoever asked (an editor may be gone by then).
//
// Writes of one text land in the order they were asked, whatever order the
// runner runs them in: a write finds a later one already done and skips
// itself. What a write hands back is taken into the store (cache, counts,
// upload) on the GUI thread, unless a later write of the text was taken in
// first. GUI thread.
class CustomTextSaving final : public QObject {
    Q_OBJECT
public:
    // How a save ended.
    enum class Outcome {
        written,     // the file holds the draft now and the store took it in
        unchanged,   // the draft cleans to the stored text: nothing written
        gone,        // the text is gone (or deleted): nothing kept
        superseded,  // cancelled, or a later write came first: not written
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

    // Quitting, in two steps around the quit's wait for the pool. First the
    // open editors of every store save what is typed (settleRequested);
    // then the writes whose work has ended are taken in at once, since the
    // event loop that would hand them back has stopped. A write still
    // running then is left behind, and the index keeps what it had.
    static void settleEditorsForQuit();
    static void takeInEndedWritesForQuit();

    // Starts a save of `draft` (the editor's display form) as the cleaned
    // text of `id`, a live text of any profile. The number returned names it
    // for cancel(). `done` runs on the GUI thread once it ended, while the
    // store lives.
    quint64 saveDraft(const QString& id, const DraftText& draft, WordRule words, const TaskRunner& runner,
                      SaveDone done);
    // Cleans the raw file of `id` again with `options`, then stores it.
    // `done` gets the failure, if any (nothing changes then).
    quint64 reclean(const QString& id, const CustomTextCleanupOptions& options, const TaskRunner& runner,
                    RecleanDone done);
    // A save not yet written is not written. One already written is still
    // taken in, so the store and the file agree.
    void cancel(quint64 ticket);
    // Writes of `id` asked and not yet handed back.
    int inFlight(const QString& id) const { return int(inFlight_.value(id)); }
    // Lets go of the editing lock on `id` once its writes are handed back
    // (now, when there are none); holdLock takes that back.
    void releaseLockWhenSaved(const QString& id);
    void holdLock(const QString& id) { lockReleases_.remove(id); }
    // Runs `then` once the writes of `id` asked so far are handed back (now,
    // when there are none): a read of the text then finds what they stored.
    void whenSaved(const QString& id, std::function<void()> then);

Q_SIGNALS:
    // The app quits: editors store their text now and let go of it.
    void settleRequested();

private:
    explicit CustomTextSaving(CustomTextStore& store);
    struct Order;
    struct Written;

    quint64 begin(const QString& id);
    void end(const QString& id, quint64 ticket);
    bool takeIn(const QString& id, quint64 ticket);
    void takeInEndedWrites();

    CustomTextStore& store_;
    std::shared_ptr<Order> order_;
    quint64 nextTicket_ = 0;
    QHash<QString, quint64> applied_;
    QHash<QString, qint64> inFlight_;
    QHash<quint64, TaskHandle> tasks_;
    QHash<quint64, std::shared_ptr<std::atomic<bool>>> stops_;
    QSet<QString> lockReleases_;
    QHash<QString, QList<std::function<void()>>> afterSaves_;
};

}  // namespace tavlo
