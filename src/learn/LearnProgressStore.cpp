// Finding, loading, upgrading and writing the learn progress file of a
// profile.

#include "model/Curriculum.h"
#include "model/LearnProgress.h"
#include "model/ProfileId.h"
#include "model/Unicode.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/SerialQueue.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/xattr.h>
#include <utility>

TAVLO_LOGGING_CATEGORY(lcLearnProgress, "com.tavlo.LearnProgress")

namespace tavlo {

namespace {

constexpr double kDebounceSeconds = 0.5;
constexpr qsizetype kMaxStageEntries = 50;
constexpr qsizetype kMaxLetterEntries = 200;
constexpr qsizetype kMaxBigramEntries = 1000;
constexpr qint64 kPractisedStrokes = 5;

const char kSaveQueueLabel[] = "com.tavlo.learn.saveDebounce";

SerialQueue& saveQueue()
{
    return SerialQueue::named(QLatin1String(kSaveQueueLabel));
}

// The store lock guards only the pending debounced save.
std::mutex& storeLock()
{
    static std::mutex lock;
    return lock;
}

// The debounced save still waiting: its timer and the value it will write.
// Whoever takes the value out (the delayed write when it starts, or a flush)
// writes it, so it is written once.
struct PendingSave {
    DelayedWork work;
    std::optional<LearnProgress> value;
};

PendingSave& pendingSave()
{
    static PendingSave pending;
    return pending;
}

// With the store lock held.
std::optional<LearnProgress> takePendingValue()
{
    PendingSave& pending = pendingSave();
    pending.work.cancel();
    pending.work = DelayedWork();
    return std::exchange(pending.value, std::nullopt);
}

// The files found unreadable that could not be set aside: no save of this
// run writes over them.
std::mutex& heldLock()
{
    static std::mutex lock;
    return lock;
}

QSet<QString>& heldFiles()
{
    static QSet<QString> held;
    return held;
}

bool isHeld(const QString& path)
{
    std::lock_guard lock(heldLock());
    return heldFiles().contains(path);
}

// Keeps an unreadable file for the user (or support) instead of letting the
// next save write over it: renamed aside, or else held.
void setAside(const QString& path, const QString& reason)
{
    const QString aside = Files::freeAsidePath(path, QStringLiteral("damaged"), QDateTime::currentDateTimeUtc());
    if (QFile::rename(path, aside)) {
        qCCritical(lcLearnProgress, "Learn progress file unreadable (%s): set aside as %s",
                   qUtf8Printable(privatePayload(reason)), qUtf8Printable(privatePayload(aside)));
        return;
    }
    // Another load of the profile set it aside first.
    if (!QFileInfo::exists(path))
        return;
    {
        std::lock_guard lock(heldLock());
        heldFiles().insert(path);
    }
    qCCritical(lcLearnProgress, "Learn progress file unreadable (%s) and could not be set aside: not saved over",
               qUtf8Printable(privatePayload(reason)));
}

QString readFailure(Files::ReadError error)
{
    switch (error) {
    case Files::ReadError::tooLarge:
        return QStringLiteral("%1 bytes or more").arg(LearnProgress::fileCap.bytes());
    case Files::ReadError::notAFile:
        return QStringLiteral("not a file");
    case Files::ReadError::failed:
        return QStringLiteral("reading failed");
    case Files::ReadError::unavailable:
        break;
    }
    return QStringLiteral("cannot be opened");
}

std::atomic<Scheduler*> gSaveScheduler{nullptr};
// Set by a restore: the files on disk are no longer the ones in memory.
std::atomic<bool> gSavesSuspended{false};

Scheduler& saveScheduler()
{
    Scheduler* s = gSaveScheduler.load();
    return s ? *s : Scheduler::gui();
}

void cancelPendingSave()
{
    std::lock_guard lock(storeLock());
    takePendingValue();
}

// The application-support folder, created on every lookup; a failure to
// create it shows up in the read or write that follows. Empty when there is
// neither it nor a private temporary folder.
QString folder()
{
    const QString dir = AppPaths::dataDirOrTemporary();
    AppPaths::ensureDir(dir);
    return dir;
}

QString fileName(const QString& profileId)
{
    if (profileId == QLatin1String("default"))
        return QStringLiteral("learn_progress.json");
    return QStringLiteral("learn_progress_") + profileId + QStringLiteral(".json");
}

// Keeps backup tools from copying the file; best effort.
void excludeFromBackups(const QString& path)
{
    static const char value[] = "false";
    ::setxattr(QFile::encodeName(path).constData(), "user.xdg.robots.backup", value, sizeof(value) - 1, 0);
}

bool isOverlong(const QString& key)
{
    return key.size() > LearnProgress::kMaxKeyLength;
}

template <typename T>
void dropOverlongKeys(QMap<QString, T>& map)
{
    if (std::none_of(map.keyBegin(), map.keyEnd(), isOverlong))
        return;
    for (auto it = map.begin(); it != map.end();)
        it = isOverlong(it.key()) ? map.erase(it) : std::next(it);
}

template <typename T>
void cutTo(QMap<QString, T>& map, qsizetype limit)
{
    dropOverlongKeys(map);
    while (map.size() > limit)
        map.erase(std::prev(map.end()));
}

// Keeps the `limit` entries with the highest total (ties by key).
template <typename T>
void keepHighestTotals(QMap<QString, T>& map, qsizetype limit)
{
    dropOverlongKeys(map);
    if (map.size() <= limit)
        return;
    QList<QString> keys = map.keys();
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const QString& a, const QString& b) { return map.value(a).total > map.value(b).total; });
    QMap<QString, T> kept;
    for (qsizetype i = 0; i < limit; ++i)
        kept.insert(keys[i], map.value(keys[i]));
    map = std::move(kept);
}

}  // namespace

