/*
 * Turns typing sessions into CSV or JSON text, with a small table of per-key figures for each
 * session. Both writers take the same path: a session is refused if a figure is not finite, its
 * headline figures are rounded in one shared place, its key rows are merged and sorted, modifier
 * totals are appended, and the finished text goes to the device in one write. A failed flag in
 * each writer is sticky, so later calls return false at once. The modifier totals need maps built
 * beforehand from the keyboard layouts. The CSV header must precede the sessions, and a JSON
 * document needs its opening, then its sessions, then its end.
 */
#include "backup/StatsExportBuilder.h"

#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "learn/LearnEngine.h"
#include "model/Unicode.h"
#include "model/UuidText.h"
#include "platform/Numeric.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavlo::StatsExportBuilder {

namespace {

// One decimal, "." always: the C library's locale follows the environment.
QByteArray oneDecimal(double x)
{
    char buffer[400];  // the largest double has 309 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 1);
    // to_chars writes no terminating zero, so the length must come from where it stopped.
    return QByteArray(buffer, int(result.ptr - buffer));
}

// The shortest text that reads back as x: 98.0 is "98", 4.5 "4.5".
QByteArray shortestReal(double x)
{
    // The shortest form of a double takes far fewer than 64 characters. Very large or small values
    // come out with an exponent, such as 1e+23, which is still a valid JSON number.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QByteArray(buffer, int(result.ptr - buffer));
}

QByteArray integer(qint64 n)
{
    return QByteArray::number(n);
}

// In double, so counts whose sum saturates still give their true share.
double accuracyOf(qint64 correct, qint64 errors)
{
    // The two counts must not both be zero, since 0/0 would give NaN; callers check that first.
    // For example, 45 correct and 2 errors give 95.744…, which becomes 95.7.
    return roundedTenth(double(correct) / (double(correct) + double(errors)) * 100);
}

// Works on UTF-16 units: both halves of a surrogate pair pass through the default branch unchanged
// and toUtf8 joins them into one character at the end.
QByteArray jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20) {
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out.toUtf8();
}

