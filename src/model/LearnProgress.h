#pragma once

#include "model/BigramMastery.h"
#include "model/LetterMastery.h"
#include "platform/FileCap.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

class Scheduler;

// One graduation mission: the tiers reached and the best figures.
struct GraduationMission {
    bool passed = false;
    bool honors = false;
    bool perfect = false;
    qint64 bestWpm = 0;
    double bestAccuracy = 0;

    bool operator==(const GraduationMission&) const = default;

    static GraduationMission decode(const QJsonValue& value, const QString& path);
    QJsonObject encode(const QString& path) const;
};

struct GraduationState {
    GraduationMission finalTest;
    bool completed = false;
    qint64 celebratedRank = 0;  // 0 none, 1 pass, 2 honors, 3 perfect
    // Missions of older files: read, kept in memory, never written.
    std::optional<GraduationMission> words;
    std::optional<GraduationMission> punctuationCaps;
    std::optional<GraduationMission> numbers;

    bool operator==(const GraduationState&) const = default;

    // Reading also derives the final test from the older missions and a
    // missing "celebratedRank".
    static GraduationState decode(const QJsonValue& value, const QString& path);
    QJsonObject encode(const QString& path) const;
};

// The outcome of one final test; kept in memory only.
struct FinalTestResult {
    bool passed = false;
    bool honors = false;
    bool perfect = false;
    qint64 wpm = 0;
    double accuracy = 0;

    bool operator==(const FinalTestResult&) const = default;
};

// The course state of one track (a language on a logical layout). Per-stage
// maps are keyed by phase id; the final test keeps its latest figures under
// "16" and its bests under "final_test".
struct LanguageLearnProgress {
    qint64 currentGroupIndex = 0;
    qint64 highestUnlockedGroup = 0;
    qint64 consecutiveAccurateSessions = 0;
    QMap<QString, double> bestStars;
    QMap<QString, qint64> bestWpm;
    QMap<QString, double> bestAccuracy;
    QMap<QString, qint64> bestTypos;
    std::optional<GraduationState> graduation;
    QMap<QString, qint64> lastSessionWpm;
    QMap<QString, double> lastSessionAccuracy;
    QMap<QString, qint64> lastSessionTypos;
    QMap<QString, qint64> lastSessionTyped;
    QMap<QString, qint64> lastSessionCorrect;
    QMap<QString, LetterMastery> letterStats;
    QMap<QString, LetterMastery> practiceLetterStats;  // keyed by lower-case letter
    QMap<QString, BigramMastery> bigramStats;

    bool operator==(const LanguageLearnProgress&) const = default;

    static LanguageLearnProgress decode(const QJsonValue& value, const QString& path);
    QJsonObject encode(const QString& path) const;
};

// The learn progress of one profile, stored as one JSON file per profile.
struct LearnProgress {
    static constexpr qint64 currentVersion = 15;
    static constexpr qint64 currentPhaseCount = 16;
    // A file this large or larger is not read, so none this large is
    // written. The reader and the writer take the cap from fileCap.
    static constexpr qint64 kMaxFileBytes = 20'000'000;
    static inline FileCap fileCap{kMaxFileBytes};
    // A key longer than this (UTF-16 units) names no track, stage, letter or
    // pair: such an entry is left out when a file is read or written.
    static constexpr qsizetype kMaxKeyLength = 64;

    qint64 version = currentVersion;
    QMap<QString, qint64> languageVersions = defaultLanguageVersions();
    qint64 phaseCount = currentPhaseCount;
    QMap<QString, LanguageLearnProgress> languageProgress;  // by track key "lang|layout"
    // Set by loading when the stored phase count differed; never stored.
    bool structuralChangeDetected = false;
    // Profile-wide statistics of older files: read, never written.
    std::optional<QMap<QString, LetterMastery>> letterStats;
    std::optional<QMap<QString, BigramMastery>> bigramStats;
    // The profile the value belongs to; picks the file, never stored in it.
    QString activeProfileId = QStringLiteral("default");

    bool operator==(const LearnProgress&) const = default;

    // ---- the file format (learn/LearnProgressFile.cpp)

    static QMap<QString, qint64> defaultLanguageVersions();

    // The document's frame (the JSON, its top-level numbers and curriculum
    // versions) reads whole or nothing does. A track, or an older file's
    // profile-wide statistics, holding a value of the wrong type is left out
    // alone and named in `unreadable` with why; a track's stage number
    // outside the course reads as LearnCourse::keepWithinCourse has it, a
    // stage figure outside its domain as LearnCourse::keepFiguresWithin, a
    // letter's or pair's value outside its domain as its keepWithinDomain
    // has it, and each is named there too. `activeProfileId` is left at its
    // default.
    static std::optional<LearnProgress> decode(const QByteArray& json, QString* error = nullptr,
                                               QStringList* unreadable = nullptr);
    // Compact JSON; fails for a non-finite real.
    static std::optional<QByteArray> encode(const LearnProgress& progress, QString* error = nullptr);

    // ---- the store (learn/LearnProgressStore.cpp)

    // Default progress of a profile: current versions, no tracks.
    static LearnProgress defaultProgress(const QString& profileId);
    // The profile's file, upgraded to the current curriculum and format, or
    // the default progress. A file that cannot be read whole (torn, past its
    // cap, a track of the wrong type) is renamed "<file>.damaged-<UTC stamp>"
    // with one log line, and what of it could be read is kept and written at
    // once; when it cannot be renamed, no save of this run writes over it.
    // Never fails; any thread.
    static LearnProgress load(const QString& profileId);
    // Writes a copy 0.5 s after the last call unless another save comes first.
    static void scheduleSave(const LearnProgress& progress);
    // Cancels a pending debounced save and queues the write at once.
    static void save(const LearnProgress& progress);
    // Quitting: queues a debounced save that is still waiting at once (its
    // timer would never fire); does nothing when none waits.
    static void flushPendingSave();
    // Cancels a pending debounced save and writes before returning, after
    // every write queued earlier.
    static void saveNow(const LearnProgress& progress);
    // After a restore replaced the files: a waiting debounced save is written
    // now, the save queue is drained, and every later write is dropped (one
    // info line each) until resumeSaves, so the progress in memory never
    // lands over the restored files.
    static void suspendSaves();
    static void resumeSaves();
    // The file of a profile (its folder is created); none for an id that is
    // not a valid profile id.
    static std::optional<QString> filePath(const QString& profileId);

    // The track of `language|layoutId`, or the empty track.
    LanguageLearnProgress trackProgress(const QString& language, const QString& layoutId) const;

    // Loading steps, exposed for the engine and tests.
    static void realignTrackKeys(LearnProgress& progress);
    static void remapTrack(LanguageLearnProgress& track, const QString& language);
    // Drops over-long keys and cuts the maps to their limits.
    static void trimTracks(LearnProgress& progress);
    // Writes the value trimmed; one whose file would reach the cap is
    // written without its letter and pair statistics, and never past the
    // cap: then the previous file stays.
    static void write(const LearnProgress& progress);

    // The scheduler of the debounce (the GUI scheduler by default; tests
    // install a manual one). nullptr restores the default.
    static void setSaveScheduler(Scheduler* scheduler);
};

}  // namespace tavlo
