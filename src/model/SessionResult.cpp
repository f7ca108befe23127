/*
 * Writes and reads a typing session as JSON, scores how steady its speed was, and builds the
 * example result. Encoding and decoding both walk one table that pairs JSON keys with struct
 * fields, so the two directions cannot drift apart. The table itself settles which keys may be
 * absent. The steadiness score is a pure calculation on a list of samples, and the example is made
 * on first request and then shared by later callers.
 */
#include "model/SessionResult.h"

#include "model/JsonRecord.h"
#include "platform/Clock.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace tavlo {
namespace {

using json::member;
using json::Presence;
constexpr auto defaulted = Presence::defaulted;

// Key and field pairs for both directions. A field added to the struct but not here is lost in a
// round trip through JSON, while operator== still compares it. Members marked `defaulted` tolerate
// a missing or null key; marking a required one would let incomplete records through.
const auto& resultMembers()
{
    static const auto table = std::make_tuple(
        member("id", &SessionResult::id), member("date", &SessionResult::date),
        member("duration", &SessionResult::duration), member("targetDuration", &SessionResult::targetDuration),
        member("wpm", &SessionResult::wpm), member("rawWpm", &SessionResult::rawWpm),
        member("cpm", &SessionResult::cpm), member("accuracy", &SessionResult::accuracy),
        member("consistency", &SessionResult::consistency), member("correctChars", &SessionResult::correctChars),
        member("incorrectChars", &SessionResult::incorrectChars), member("extraChars", &SessionResult::extraChars),
        member("missedChars", &SessionResult::missedChars), member("wpmHistory", &SessionResult::wpmHistory),
        member("rawHistory", &SessionResult::rawHistory), member("errorHistory", &SessionResult::errorHistory),
        member("errorsByCharacterHistory", &SessionResult::errorsByCharacterHistory, defaulted),
        member("errorsByCharacter", &SessionResult::errorsByCharacter, defaulted),
        member("correctByCharacter", &SessionResult::correctByCharacter, defaulted),
        member("avgTimeByCharacter", &SessionResult::avgTimeByCharacter, defaulted),
        member("bigramCorrect", &SessionResult::bigramCorrect, defaulted),
        member("bigramTotal", &SessionResult::bigramTotal, defaulted),
        member("bigramAvgMs", &SessionResult::bigramAvgMs, defaulted),
        member("weakLettersAtStart", &SessionResult::weakLettersAtStart, defaulted),
        member("drilledLetters", &SessionResult::drilledLetters, defaulted),
        member("cancelled", &SessionResult::cancelled, defaulted),
        member("charsBeforeCancel", &SessionResult::charsBeforeCancel), member("language", &SessionResult::language),
        member("layoutId", &SessionResult::layoutId), member("wordSetId", &SessionResult::wordSetId, defaulted),
        member("punctuation", &SessionResult::punctuation, defaulted),
        member("numbers", &SessionResult::numbers, defaulted), member("capitals", &SessionResult::capitals, defaulted),
        member("learnGroupIndex", &SessionResult::learnGroupIndex),
        member("curriculumVersion", &SessionResult::curriculumVersion),
        member("curriculumPhaseId", &SessionResult::curriculumPhaseId),
        member("metricsVersion", &SessionResult::metricsVersion),
        member("charCountingMode", &SessionResult::charCountingMode),
        member("backspaceCount", &SessionResult::backspaceCount),
        member("deviceTimeZoneAtStart", &SessionResult::deviceTimeZoneAtStart),
        member("appBuildNumber", &SessionResult::appBuildNumber),
        member("customTextEndCursor", &SessionResult::customTextEndCursor),
        member("customTextWordCount", &SessionResult::customTextWordCount),
        member("customTextWordsTyped", &SessionResult::customTextWordsTyped));
    return table;
}

// Fixed headline figures with generated curves. The figures agree with one another: 347 correct
// and 13 incorrect characters make 360 in 60 seconds, so cpm is 360 and wpm is 360 / 5 = 72. The
// id, the date and the jitter in rawHistory come from the moment of the call.
SessionResult makeSample()
{
    constexpr int seconds = 60;
    // Parallel lists: the letter at an index was mistyped in the second at the same index, so both
    // need the same length.
    const QList<int> errorSeconds = {5, 12, 23, 34, 45, 52};
    const QStringList errorLetters = {QStringLiteral("t"), QStringLiteral("e"), QStringLiteral("r"),
                                      QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("n")};

    SessionResult r;
    r.id = QUuid::createUuid();
    r.date = Clock::system().nowDate();
    r.duration = 60.0;
    r.targetDuration = 60;
    r.wpm = 72;
    r.rawWpm = 78;
    r.cpm = 360;
    r.accuracy = 96.5;
    r.consistency = 82.3;
    r.correctChars = 347;
    r.incorrectChars = 13;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < seconds; ++i) {
        // Climbs from 65 to a base of 75 over the first five seconds, with a wave of up to 5 on
        // top: second 0 gives 65, second 5 about 80.
        r.wpmHistory.append(65 + 10 * std::min(1.0, i / 5.0) + 5 * std::sin(0.3 * i));
        r.rawHistory.append(70 + 15 * std::sin(0.5 * i) + (random->generateDouble() * 10.0 - 5.0));
        const qsizetype error = errorSeconds.indexOf(i);
        r.errorHistory.append(error >= 0 ? 1 : 0);
        CharacterCounts second;
        if (error >= 0)
            second.insert(errorLetters.at(error), 1);
        // Appended for seconds without an error too, as an empty map, so that the four histories
        // stay 60 long and share their index.
        r.errorsByCharacterHistory.append(second);
    }
    // Set by hand rather than summed from the history; the counts add up to the 13 of
    // incorrectChars.
    r.errorsByCharacter = {{QStringLiteral("t"), 4}, {QStringLiteral("e"), 3}, {QStringLiteral("r"), 2},
                           {QStringLiteral("s"), 2}, {QStringLiteral("a"), 1}, {QStringLiteral("n"), 1}};
    r.language = QStringLiteral("en");
    r.layoutId = QStringLiteral("qwerty_en");
    r.wordSetId = QStringLiteral("en_1k");
    r.punctuation = true;
    return r;
}

}  // namespace

