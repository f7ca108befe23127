#pragma once

#include "db/SessionStore.h"
#include "model/BigramMastery.h"
#include "model/LetterMastery.h"

#include <QList>
#include <QMap>
#include <QString>

namespace tavlo {

// What a track's stored sessions (oldest first) make of its letter and pair
// figures and its stage bests: the part of a rebuild that depends on the
// rows alone, before the engine lays its own state over it (the letters'
// recent accuracy and drills, the stages it holds). Plain values: any thread.
struct LearnTrackFold {
    QMap<QString, LetterMastery> letterStats;  // the rest of each as a new entry's
    QMap<QString, BigramMastery> bigramStats;
    // By phase id.
    QMap<QString, double> bestStars;
    QMap<QString, qint64> bestWpm;
    QMap<QString, double> bestAccuracy;
    QMap<QString, qint64> bestTypos;
    // The highest stage a session counts for (LearnCourse::sessionStage);
    // -1 without one. A session of a stage the course lacks counts for the
    // letters and pairs alone.
    qint64 highestStage = -1;
    qsizetype sessions = 0;

    friend bool operator==(const LearnTrackFold&, const LearnTrackFold&) = default;
};

// The fold of rows already read, one after another.
LearnTrackFold foldLearnTrack(const QList<SessionStore::LearnRebuildSession>& rows);
LearnTrackFold foldLearnTrack(const QList<SessionStore::LearnRebuildRow>& rows);

// Own read: the track's rows folded while they decode
// (SessionStore::forEachLearnRebuildRow), each chunk of rows on a pool
// thread, then the chunks joined in row order on the calling thread; no row
// is kept. The result is foldLearnTrack's of the same rows, to the bit.
// Throws the read's error. Any thread.
LearnTrackFold readLearnTrackFold(const SessionStore& store, const QString& language, const QString& layoutId,
                                  qsizetype chunkRows = SessionStore::kLearnRebuildChunkRows);

}  // namespace tavlo
