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

#include <QDir>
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
// A file this large or larger is treated as missing, unread.
constexpr qint64 kMaxFileBytes = 20'000'000;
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
// create it shows up in the read or write that follows.
QString folder()
{
    QString dir = AppPaths::applicationSupportDir();
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/Tavlo");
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

template <typename T>
void cutTo(QMap<QString, T>& map, qsizetype limit)
{
    while (map.size() > limit)
        map.erase(std::prev(map.end()));
}

// Keeps the `limit` entries with the highest total (ties by key).
template <typename T>
void keepHighestTotals(QMap<QString, T>& map, qsizetype limit)
{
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
    return Files::childPath(folder(), fileName(profileId));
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
    const auto bytes = Files::readCapped(*path, kMaxFileBytes - 1);
    if (!bytes)
        return defaultProgress(profileId);

    QString error;
    auto decoded = decode(*bytes, &error);
    if (!decoded) {
        qCCritical(lcLearnProgress, "Failed to decode learn progress: %s", qUtf8Printable(privatePayload(error)));
        return defaultProgress(profileId);
    }
    LearnProgress progress = std::move(*decoded);
    progress.activeProfileId = profileId;

    realignTrackKeys(progress);

    bool changed = false;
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
            key = languageRenames.value(parts[0], parts[0]) + QLatin1Char('|') + layoutRenames.value(parts[1], parts[1]);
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
    QString error;
    const auto bytes = encode(progress, &error);
    if (!bytes)
        return fail(error);
    const auto path = filePath(progress.activeProfileId);
    if (!path)
        return fail(QStringLiteral("Invalid profile identifier \"%1\"").arg(progress.activeProfileId));
    if (!Files::writeAtomically(*path, *bytes, &error))
        return fail(error);
    excludeFromBackups(*path);
}

}  // namespace tavlo