// Characters of a modifier set in one fixed order, so the weighted sums come
// out the same on every run.
QStringList sortedCharacters(const QSet<QString>& set)
{
    // QSet order follows a hash seed that can differ between processes, and adding doubles in
    // another order can change the last bits of the sum.
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Adds up the counts of the set's characters and averages their times by how often each was typed.
// With "A" typed 3 times at 200 ms and "B" once at 400 ms, the average is (600 + 400) / 4 = 250
// ms. A character the session never saw counts as zero.
std::optional<KeyRow> modifierRow(const QString& name, const QStringList& characters, const SessionResult& session)
{
    qint64 correct = 0;
    qint64 errors = 0;
    double weightedSum = 0;
    double weight = 0;
    for (const QString& c : characters) {
        const qint64 cCorrect = session.correctByCharacter.value(c, 0);
        const qint64 cErrors = session.errorsByCharacter.value(c, 0);
        correct = addSaturated(correct, cCorrect);
        errors = addSaturated(errors, cErrors);
        const auto time = session.avgTimeByCharacter.constFind(c);
        const qint64 n = addSaturated(cCorrect, cErrors);
        // A character without a time still adds to the counts but stays out of the average, so it
        // does not pull the average towards zero.
        if (time != session.avgTimeByCharacter.constEnd() && n > 0) {
            weightedSum += *time * double(n);
            weight += double(n);
        }
    }
    const qint64 typed = addSaturated(correct, errors);
    // An unused modifier gets no row, and the division in accuracyOf never sees a zero total.
    if (typed < 1)
        return std::nullopt;
    KeyRow row;
    row.key = name;
    row.typed = typed;
    row.errors = errors;
    row.accuracy = accuracyOf(correct, errors);
    // The weight is a sum of whole counts above zero, so it is either 0 or at least 1. At 0 the
    // average stays absent.
    if (weight >= 1)
        row.avgMs = roundedWhole(weightedSum / weight);
    return row;
}

// A null `sets` means that the layout has no map. A character that is in both sets is counted in
// both rows, so the two rows must not be added together.
QList<KeyRow> modifierRowsOf(const SessionResult& session, const SortedModifierSets* sets)
{
    QList<KeyRow> rows;
    if (!sets)
        return rows;
    if (auto row = modifierRow(QStringLiteral("shift"), sets->shift, session))
        rows.append(*row);
    if (auto row = modifierRow(QStringLiteral("option"), sets->option, session))
        rows.append(*row);
    return rows;
}

SortedModifierSets sortedSets(const LayoutModifierMap& map)
{
    return {sortedCharacters(map.shiftChars), sortedCharacters(map.optionChars)};
}

QList<KeyRow> perKeyRows(const SessionResult& session)
{
    // Keys that are one character in different normal forms are one key:
    // their counts add up and their times are weighted by their counts.
    struct Accumulated {
        QString key;
        // Decoded once per key, so the sort below does not convert the text again at each
        // comparison.
        QList<uint> scalars;
        qint64 correct = 0;
        qint64 errors = 0;
        // Counts the original spellings that had a time, including those with zero counts; it
        // decides below whether an average is needed at all.
        int timedSources = 0;
        double firstTime = 0;
        double weightedSum = 0;
        double weight = 0;
    };
    QHash<QString, Accumulated> byKey;
    // Must run once per original spelling, because it adds that spelling's correct and error
    // counts together. A second call would double them.
    auto add = [&](const QString& original) {
        // For example, "é" stored as U+00E9 and as "e" followed by U+0301 both land on the key
        // U+00E9, while the session's maps are still read by the original spelling.
        const QString key = text::nfc(original);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            it = byKey.insert(key, Accumulated{});
            it->key = key;
            it->scalars = key.toUcs4();
        }
        const qint64 correct = session.correctByCharacter.value(original, 0);
        const qint64 errors = session.errorsByCharacter.value(original, 0);
        it->correct = addSaturated(it->correct, correct);
        it->errors = addSaturated(it->errors, errors);
        const auto time = session.avgTimeByCharacter.constFind(original);
        if (time != session.avgTimeByCharacter.constEnd()) {
            if (it->timedSources++ == 0)
                it->firstTime = *time;
            const qint64 n = addSaturated(correct, errors);
            if (n > 0) {
                it->weightedSum += *time * double(n);
                it->weight += double(n);
            }
        }
    };
    for (auto it = session.correctByCharacter.keyBegin(); it != session.correctByCharacter.keyEnd(); ++it)
        add(*it);
    // Adds the characters that were only ever mistyped. Those in the correct map already had their
    // errors added by the first loop.
    for (auto it = session.errorsByCharacter.keyBegin(); it != session.errorsByCharacter.keyEnd(); ++it) {
        if (!session.correctByCharacter.contains(*it))
            add(*it);
    }

    // The hash gives its values in no fixed order, so the sort is what makes the row order
    // repeatable. U+1F600 starts with the unit D83D and would come before U+FB01 as UTF-16; by
    // scalar value it comes after.
    QList<Accumulated> keys = byKey.values();
    // By scalar values: UTF-16 order puts characters above U+FFFF before
    // U+E000–U+FFFF.
    std::sort(keys.begin(), keys.end(),
              [](const Accumulated& a, const Accumulated& b) { return a.scalars < b.scalars; });

    QList<KeyRow> rows;
    rows.reserve(keys.size());
    for (const Accumulated& k : keys) {
        KeyRow row;
        row.key = k.key;
        row.typed = addSaturated(k.correct, k.errors);
        row.errors = k.errors;
        // Map entries may hold zero counts. Such a key keeps its row here, unlike an unused
        // modifier, and shows an accuracy of 0 instead of NaN.
        row.accuracy = row.typed > 0 ? accuracyOf(k.correct, k.errors) : 0;
        // A single time is used as it is, which avoids the rounding error of multiplying and
        // dividing by the count and also works when the count is zero. Several times are weighted:
        // 200 ms for 3 strokes and 300 ms for 1 give 225 ms. If none of them has a count, the
        // first time stands.
        if (k.timedSources == 1)
            row.avgMs = roundedWhole(k.firstTime);
        else if (k.timedSources > 1)
            row.avgMs = roundedWhole(k.weight >= 1 ? k.weightedSum / k.weight : k.firstTime);
        rows.append(row);
    }
    return rows;
}

