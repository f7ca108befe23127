#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

namespace tavlo {

// What learn text generation reads of the learn engine's live state. The
// engine implements it; tests fake it.
//
// LearnTextGenerator calls these only while it holds its generatorLock(), so
// an implementation must change the state behind them only while holding
// that lock too (the engine's switches of language, layout, profile and
// stage do). Then one chunk sees one consistent state, whichever thread asks.
class LearnEngineState {
public:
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
};

}  // namespace tavlo