// ---------------------------------------------------------------- lookups

QString Curriculum::defaultLayoutId(const QString& language)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("es"), QStringLiteral("qwerty_iso_es")},
        {QStringLiteral("pt"), QStringLiteral("brazilian_pro_pt")},
        {QStringLiteral("fr"), QStringLiteral("azerty_fr")},
        {QStringLiteral("de"), QStringLiteral("qwertz_de")},
    };
    return table.value(language, QStringLiteral("qwerty_") + language);
}

LearnProgress LearnProgress::defaultProgress(const QString& profileId)
{
    LearnProgress p;
    p.activeProfileId = profileId;
    return p;
}

std::optional<QString> LearnProgress::filePath(const QString& profileId)
{
    // Ids come from archives and synced records too; only a valid one may
    // become part of a file name.
    if (!isValidProfileId(profileId))
        return std::nullopt;
    const QString dir = folder();
    if (dir.isEmpty())
        return std::nullopt;
    return Files::childPath(dir, fileName(profileId));
}

LanguageLearnProgress LearnProgress::trackProgress(const QString& language, const QString& layoutId) const
{
    return languageProgress.value(language + QLatin1Char('|') + layoutId);
}

// ---------------------------------------------------------------- loading

LearnProgress LearnProgress::load(const QString& profileId)
{
    const auto path = filePath(profileId);
    if (!path || !QFileInfo::exists(*path))
        return defaultProgress(profileId);
    const auto bytes = Files::readCapped(*path, fileCap.bytes() - 1);
    if (!bytes) {
        setAside(*path, readFailure(*bytes.error));
        return defaultProgress(profileId);
    }

    QString error;
    QStringList unreadable;
    auto decoded = decode(*bytes, &error, &unreadable);
    if (!decoded) {
        setAside(*path, error);
        return defaultProgress(profileId);
    }
    LearnProgress progress = std::move(*decoded);
    progress.activeProfileId = profileId;

    // What was read is written at once, so the copy aside holds the only
    // unreadable part.
    bool changed = !unreadable.isEmpty();
    if (changed) {
        setAside(*path, unreadable.join(QStringLiteral("; ")));
    } else {
        std::lock_guard lock(heldLock());
        heldFiles().remove(*path);
    }

    realignTrackKeys(progress);

    const auto& current = Curriculum::versions();
    for (auto it = current.begin(); it != current.end(); ++it) {
        const QString& language = it.key();
        const qint64 stored = progress.languageVersions.value(language, 0);
        if (stored >= it.value())
            continue;
        qCInfo(lcLearnProgress, "Language '%s' curriculum v%lld → v%lld: graceful remap", qUtf8Printable(language),
               static_cast<long long>(stored), static_cast<long long>(it.value()));
        const QString prefix = language + QLatin1Char('|');
        for (auto track = progress.languageProgress.begin(); track != progress.languageProgress.end(); ++track) {
            if (track.key().startsWith(prefix) || track.key() == language)
                remapTrack(track.value(), language);
        }
        progress.languageVersions.insert(language, it.value());
        changed = true;
    }

    if (progress.version != currentVersion) {
        progress.version = currentVersion;
        changed = true;
    }
    if (progress.phaseCount != currentPhaseCount) {
        qCInfo(lcLearnProgress, "Phase count %lld → %lld: structural change, will re-align frontier from sessions",
               static_cast<long long>(progress.phaseCount), static_cast<long long>(currentPhaseCount));
        progress.structuralChangeDetected = true;
        progress.phaseCount = currentPhaseCount;
        changed = true;
    }

    trimTracks(progress);

    if (changed)
        saveNow(progress);
    return progress;
}