// Every number the files write from a session is finite; a stored value that
// is not makes the whole export fail instead of writing a broken file.
bool hasOnlyFiniteValues(const SessionResult& session)
{
    // The check looks at the stored values, before rounding: roundedWhole turns NaN into 0, which
    // would hide a broken duration.
    if (!std::isfinite(session.duration) || !std::isfinite(session.accuracy) || !std::isfinite(session.consistency))
        return false;
    for (const double time : session.avgTimeByCharacter) {
        if (!std::isfinite(time))
            return false;
    }
    return true;
}

// Both writers take these figures from figuresOf, so the CSV and the JSON of one session agree.
struct SessionFigures {
    double accuracy;
    double consistency;
    qint64 durationSeconds;
    double stars;
};

SessionFigures figuresOf(const SessionResult& session)
{
    // The values follow the order of the struct's fields. Stars are worked out from the stored
    // accuracy, not the rounded one: 94.96 is written as 95.0 but still judged as 94.96.
    return {roundedTenth(session.accuracy), roundedTenth(session.consistency), roundedWhole(session.duration),
            LearnEngine::sessionStars(session.wpm, session.accuracy)};
}

}  // namespace

double roundedTenth(double x)
{
    // For example, 95.74 becomes 957.4, then 957, then 95.7, and -0.25 becomes -2.5, then -3, then
    // -0.3.
    const double scaled = x * 10;
    if (!std::isfinite(scaled))
        return x;
    return std::round(scaled) / 10;
}

qint64 roundedWhole(double x)
{
    return saturatedInt64(std::round(x));
}

// Sorts the layout's sets anew on each call. The writers go through cachedSets instead, so a long
// export sorts them once per layout.
QList<KeyRow> modifierRows(const SessionResult& session, const LayoutModifierMaps& maps)
{
    const auto map = maps.constFind(session.layoutId);
    if (map == maps.constEnd())
        return {};
    const SortedModifierSets sets = sortedSets(*map);
    return modifierRowsOf(session, &sets);
}

// Gives the same rows in the same order as the writers put out for this session.
QList<KeyRow> keyRows(const SessionResult& session, const LayoutModifierMaps& maps)
{
    QList<KeyRow> rows = perKeyRows(session);
    rows.append(modifierRows(session, maps));
    return rows;
}

QString csvField(const QString& text)
{
    QString field = text;
    // front() needs a string that is not empty.
    if (!field.isEmpty()) {
        const QChar first = field.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
            field.prepend(u'\'');
    }
    // This is the cell of the space key. A reader that trims unquoted cells would otherwise see an
    // empty key.
    if (field == QLatin1String(" "))
        return QStringLiteral("\" \"");
    // Quoting comes after the apostrophe, which therefore ends up inside the quotes: =a,b becomes
    // "'=a,b". Inner quotes are doubled before the outer ones are added, or the outer ones would
    // be doubled too.
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        return u'"' + field + u'"';
    }
    return field;
}

