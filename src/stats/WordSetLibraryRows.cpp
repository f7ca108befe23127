/*
 * Prepares what the word-set list shows: which custom texts it has, a model for each row, and a
 * row's tooltip, figures and colours. The row builders look up statistics by id, and whether an
 * aggregate was found then decides if the tooltip carries the locked help and if there are
 * figures. Colours follow from a row state that the caller fills in. Apart from the adapter that
 * forwards to the custom-text store, these are free functions that keep nothing between calls.
 */
#include "stats/WordSetLibraryRows.h"

#include "customtext/CustomTextStore.h"
#include "model/Language.h"
#include "platform/Localized.h"
#include "settings/ThemeColors.h"
#include "stats/StatsValueTexts.h"

#include <QSet>
#include <algorithm>

namespace tavlo {
namespace {

QColor libraryAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with a
    // factor of 0.4 ends at 0.2.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

std::optional<PracticeWordSetAggregate> aggregateFor(const WordSetAggregateMap& aggregates, const QString& id)
{
    // An id without an entry gives nullopt, not an aggregate of zeros; rows and figures rely on
    // that difference to show a set as not yet practised.
    const auto it = aggregates.constFind(id);
    if (it == aggregates.cend())
        return std::nullopt;
    return *it;
}

QString languageName(const QString& code)
{
    // A code that Language does not know still gets a name, its own letters in capitals.
    if (const std::optional<Language> language = Language::fromRawValue(code))
        return language->displayName();
    return code.toUpper();
}

}  // namespace

QList<CustomText> CustomTextStoreLibrary::practiceSources() const
{
    return store_.practiceSources();
}

std::optional<QString> CustomTextStoreLibrary::textName(const QString& id) const
{
    return store_.textName(id);
}

void CustomTextStoreLibrary::loadInBackground()
{
    store_.loadInBackground();
}

QList<CustomLibraryEntry> customLibraryEntries(const CustomLibrarySource& library,
                                               const WordSetAggregateMap& aggregates)
{
    QList<CustomLibraryEntry> entries;
    QSet<QString> live;
    for (const CustomText& text : library.practiceSources()) {
        entries.append({text.id, text.name, false});
        live.insert(text.id);
    }
    QList<CustomLibraryEntry> dimmed;
    for (auto it = aggregates.cbegin(); it != aggregates.cend(); ++it) {
        // Keys without the prefix are not custom texts, and the check against the live ids keeps a
        // text with statistics from being listed twice.
        if (!it.key().startsWith(QLatin1String("custom_")) || live.contains(it.key()))
            continue;
        // Several unknown texts can share the fallback name. Their ids still tell the rows apart,
        // and the stable sort leaves them in the order of the map.
        const QString name = library.textName(it.key()).value_or(
            localized(QStringLiteral("wordset.customFallback"), QStringLiteral("Custom Text (unavailable)")));
        dimmed.append({it.key(), name, true});
    }
    // Code-point order, whatever the locale.
    std::stable_sort(dimmed.begin(), dimmed.end(),
                     [](const CustomLibraryEntry& a, const CustomLibraryEntry& b) { return a.name < b.name; });
    entries += dimmed;
    return entries;
}

QString wordSetIcon(const QString& variant)
{
    if (variant == QLatin1String("quotes"))
        return QStringLiteral("film");
    if (variant == QLatin1String("book_quotes"))
        return QStringLiteral("book.closed");
    if (variant == QLatin1String("misspelled"))
        return QStringLiteral("exclamationmark.triangle");
    return QStringLiteral("list.bullet");
}

WordSetRowModel wordSetRow(const WordSet& set, const WordSetAggregateMap& aggregates,
                           const std::optional<QString>& selectedId, bool unfiltered)
{
    WordSetRowModel row;
    row.id = set.id();
    row.icon = wordSetIcon(set.variant);
    row.title = set.displayName();
    // Unfiltered, "Top 200" is listed once per language: the tooltip tells
    // them apart.
    if (unfiltered)
        row.hoverTitle = languageName(set.languageCode);
    row.aggregate = aggregateFor(aggregates, row.id);
    // An empty optional compares unequal to any id, so without a selection no row is marked.
    row.isSelected = selectedId == row.id;
    return row;
}

WordSetRowModel customTextRow(const CustomLibraryEntry& entry, const WordSetAggregateMap& aggregates,
                              const std::optional<QString>& selectedId)
{
    WordSetRowModel row;
    row.id = entry.id;
    row.icon = QStringLiteral("doc.text");
    row.title = entry.name;
    row.hoverTitle = entry.name;
    row.titleOpacity = entry.isDeleted ? 0.55 : 1.0;
    row.aggregate = aggregateFor(aggregates, entry.id);
    row.isSelected = selectedId == entry.id;
    return row;
}

QString libraryRowTooltip(const WordSetRowModel& row)
{
    QStringList lines;
    if (row.hoverTitle && !row.hoverTitle->isEmpty())
        lines << row.hoverTitle->toHtmlEscaped();
    if (!row.aggregate)
        lines << localized(QStringLiteral("profile.wordSetLibrary.row.lockedHelp"),
                           QStringLiteral("Finish a session in this word set to see its stats here."))
                     .toHtmlEscaped();
    // Tested before the wrapping: otherwise a row with nothing to say would return bare html tags
    // instead of an empty string.
    if (lines.isEmpty())
        return {};
    // Explicit rich text: names are user text and must show as written.
    return QStringLiteral("<html>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</html>");
}

LibraryFigureTexts libraryFigures(const std::optional<PracticeWordSetAggregate>& aggregate, SpeedUnit unit)
{
    if (!aggregate)
        return {};
    LibraryFigureTexts texts;
    // A default LibraryFigureTexts counts as missing, so the flag has to be cleared wherever
    // figures are filled in.
    texts.missing = false;
    texts.speed = QString::asprintf("%lld", static_cast<long long>(wholeSpeedInUnit(aggregate->bestWpm, unit)));
    texts.accuracy = accuracyNumberText(aggregate->avgAccuracy) + QStringLiteral("%");
    texts.accuracyValue = aggregate->avgAccuracy;
    return texts;
}

LibraryFigureTexts allPracticeFigures(qint64 bestWpm, double avgAccuracy, SpeedUnit unit)
{
    if (bestWpm < 1)
        return {};
    // A temporary aggregate sends these figures through the same formatting as a row's; it sets
    // just the two fields that libraryFigures reads.
    PracticeWordSetAggregate all;
    all.bestWpm = bestWpm;
    all.avgAccuracy = avgAccuracy;
    return libraryFigures(all, unit);
}

LibraryRowColors libraryRowColors(const LibraryRowState& state, const ThemeColors& colors, const QColor& accent)
{
    LibraryRowColors c;
    // Selection wins over hover, and a row in neither state keeps an empty fill rather than a
    // transparent colour.
    if (state.selected)
        c.fill = colors.rowActive;
    else if (state.hovered)
        c.fill = libraryAlpha(colors.rowActive, 0.4);
    if (state.selected)
        c.outline = libraryAlpha(accent, 0.7);
    if (state.allPractice) {
        c.marker = state.selected ? accent : libraryAlpha(accent, 0.35);
        c.title = colors.textUntyped;
    } else {
        // Missing statistics are tested first, so such a marker stays at 0.3 even when its row is
        // selected.
        c.marker = libraryAlpha(colors.textUntyped, !state.hasStatistics ? 0.3 : state.selected ? 0.9 : 0.55);
        // The factors multiply: a title opacity of 0.55 stays 0.55 with statistics and becomes
        // 0.275 without.
        c.title = libraryAlpha(colors.textUntyped, (state.hasStatistics ? 1.0 : 0.5) * state.titleOpacity);
    }
    c.count = libraryAlpha(colors.textUntyped, state.hasStatistics ? 0.55 : 0.25);
    return c;
}

}  // namespace tavlo
