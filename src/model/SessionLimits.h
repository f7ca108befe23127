#pragma once

#include "model/PayloadCompression.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <optional>

namespace tavlo {

struct SessionResult;

// What one session can hold: the limits of a typist, a keyboard and a held
// key, stated once for every place a session enters or is summed. A session
// from outside (a fetched record, an archive's history) with a value past
// one is refused where it enters (`breach`); a stored row with one is left
// out by each read that takes that value (the statistics, the learn
// rebuild); sums over rows saturate. Plain values and pure functions: any
// thread.
namespace SessionLimits {

// Keystrokes a second: twice a held key on the fastest auto-repeat a
// desktop offers (about 50 a second), five times a champion's burst.
inline constexpr qint64 kKeysPerSecond = 100;
// One session's run: a day. A timed test runs minutes, a long text hours.
inline constexpr double kSessionSeconds = 86'400;
// Speeds: kKeysPerSecond for a minute, as words of five characters (1,200;
// the fastest typists stay under 300) and as characters.
inline constexpr qint64 kWpm = kKeysPerSecond * 60 / 5;
inline constexpr qint64 kCpm = kKeysPerSecond * 60;
// A count of keystrokes in one session: kKeysPerSecond over the longest
// run. A session's own counts are held to its run (`countLimit`); a read
// that sees no duration takes this.
inline constexpr qint64 kCount = kKeysPerSecond * (static_cast<qint64>(kSessionSeconds) + 1);
// A sample of the per-second histories: the keys of a minute the window
// held back (a stalled event loop) landing in one second.
inline constexpr double kSampleWpm = static_cast<double>(kWpm) * 60;
inline constexpr qint64 kSampleCount = kKeysPerSecond * 60;
// A key's or a pair's mean time: the engine times gaps under five seconds;
// other versions may have timed longer ones.
inline constexpr double kKeyMilliseconds = 60'000;
// Accuracy and consistency.
inline constexpr double kPercent = 100;
// Keys in UTF-16 units: a letter is one character as typed (a letter with
// its marks, an emoji sequence); stream-safe text holds at most 31 code
// points in one, and a custom text may stack more marks: twice that. A pair
// is two.
inline constexpr qsizetype kLetterKeyLength = 64;
inline constexpr qsizetype kPairKeyLength = 2 * kLetterKeyLength;
// Entries of one session: samples of a history, keys of a per-letter map
// (and letters listed), pairs of a pair map.
inline constexpr qsizetype kHistorySamples = 100'000;
inline constexpr qsizetype kLetterEntries = 5'000;
inline constexpr qsizetype kPairEntries = 10'000;
// A language code ("en", "pt_BR", "zh-Hans").
inline constexpr qsizetype kLanguageLength = 16;
// A layout, a word set ("custom_" and a UUID), a phase, a time zone, a
// counting mode.
inline constexpr qsizetype kIdLength = 128;
// A stage index; older versions wrote negative ones.
inline constexpr qint64 kStageIndex = 1'000;
// Versions, build numbers, positions and word counts in a text.
inline constexpr qint64 kSmallNumber = 2'147'483'647;
// Dates: the years 2000 to 9999, in UTC.
QDateTime earliestDate();
QDateTime latestDate();

// The bytes a session's compressed data (a record's payload, a stored map
// or history) may decode to, bounded before any is decoded: a session's
// values (samples, counts, times) compress a few times over, a long idle
// one's repeated zeros some thirty times; kDecodedExpansion times the
// compressed bytes, at least kDecodedFloor for any small session, within
// the cap of every payload. A longer decode is refused: it is a bomb, not
// a session, and its work stays in proportion to its size.
inline constexpr qsizetype kDecodedFloor = 4 * 1024 * 1024;
inline constexpr qsizetype kDecodedExpansion = 64;
inline qsizetype decodedBound(qsizetype compressedBytes)
{
    const qsizetype expanded = compressedBytes > PayloadCompression::kDecodeCap / kDecodedExpansion
                                   ? PayloadCompression::kDecodeCap
                                   : compressedBytes * kDecodedExpansion;
    return std::min(PayloadCompression::kDecodeCap, std::max(kDecodedFloor, expanded));
}

// The most keystrokes a session of this run can count: kKeysPerSecond
// over it and one second more (a run under a second is measured as one).
// A duration past its own limit gives kCount.
qint64 countLimit(double durationSeconds);

// One value against its limit.
inline bool isSpeed(qint64 wpm)
{
    return wpm >= 0 && wpm <= kWpm;
}
inline bool isPercent(double value)
{
    return value >= 0 && value <= kPercent;
}
inline bool isDuration(double seconds)
{
    return seconds >= 0 && seconds <= kSessionSeconds;
}
inline bool isCount(qint64 count)
{
    return count >= 0 && count <= kCount;
}
inline bool isKeyTime(double milliseconds)
{
    return milliseconds >= 0 && milliseconds <= kKeyMilliseconds;
}
inline bool isStageIndex(qint64 stage)
{
    return stage >= -kStageIndex && stage <= kStageIndex;
}
inline bool isLanguage(QStringView code)
{
    return code.size() <= kLanguageLength;
}
inline bool isId(QStringView id)
{
    return id.size() <= kIdLength;
}
// A key as text, or as its UTF-8 bytes, of at most `length` UTF-16 units.
bool isKey(QStringView key, qsizetype length);
bool isKey(QByteArrayView utf8, qsizetype length);

// The first value of `result` past its limit (entry counts first, in the
// order histories, letters, pairs; then the figures, the maps, the texts,
// the date), as the log names it; none when every value is within.
std::optional<QString> breach(const SessionResult& result);

}  // namespace SessionLimits
}  // namespace tavlo