QString dayString(const QDateTime& date)
{
    // The local day can differ from the day in timestamp(): 23:30 UTC already belongs to the next
    // day in a zone one hour ahead.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString fileName(StatsExportMode mode, const QDateTime& date)
{
    return QStringLiteral("tavlo-") + mode.rawValue() + QStringLiteral("-stats-") + dayString(date);
}

QString timestamp(const QDateTime& date)
{
    // The quoted T and Z are plain text in the format, so the conversion to UTC has to happen
    // first for the Z to be true.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// ---- CSV

namespace {

// Thirteen session columns, then five key columns. The order must match the cells that
// CsvWriter::writeSession puts together.
const char kCsvHeader[] = "date,wordSet,language,layout,wpm,rawWpm,cpm,accuracy,consistency,typos,durationSeconds,"
                          "targetDurationSeconds,stars,key,keyTyped,keyErrors,keyAccuracy,keyAvgMs\n";

// The sorted sets of a layout, made on first use; null without a map.
const SortedModifierSets* cachedSets(QHash<QString, SortedModifierSets>& cache, const LayoutModifierMaps& maps,
                                     const QString& layoutId)
{
    // The result points into the cache, and a later insert may move the entries, so use it before
    // the next call. A layout without a map is not remembered and is looked up again each time.
    const auto cached = cache.constFind(layoutId);
    if (cached != cache.constEnd())
        return &*cached;
    const auto map = maps.constFind(layoutId);
    if (map == maps.constEnd())
        return nullptr;
    return &*cache.insert(layoutId, sortedSets(*map));
}

}  // namespace

// The device and the maps are held by reference and must outlive the writer. The device must
// already be open for writing.
CsvWriter::CsvWriter(QIODevice& device, const LayoutModifierMaps& maps) : device_(device), maps_(maps) {}

bool CsvWriter::writeHeader()
{
    if (failed_)
        return false;
    // sizeof counts the terminating zero of the literal, which must not reach the file.
    const qint64 size = qint64(sizeof kCsvHeader) - 1;
    // A write that took only part of the bytes counts as a failure too.
    failed_ = device_.write(kCsvHeader, size) != size;
    return !failed_;
}

// Writes one line per key row, with the session's cells repeated on each. The text is built
// completely before the single write, so a session with a value that is not finite leaves no
// partial lines behind.
bool CsvWriter::writeSession(const SessionResult& session)
{
    if (failed_)
        return false;
    if (!hasOnlyFiniteValues(session)) {
        failed_ = true;
        return false;
    }
    const SessionFigures figures = figuresOf(session);
    QByteArray prefix;
    prefix.reserve(160);
    prefix += timestamp(session.date).toUtf8();
    prefix += ',' + csvField(session.wordSetId).toUtf8();
    prefix += ',' + csvField(session.language).toUtf8();
    prefix += ',' + csvField(session.layoutId).toUtf8();
    prefix += ',' + integer(session.wpm);
    prefix += ',' + integer(session.rawWpm);
    prefix += ',' + integer(session.cpm);
    prefix += ',' + oneDecimal(figures.accuracy);
    prefix += ',' + oneDecimal(figures.consistency);
    prefix += ',' + integer(session.incorrectChars);
    prefix += ',' + integer(figures.durationSeconds);
    prefix += ',' + integer(session.targetDuration);
    prefix += ',' + oneDecimal(figures.stars);

    QList<KeyRow> rows = perKeyRows(session);
    rows.append(modifierRowsOf(session, cachedSets(sortedSets_, maps_, session.layoutId)));

    QByteArray out;
    if (rows.isEmpty()) {
        // The prefix ends without a comma, so five commas make the five empty key cells and the
        // line still has 18 columns.
        out = prefix + ",,,,,\n";
    } else {
        out.reserve(rows.size() * (prefix.size() + 32));
        for (const KeyRow& row : rows) {
            out += prefix;
            out += ',' + csvField(row.key).toUtf8();
            out += ',' + integer(row.typed);
            out += ',' + integer(row.errors);
            out += ',' + oneDecimal(row.accuracy);
            // The comma is written even without a time, which leaves the last cell empty but keeps
            // the column count.
            out += ',';
            if (row.avgMs)
                out += integer(*row.avgMs);
            out += '\n';
        }
    }
    failed_ = device_.write(out) != out.size();
    return !failed_;
}

std::optional<QByteArray> csv(const QList<SessionResult>& sessions, const LayoutModifierMaps& maps)
{
    // Declared before the buffer that writes into it, so it is destroyed after the buffer. On a
    // failure the bytes gathered so far are dropped.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CsvWriter writer(buffer, maps);
    if (!writer.writeHeader())
        return std::nullopt;
    for (const SessionResult& session : sessions) {
        if (!writer.writeSession(session))
            return std::nullopt;
    }
    buffer.close();
    return bytes;
}

// ---- JSON

namespace {

// One member line: indentation, "key" : value.
void member(QByteArray& out, int indent, const char* key, const QByteArray& value, bool last = false)
{
    // The key goes in unescaped, so it must be a plain literal, and the value must already be JSON
    // text. Exactly the last member of an object passes `last`, because JSON allows no trailing
    // comma.
    out += QByteArray(indent, ' ');
    out += '"';
    out += key;
    out += "\" : ";
    out += value;
    if (!last)
        out += ',';
    out += '\n';
}

// Members are in alphabetical order. The optional avgMs stands between two others, so leaving it
// out does not disturb the commas. The closing brace gets no comma or line break; the caller adds
// them.
QByteArray keyObject(const KeyRow& row, int indent)
{
    QByteArray out = QByteArray(indent, ' ') + "{\n";
    member(out, indent + 2, "accuracy", shortestReal(row.accuracy));
    if (row.avgMs)
        member(out, indent + 2, "avgMs", integer(*row.avgMs));
    member(out, indent + 2, "errors", integer(row.errors));
    member(out, indent + 2, "key", jsonString(row.key));
    member(out, indent + 2, "typed", integer(row.typed), true);
    out += QByteArray(indent, ' ') + '}';
    return out;
}

}  // namespace

// The device, scope and maps are held by reference and must outlive the writer, while the time is
// kept as the writer's own value.
JsonWriter::JsonWriter(QIODevice& device, const StatsExportScope& scope, qint64 build, const LayoutModifierMaps& maps,
                       const QDateTime& now)
    : device_(device), scope_(scope), build_(build), maps_(maps), now_(now)
{
}

bool JsonWriter::write(const QByteArray& bytes)
{
    // Overwrites the flag, so an earlier failure would be forgotten if callers did not test
    // failed_ before coming here.
    failed_ = device_.write(bytes) != bytes.size();
    return !failed_;
}

bool JsonWriter::begin()
{
    if (failed_)
        return false;
    QByteArray out = "{\n  \"app\" : {\n";
    member(out, 4, "build", integer(build_));
    member(out, 4, "name", jsonString(QStringLiteral("Tavlo")), true);
    out += "  },\n";
    member(out, 2, "exportedAt", jsonString(timestamp(now_)));
    out += "  \"scope\" : {\n";
    // The range limits are written as local days, while exportedAt above is in UTC.
    if (scope_.from)
        member(out, 4, "from", jsonString(dayString(*scope_.from)));
    if (scope_.language)
        member(out, 4, "language", jsonString(*scope_.language));
    if (scope_.layoutId)
        member(out, 4, "layout", jsonString(*scope_.layoutId));
    member(out, 4, "mode", jsonString(scope_.mode.rawValue()));
    member(out, 4, "period", jsonString(scope_.periodKey));
    // Each of the last members takes a comma only if a later one follows. With only `to` set,
    // sessionCount gets a comma and `to` does not. The tests ask whether a value is present, so a
    // stage of 0 counts.
    const bool more = scope_.stageIndex || scope_.to || scope_.wordSetId;
    // The count comes from the scope and not from the sessions written later, so the caller must
    // pass the sessions that the scope names.
    member(out, 4, "sessionCount", integer(scope_.sessionIds.size()), !more);
    if (scope_.stageIndex)
        member(out, 4, "stage", integer(*scope_.stageIndex), !scope_.to && !scope_.wordSetId);
    if (scope_.to)
        member(out, 4, "to", jsonString(dayString(*scope_.to)), !scope_.wordSetId);
    if (scope_.wordSetId)
        member(out, 4, "wordSet", jsonString(*scope_.wordSetId), true);
    // The list is left open without a line break, so that an export with no sessions closes as [].
    out += "  },\n  \"sessions\" : [";
    return write(out);
}

bool JsonWriter::writeSession(const SessionResult& session)
{
    if (failed_)
        return false;
    if (!hasOnlyFiniteValues(session)) {
        failed_ = true;
        return false;
    }
    const SessionFigures figures = figuresOf(session);
    // The comma goes in front of every session but the first, so the writer need not know which
    // session is the last.
    QByteArray out = anySession_ ? ",\n    {\n" : "\n    {\n";
    anySession_ = true;
    member(out, 6, "accuracy", shortestReal(figures.accuracy));
    member(out, 6, "consistency", shortestReal(figures.consistency));
    member(out, 6, "cpm", integer(session.cpm));
    member(out, 6, "date", jsonString(timestamp(session.date)));
    member(out, 6, "durationSeconds", integer(figures.durationSeconds));
    member(out, 6, "id", jsonString(DatabaseUuid::toStored(session.id)));

    QList<KeyRow> rows = perKeyRows(session);
    rows.append(modifierRowsOf(session, cachedSets(sortedSets_, maps_, session.layoutId)));
    if (rows.isEmpty()) {
        member(out, 6, "keys", "[]");
    } else {
        out += "      \"keys\" : [\n";
        for (qsizetype i = 0; i < rows.size(); ++i) {
            out += keyObject(rows[i], 8);
            out += i + 1 < rows.size() ? ",\n" : "\n";
        }
        out += "      ],\n";
    }
    member(out, 6, "language", jsonString(session.language));
    member(out, 6, "layout", jsonString(session.layoutId));
    member(out, 6, "rawWpm", integer(session.rawWpm));
    member(out, 6, "stars", shortestReal(figures.stars));
    member(out, 6, "targetDurationSeconds", integer(session.targetDuration));
    member(out, 6, "typos", integer(session.incorrectChars));
    member(out, 6, "wordSet", jsonString(session.wordSetId));
    member(out, 6, "wpm", integer(session.wpm), true);
    // No line break here: the next session or finish() starts with one.
    out += "    }";
    return write(out);
}

bool JsonWriter::finish()
{
    if (failed_)
        return false;
    // After at least one session the bracket goes on its own line; otherwise it directly follows
    // the opening one.
    return write(anySession_ ? QByteArray("\n  ]\n}") : QByteArray("]\n}"));
}

std::optional<QByteArray> json(const QList<SessionResult>& sessions, const StatsExportScope& scope, qint64 build,
                               const LayoutModifierMaps& maps, const QDateTime& now)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    JsonWriter writer(buffer, scope, build, maps, now);
    // The order is begin, the sessions, finish. A failure at any step gives no bytes at all, since
    // a cut-off document would not parse.
    if (!writer.begin())
        return std::nullopt;
    for (const SessionResult& session : sessions) {
        if (!writer.writeSession(session))
            return std::nullopt;
    }
    if (!writer.finish())
        return std::nullopt;
    buffer.close();
    return bytes;
}

// ---- Modifier maps

LayoutModifierMaps buildModifierMaps(const QList<SessionStore::StatsSession>& sessions,
                                     KeyboardLayoutProvider& provider)
{
    LayoutModifierMaps maps;
    QSet<QString> seen;
    for (const SessionStore::StatsSession& session : sessions) {
        // `seen` is kept apart from `maps` so that a layout the provider could not give is not
        // asked for again with each session.
        if (seen.contains(session.layoutId))
            continue;
        seen.insert(session.layoutId);
        const std::optional<LogicalKeyboardLayout> layout = provider.logicalLayout(session.layoutId);
        if (!layout)
            continue;
        const CharacterResolver resolver(*layout);
        LayoutModifierMap map;
        // The final stroke's flags only: a dead key's own Shift does not make
        // the character a shifted one.
        for (auto it = resolver.reverseMap().constBegin(); it != resolver.reverseMap().constEnd(); ++it) {
            // A character that needs both modifiers goes into both sets.
            if (it->needsShift)
                map.shiftChars.insert(it.key());
            if (it->needsOption)
                map.optionChars.insert(it.key());
        }
        // Stored even when both sets are empty; modifierRow then finds nothing typed and adds no
        // row.
        maps.insert(session.layoutId, map);
    }
    return maps;
}

}  // namespace tavlo::StatsExportBuilder