void LearnProgress::realignTrackKeys(LearnProgress& progress)
{
    // Old-to-new language codes and layout ids; none have been renamed yet.
    static const QHash<QString, QString> languageRenames;
    static const QHash<QString, QString> layoutRenames;
    if (languageRenames.isEmpty() && layoutRenames.isEmpty())
        return;

    QMap<QString, LanguageLearnProgress> rekeyed;
    for (auto it = progress.languageProgress.begin(); it != progress.languageProgress.end(); ++it) {
        QString key = it.key();
        const QStringList parts = key.split(QLatin1Char('|'));
        if (parts.size() == 2)
            key =
                languageRenames.value(parts[0], parts[0]) + QLatin1Char('|') + layoutRenames.value(parts[1], parts[1]);
        const auto existing = rekeyed.constFind(key);
        if (existing == rekeyed.constEnd() || it->highestUnlockedGroup > existing->highestUnlockedGroup)
            rekeyed.insert(key, it.value());
    }
    progress.languageProgress = std::move(rekeyed);
}

void LearnProgress::remapTrack(LanguageLearnProgress& track, const QString& language)
{
    QSet<QString> practised;
    for (auto it = track.letterStats.begin(); it != track.letterStats.end(); ++it) {
        if (it->total < kPractisedStrokes || it.key().isEmpty())
            continue;
        practised.insert(text::nfc(text::graphemes(it.key()).constFirst()));
    }
    const QList<QStringList> groups = Curriculum::letterGroups(language);
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const bool open = std::any_of(groups[g].begin(), groups[g].end(),
                                      [&](const QString& letter) { return !practised.contains(letter); });
        if (open) {
            if (g < track.currentGroupIndex)
                track.currentGroupIndex = g;
            return;
        }
    }
}

void LearnProgress::trimTracks(LearnProgress& progress)
{
    dropOverlongKeys(progress.languageVersions);
    dropOverlongKeys(progress.languageProgress);
    for (LanguageLearnProgress& t : progress.languageProgress) {
        cutTo(t.bestStars, kMaxStageEntries);
        cutTo(t.bestWpm, kMaxStageEntries);
        cutTo(t.bestAccuracy, kMaxStageEntries);
        cutTo(t.bestTypos, kMaxStageEntries);
        cutTo(t.lastSessionWpm, kMaxStageEntries);
        cutTo(t.lastSessionAccuracy, kMaxStageEntries);
        cutTo(t.lastSessionTypos, kMaxStageEntries);
        cutTo(t.lastSessionTyped, kMaxStageEntries);
        cutTo(t.lastSessionCorrect, kMaxStageEntries);
        keepHighestTotals(t.letterStats, kMaxLetterEntries);
        keepHighestTotals(t.bigramStats, kMaxBigramEntries);
        dropOverlongKeys(t.practiceLetterStats);
    }
}

