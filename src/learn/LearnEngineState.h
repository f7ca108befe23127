#pragma once

#include "learn/LearnRecords.h"
#include "model/LearnProgress.h"
#include "model/LetterMastery.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace tavlo {

// What learn text generation reads of the learn engine's live state, and the
// two changes it makes to it (storing a track's progress, taking pending
// practice records). The engine implements it; tests fake it.
//
// LearnTextGenerator calls these only while it holds its generatorLock(), so
// an implementation must change the state behind them only while holding
// that lock too (the engine's switches of language, layout, profile and
// stage do). Then one chunk sees one consistent state, whichever thread asks.
// The pending practice records are the exception: only the engine's thread
// reads them (practiceDrillLetters, practiceMastery and the flush run there)
// and writes them (its keystroke recorder), so their writes need no lock.
class LearnEngineState {
public:
    // Track key → lower-case letter → the practice record not yet stored.
    using PracticeOverrides = QMap<QString, QMap<QString, LetterMastery>>;

    virtual ~LearnEngineState() = default;

    // The typing language code of the active track ("en", "de", …).
    virtual QString currentLanguage() const = 0;
    // The layout identifier of the active track.
    virtual QString currentLayoutId() const = 0;
    // The characters unlocked on the active track (NFC grapheme clusters;
    // may hold the space).
    virtual QSet<QString> unlockedLetters() const = 0;
    // currentGroupIndex of the active track's progress (0 for a track
    // without progress).
    virtual qint64 currentGroupIndex() const = 0;

    // The learn progress of the profile.
    virtual const LearnProgress& progress() const = 0;
    // Stores one track's progress: the engine's observable change of its
    // progress (the engine decides about saving).
    virtual void setLanguageProgress(const QString& trackKey, const LanguageLearnProgress& track) = 0;
    virtual const PracticeOverrides& practiceEMAOverrides() const = 0;
    // Removes a track's pending practice records and hands them over (empty
    // when it had none).
    virtual QMap<QString, LetterMastery> takePracticeEMAOverrides(const QString& trackKey) = 0;
    // The running (or last) session's tracker: its weak and practice drill
    // letters.
    virtual const SessionTracker& session() const = 0;

    // The active track: language code, "|", layout identifier.
    QString trackKey() const { return currentLanguage() + QLatin1Char('|') + currentLayoutId(); }
};

}  // namespace tavlo