std::optional<QJsonObject> SessionResult::toJson(json::DateForm form) const
{
    return json::encodeRecord(*this, form, resultMembers());
}

std::optional<SessionResult> SessionResult::fromJson(const QJsonObject& object, json::DateForm form)
{
    return json::decodeRecord(object, form, resultMembers());
}

// Bytes that do not yield a JSON object give none, the same answer as an object that fails to
// decode.
std::optional<SessionResult> SessionResult::fromJson(const QByteArray& bytes, json::DateForm form)
{
    const auto object = json::objectFromBytes(bytes);
    return object ? fromJson(*object, form) : std::nullopt;
}

// Takes the spread of the samples relative to their mean (c) and maps it to a score through tanh.
// For small c the series and tanh nearly cancel, leaving about 100 * (1 - c): samples 60, 0, 80
// drop the 0, have mean 70 and deviation 10, so c is 0.143 and the score about 85.7.
double SessionResult::computeConsistency(const QList<double>& samples)
{
    QList<double> typed;
    typed.reserve(samples.size());
    for (double x : samples) {
        if (x > 0)
            typed.append(x);
    }
    if (typed.size() < 2)
        return 100;
    const auto n = static_cast<double>(typed.size());
    double sum = 0;
    for (double x : typed)
        sum += x;
    const double mean = sum / n;
    // Negated so that a NaN mean would also stop here, before the division below.
    if (!(mean > 0))
        return 0;
    double squares = 0;
    for (double x : typed)
        squares += (x - mean) * (x - mean);
    // Divides by n, not n - 1: the deviation of the samples themselves, not an estimate for a
    // larger set.
    const double c = std::sqrt(squares / n) / mean;
    // Three terms of the series for artanh(c), summed in this order.
    const double t = (c + std::pow(c, 3) / 3) + std::pow(c, 5) / 5;
    // Because the series is cut short, it stays finite where artanh is not: c = 1 gives t = 1.533
    // and a score of about 8.9.
    const double score = (1 - std::tanh(t)) * 100;
    // A NaN fails this comparison and becomes 0, as happens when a sample is infinite.
    return score >= 0 ? score : 0;
}

const SessionResult& SessionResult::sample()
{
    static const SessionResult result = makeSample();
    return result;
}

}  // namespace tavlo