// ---------------------------------------------------------------- saving

void LearnProgress::setSaveScheduler(Scheduler* scheduler)
{
    // The pending item belongs to the outgoing scheduler.
    cancelPendingSave();
    gSaveScheduler.store(scheduler);
}

void LearnProgress::scheduleSave(const LearnProgress& progress)
{
    std::lock_guard lock(storeLock());
    takePendingValue();
    pendingSave().value = progress;
    pendingSave().work = saveQueue().asyncAfter(saveScheduler(), kDebounceSeconds, [] {
        std::optional<LearnProgress> value;
        {
            std::lock_guard lock(storeLock());
            value = std::exchange(pendingSave().value, std::nullopt);
        }
        if (value)
            write(*value);
    });
}

void LearnProgress::flushPendingSave()
{
    std::lock_guard lock(storeLock());
    // Queued under the lock, so a save that replaces this value afterwards
    // lands after it.
    if (auto value = takePendingValue())
        saveQueue().async([copy = std::move(*value)] { write(copy); });
}

void LearnProgress::save(const LearnProgress& progress)
{
    cancelPendingSave();
    saveQueue().async([copy = progress] { write(copy); });
}

void LearnProgress::saveNow(const LearnProgress& progress)
{
    cancelPendingSave();
    // On the save queue, so every write queued earlier lands first and this
    // value last; inline when already on it.
    saveQueue().sync([&progress] { write(progress); });
}

void LearnProgress::suspendSaves()
{
    flushPendingSave();
    saveQueue().drain();
    gSavesSuspended.store(true);
}

void LearnProgress::resumeSaves()
{
    gSavesSuspended.store(false);
}

void LearnProgress::write(const LearnProgress& progress)
{
    if (gSavesSuspended.load()) {
        qCInfo(lcLearnProgress, "Learn progress not saved: the files were replaced by a restore");
        return;
    }
    auto fail = [](const QString& description) {
        qCCritical(lcLearnProgress, "Failed to save learn progress: %s", qUtf8Printable(privatePayload(description)));
    };
    const auto path = filePath(progress.activeProfileId);
    if (!path)
        return fail(QStringLiteral("Invalid profile identifier \"%1\"").arg(progress.activeProfileId));
    if (isHeld(*path))
        return fail(QStringLiteral("its unreadable file could not be set aside"));

    // Only what the next launch reads back is written.
    LearnProgress bounded = progress;
    trimTracks(bounded);
    QString error;
    auto bytes = encode(bounded, &error);
    if (!bytes)
        return fail(error);
    if (bytes->size() >= fileCap.bytes()) {
        // The stages and stars are what the learner cannot get back; the
        // letter figures come back with practice and the history's rebuild.
        const qsizetype whole = bytes->size();
        for (LanguageLearnProgress& t : bounded.languageProgress) {
            t.letterStats.clear();
            t.practiceLetterStats.clear();
            t.bigramStats.clear();
        }
        bytes = encode(bounded, &error);
        if (!bytes)
            return fail(error);
        if (bytes->size() >= fileCap.bytes())
            return fail(QStringLiteral("%1 bytes, more than its reader takes").arg(bytes->size()));
        qCWarning(lcLearnProgress, "Learn progress saved without its letter statistics: whole it takes %lld bytes",
                  static_cast<long long>(whole));
    }
    if (!Files::writeAtomically(*path, *bytes, &error))
        return fail(error);
    excludeFromBackups(*path);
}

}  // namespace tavlo
