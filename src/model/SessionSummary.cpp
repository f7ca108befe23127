/*
 * Turns history summaries into JSON and back, and derives the two letter lists a summary carries.
 * One table of keys and fields serves both JSON directions. The derived lists build on each other:
 * the per-second error maps give the order in which letters were first mistyped, and that order
 * then breaks ties when letters are ranked by mistakes.
 */
#include "model/SessionSummary.h"

#include "model/JsonRecord.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace tavlo {
namespace {

using json::member;

// No member is marked as defaulted here, so wordSetId and the maps must be present, although a
// SessionResult may lack them. Both directions use this table, so a new field needs its entry
// here.
const auto& summaryMembers()
{
    static const auto table = std::make_tuple(
        member("id", &SessionSummary::id), member("date", &SessionSummary::date),
        member("duration", &SessionSummary::duration), member("targetDuration", &SessionSummary::targetDuration),
        member("wpm", &SessionSummary::wpm), member("rawWpm", &SessionSummary::rawWpm),
        member("cpm", &SessionSummary::cpm), member("accuracy", &SessionSummary::accuracy),
        member("consistency", &SessionSummary::consistency), member("correctChars", &SessionSummary::correctChars),
        member("incorrectChars", &SessionSummary::incorrectChars), member("extraChars", &SessionSummary::extraChars),
        member("missedChars", &SessionSummary::missedChars), member("language", &SessionSummary::language),
        member("layoutId", &SessionSummary::layoutId), member("wordSetId", &SessionSummary::wordSetId),
        member("punctuation", &SessionSummary::punctuation), member("numbers", &SessionSummary::numbers),
        member("capitals", &SessionSummary::capitals), member("learnGroupIndex", &SessionSummary::learnGroupIndex),
        member("errorsByCharacter", &SessionSummary::errorsByCharacter),
        member("correctByCharacter", &SessionSummary::correctByCharacter),
        member("drilledLetters", &SessionSummary::drilledLetters),
        member("firstErrorOrder", &SessionSummary::firstErrorOrder), member("profileId", &SessionSummary::profileId),
        member("topTypoChips", &SessionSummary::topTypoChips));
    return table;
}

}  // namespace

std::optional<QJsonObject> SessionSummary::toJson(json::DateForm form) const
{
    return json::encodeRecord(*this, form, summaryMembers());
}

std::optional<SessionSummary> SessionSummary::fromJson(const QJsonObject& object, json::DateForm form)
{
    return json::decodeRecord(object, form, summaryMembers());
}

// Walks the seconds in order and keeps a letter's first appearance. Within one second the map's
// key order decides, as nothing finer is recorded: {b:1, a:1} followed by {c:2, a:1} gives a, b,
// c. `reserve` is a capacity hint and does not limit the result.
QStringList SessionSummary::firstErrorOrderOf(const QList<CharacterCounts>& secondsOfErrors, qsizetype reserve)
{
    QStringList order;
    order.reserve(reserve);
    QSet<QString> seen;
    for (const CharacterCounts& second : secondsOfErrors) {
        for (auto it = second.begin(); it != second.end(); ++it) {
            if (it.value() >= 1 && !seen.contains(it.key())) {
                seen.insert(it.key());
                order.append(it.key());
            }
        }
    }
    return order;
}

// With counts a:2, b:5, c:2, the order c, a and a limit of 2, b leads by count and c beats a by
// position, so the result is b, c.
QStringList SessionSummary::topTypos(const CharacterCounts& errorCounts, const QStringList& firstErrorOrder,
                                     qsizetype limit)
{
    if (errorCounts.isEmpty() || limit <= 0)
        return {};
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < firstErrorOrder.size(); ++i) {
        // A repeated letter keeps its earliest position; a plain insert would overwrite it with
        // the latest.
        if (!position.contains(firstErrorOrder.at(i)))
            position.insert(firstErrorOrder.at(i), i);
    }
    // The largest rank, so that letters missing from the order sort after the ranked ones with the
    // same count.
    constexpr qsizetype unranked = std::numeric_limits<qsizetype>::max();

    struct Entry {
        QString letter;
        qint64 count;
        qsizetype rank;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(errorCounts.size()));
    for (auto it = errorCounts.begin(); it != errorCounts.end(); ++it)
        entries.push_back({it.key(), it.value(), position.value(it.key(), unranked)});
    // Map keys are unique, so the final comparison by text settles any remaining tie. That keeps
    // the result the same from run to run although std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.letter < b.letter;
    });

    QStringList top;
    for (const Entry& e : entries) {
        if (top.size() == limit)
            break;
        top.append(e.letter);
    }
    return top;
}

}  // namespace tavlo
