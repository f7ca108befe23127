/*
 * Prepares the cells of a practice row from a stored session and orders the choices of the
 * word-set filter. The speed and word-set texts come from the formatters shared with other session
 * texts, and the option states and the duration are worked out here. For a custom text the label
 * lookup goes through the shared text library, which ties practiceRowCells to the GUI thread.
 */
#include "stats/PracticeRowText.h"

#include "model/SessionSummary.h"
#include "model/WordSet.h"
#include "platform/LocalizedFormat.h"
#include "stats/SessionFormatters.h"
#include "stats/SessionRowText.h"

#include <algorithm>

namespace tavlo {
namespace {

// Derives the colour from the same flag as the state, so the two agree in each option built here.
PracticeOption option(bool on, const QString& toolTip)
{
    return {on, toolTip, on ? PracticeCellColor::optionOn : PracticeCellColor::optionOff};
}

}  // namespace

PracticeRowCells practiceRowCells(const SessionSummary& session, SpeedUnit unit)
{
    PracticeRowCells cells;
    cells.speed = SessionRowText::speed(session.wpm, unit);
    cells.wordSet = wordSetShortLabel(session.wordSetId);
    const SessionSummary& x = session;
    cells.options[0] =
        option(x.capitals,
               x.capitals ? localized(QStringLiteral("profile.mods.capitals.on"), QStringLiteral("Capitals enabled"))
                          : localized(QStringLiteral("profile.mods.capitals.off"), QStringLiteral("No capitals")));
    cells.options[1] = option(
        x.numbers, x.numbers ? localized(QStringLiteral("profile.mods.numbers.on"), QStringLiteral("Numbers enabled"))
                             : localized(QStringLiteral("profile.mods.numbers.off"), QStringLiteral("No numbers")));
    cells.options[2] = option(
        x.punctuation,
        x.punctuation ? localized(QStringLiteral("profile.mods.punctuation.on"), QStringLiteral("Punctuation enabled"))
                      : localized(QStringLiteral("profile.mods.punctuation.off"), QStringLiteral("No punctuation")));
    // Only a target of exactly 0 means untimed.
    cells.duration = session.targetDuration == 0 ? QStringLiteral("∞")
                                                 : localizedFormat(QStringLiteral("profile.value.durationSeconds"),
                                                                   QStringLiteral("%llds"), {session.targetDuration});
    return cells;
}

QStringList sortedWordSetOptions(const QStringList& available)
{
    // Pairs each id with its sort key first, so the key is looked up once per id and not in each
    // comparison.
    QList<std::pair<qint64, QString>> keyed;
    keyed.reserve(available.size());
    for (const QString& id : available)
        keyed.append({WordSet::sortOrderForId(id), id});
    // Compares the keys alone: comparing whole pairs would order ties by id and lose their given
    // order. Ids a, b, c with keys 5, 2, 5 come out as b, a, c.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const auto& [key, id] : keyed)
        sorted << id;
    return sorted;
}

}  // namespace tavlo
