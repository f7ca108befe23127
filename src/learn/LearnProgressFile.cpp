// The JSON form of the learn progress file, and the curriculum versions a new
// value starts with.
#include "model/Curriculum.h"
#include "model/JsonFields.h"
#include "model/LearnCourse.h"
#include "model/LearnProgress.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace tavlo {

namespace {

// ---- maps of plain values and records

QString entryPath(const QString& path, const QString& key)
{
    // Gives "letterStats[e]" for the path "letterStats" and the key "e".
    return path + QLatin1Char('[') + key + QLatin1Char(']');
}

// An entry's path is made only for the message of a failure: a file holds
// tens of thousands of entries.
template <typename T, typename Read>
QMap<QString, T> decodeMap(const QJsonValue& value, const QString& path, Read read)
{
    const QJsonObject object = json::toObject(value, path);
    QMap<QString, T> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        try {
            // The empty path spares building a string for each entry that reads well.
            map.insert(it.key(), read(it.value(), QString()));
        } catch (const json::DecodeError&) {
            // Reads the failed entry a second time with its full path, so that the error thrown
            // from here names the entry. The throw below only matters if this second read
            // succeeds. A reader must therefore give the same outcome for the same value.
            read(it.value(), entryPath(path, it.key()));
            throw;
        }
    }
    return map;
}

template <typename T, typename Read>
QMap<QString, T> mapField(const QJsonObject& object, const QString& key, const QString& path, Read read)
{
    // A field the object lacks gives an empty map and no error, so a file without one of the maps
    // still loads.
    const auto v = json::field(object, key);
    return v ? decodeMap<T>(*v, json::join(path, key), read) : QMap<QString, T>{};
}

template <typename T, typename Write>
QJsonObject encodeMap(const QMap<QString, T>& map, const QString& path, Write write)
{
    // Works like decodeMap: entries are written with an empty path, and one that fails is written
    // again with its full path for the message. One failing entry ends the whole map.
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        try {
            object.insert(it.key(), write(it.value(), QString()));
        } catch (const json::EncodeError&) {
            write(it.value(), entryPath(path, it.key()));
            throw;
        }
    }
    return object;
}

// The readers share one signature, value and path, so that decodeMap can call any of them for a
// first try and for the repeat that names the entry.
const auto readInteger = [](const QJsonValue& v, const QString& p) { return json::requireInteger(v, p); };
const auto readReal = [](const QJsonValue& v, const QString& p) { return json::toReal(v, p); };
const auto readLetter = [](const QJsonValue& v, const QString& p) { return LetterMastery::decode(v, p); };
const auto readBigram = [](const QJsonValue& v, const QString& p) { return BigramMastery::decode(v, p); };

// An integer needs no path because writing it cannot fail; the other writers pass theirs on for
// the message of an EncodeError.
const auto writeInteger = [](qint64 v, const QString&) { return QJsonValue(v); };
const auto writeReal = [](double v, const QString& p) { return json::real(v, p); };
const auto writeLetter = [](const LetterMastery& m, const QString& p) { return QJsonValue(m.encode(p)); };
const auto writeBigram = [](const BigramMastery& m, const QString& p) { return QJsonValue(m.encode(p)); };

}  // namespace

// ---------------------------------------------------------------- LetterMastery

LetterMastery LetterMastery::decode(const QJsonValue& value, const QString& path)
{
    const QJsonObject o = json::toObject(value, path);
    LetterMastery m;
    m.correct = json::integerField(o, QStringLiteral("correct"), path);
    m.total = json::integerField(o, QStringLiteral("total"), path);
    m.avgTimeMs = json::realField(o, QStringLiteral("avgTimeMs"), path);
    // Falls back to 100 when the field is absent, so a record without it does not count as a
    // letter that is always missed.
    m.recentAccuracy = json::realField(o, QStringLiteral("recentAccuracy"), path, 100);
    m.drillSessions = json::integerField(o, QStringLiteral("drillSessions"), path);
    m.watchRemaining = json::integerField(o, QStringLiteral("watchRemaining"), path);
    return m;
}

QJsonObject LetterMastery::encode(const QString& path) const
{
    // The real numbers go through json::real, which gets the full path of the field for its error;
    // the integers are stored directly.
    return QJsonObject{
        {QStringLiteral("correct"), correct},
        {QStringLiteral("total"), total},
        {QStringLiteral("avgTimeMs"), json::real(avgTimeMs, json::join(path, QStringLiteral("avgTimeMs")))},
        {QStringLiteral("recentAccuracy"),
         json::real(recentAccuracy, json::join(path, QStringLiteral("recentAccuracy")))},
        {QStringLiteral("drillSessions"), drillSessions},
        {QStringLiteral("watchRemaining"), watchRemaining},
    };
}

// ---------------------------------------------------------------- graduation

GraduationMission GraduationMission::decode(const QJsonValue& value, const QString& path)
{
    const QJsonObject o = json::toObject(value, path);
    GraduationMission m;
    m.passed = json::boolField(o, QStringLiteral("passed"), path);
    m.honors = json::boolField(o, QStringLiteral("honors"), path);
    m.perfect = json::boolField(o, QStringLiteral("perfect"), path);
    m.bestWpm = json::integerField(o, QStringLiteral("bestWpm"), path);
    m.bestAccuracy = json::realField(o, QStringLiteral("bestAccuracy"), path);
    return m;
}

QJsonObject GraduationMission::encode(const QString& path) const
{
    return QJsonObject{
        {QStringLiteral("passed"), passed},
        {QStringLiteral("honors"), honors},
        {QStringLiteral("perfect"), perfect},
        {QStringLiteral("bestWpm"), bestWpm},
        {QStringLiteral("bestAccuracy"), json::real(bestAccuracy, json::join(path, QStringLiteral("bestAccuracy")))},
    };
}

// The order of the steps matters: the final test is read first, then raised from the three
// missions where they allow it, and only then is a missing rank derived from it.
GraduationState GraduationState::decode(const QJsonValue& value, const QString& path)
{
    const QJsonObject o = json::toObject(value, path);
    // An absent mission stays nullopt, which keeps it apart from one that was taken and not
    // passed. For finalTest the difference does not matter, so it becomes a mission with default
    // values.
    auto mission = [&](const QString& key) -> std::optional<GraduationMission> {
        const auto v = json::field(o, key);
        if (!v)
            return std::nullopt;
        return GraduationMission::decode(*v, json::join(path, key));
    };

    GraduationState s;
    s.finalTest = mission(QStringLiteral("finalTest")).value_or(GraduationMission{});
    s.completed = json::boolField(o, QStringLiteral("completed"), path);
    s.words = mission(QStringLiteral("words"));
    s.punctuationCaps = mission(QStringLiteral("punctuationCaps"));
    s.numbers = mission(QStringLiteral("numbers"));

    // Older files graded three missions; all three passed counts as a passed
    // final test. Perfect is never derived from them.
    if (!s.finalTest.passed && s.words && s.punctuationCaps && s.numbers && s.words->passed && s.punctuationCaps->passed
        && s.numbers->passed) {
        s.finalTest.passed = true;
        // Each maximum is taken on its own, so the pair may join two missions: 40 wpm at 97
        // percent and 32 wpm at 99 percent give 40 wpm at 99 percent. These figures replace those
        // of a final test that was not passed.
        s.finalTest.bestWpm = std::max({s.words->bestWpm, s.punctuationCaps->bestWpm, s.numbers->bestWpm});
        s.finalTest.bestAccuracy =
            std::max({s.words->bestAccuracy, s.punctuationCaps->bestAccuracy, s.numbers->bestAccuracy});
        // Honors need all three missions: this condition covers two of them and the assignment
        // adds numbers. An honors flag already set on the final test is kept.
        if (s.words->honors && s.punctuationCaps->honors)
            s.finalTest.honors = s.finalTest.honors || s.numbers->honors;
    }

    // A stored rank wins over a derived one, even when it is lower than the tier the final test
    // now holds.
    if (const auto rank = json::field(o, QStringLiteral("celebratedRank"))) {
        s.celebratedRank = json::requireInteger(*rank, json::join(path, QStringLiteral("celebratedRank")));
    } else if (!s.completed) {
        s.celebratedRank = 0;
    } else {
        // Runs for a completed track without a stored rank and sees the final test as raised
        // above. Three passed missions of which one lacks honors give rank 1, and three with
        // honors give rank 2.
        s.celebratedRank = s.finalTest.perfect ? 3 : s.finalTest.honors ? 2 : s.finalTest.passed ? 1 : 0;
    }
    return s;
}

// The missions words, punctuationCaps and numbers are read but not written, since a pass they add
// up to is already part of finalTest after decode. The rank is written each time, so a file saved
// once no longer needs it derived.
QJsonObject GraduationState::encode(const QString& path) const
{
    return QJsonObject{
        {QStringLiteral("finalTest"), finalTest.encode(json::join(path, QStringLiteral("finalTest")))},
        {QStringLiteral("completed"), completed},
        {QStringLiteral("celebratedRank"), celebratedRank},
    };
}

// ---------------------------------------------------------------- tracks

LanguageLearnProgress LanguageLearnProgress::decode(const QJsonValue& value, const QString& path)
{
    // A wrong type in any field or map entry throws and ends the whole track;
    // LearnProgress::decode catches that for one track at a time. Ranges are not checked here: the
    // caller runs keepWithinCourse and keepTrackWithinDomain on the result.
    const QJsonObject o = json::toObject(value, path);
    LanguageLearnProgress t;
    t.currentGroupIndex = json::integerField(o, QStringLiteral("currentGroupIndex"), path);
    t.highestUnlockedGroup = json::integerField(o, QStringLiteral("highestUnlockedGroup"), path);
    t.consecutiveAccurateSessions = json::integerField(o, QStringLiteral("consecutiveAccurateSessions"), path);
    t.bestStars = mapField<double>(o, QStringLiteral("bestStars"), path, readReal);
    t.bestWpm = mapField<qint64>(o, QStringLiteral("bestWpm"), path, readInteger);
    t.bestAccuracy = mapField<double>(o, QStringLiteral("bestAccuracy"), path, readReal);
    t.bestTypos = mapField<qint64>(o, QStringLiteral("bestTypos"), path, readInteger);
    // Stays unset when the file has no graduation, and encode then leaves the key out again. The
    // final test starts from a default GraduationState in that case.
    if (const auto g = json::field(o, QStringLiteral("graduation")))
        t.graduation = GraduationState::decode(*g, json::join(path, QStringLiteral("graduation")));
    t.lastSessionWpm = mapField<qint64>(o, QStringLiteral("lastSessionWpm"), path, readInteger);
    t.lastSessionAccuracy = mapField<double>(o, QStringLiteral("lastSessionAccuracy"), path, readReal);
    t.lastSessionTypos = mapField<qint64>(o, QStringLiteral("lastSessionTypos"), path, readInteger);
    t.lastSessionTyped = mapField<qint64>(o, QStringLiteral("lastSessionTyped"), path, readInteger);
    t.lastSessionCorrect = mapField<qint64>(o, QStringLiteral("lastSessionCorrect"), path, readInteger);
    t.letterStats = mapField<LetterMastery>(o, QStringLiteral("letterStats"), path, readLetter);
    t.practiceLetterStats = mapField<LetterMastery>(o, QStringLiteral("practiceLetterStats"), path, readLetter);
    t.bigramStats = mapField<BigramMastery>(o, QStringLiteral("bigramStats"), path, readBigram);
    return t;
}

QJsonObject LanguageLearnProgress::encode(const QString& path) const
{
    // Builds the path of a field for error messages. The key is given twice in each line below, as
    // the JSON key and as this path, and both must match the key that decode reads.
    auto at = [&](const char* key) { return json::join(path, QLatin1String(key)); };
    QJsonObject o{
        {QStringLiteral("currentGroupIndex"), currentGroupIndex},
        {QStringLiteral("highestUnlockedGroup"), highestUnlockedGroup},
        {QStringLiteral("consecutiveAccurateSessions"), consecutiveAccurateSessions},
        {QStringLiteral("bestStars"), encodeMap(bestStars, at("bestStars"), writeReal)},
        {QStringLiteral("bestWpm"), encodeMap(bestWpm, at("bestWpm"), writeInteger)},
        {QStringLiteral("bestAccuracy"), encodeMap(bestAccuracy, at("bestAccuracy"), writeReal)},
        {QStringLiteral("bestTypos"), encodeMap(bestTypos, at("bestTypos"), writeInteger)},
        {QStringLiteral("lastSessionWpm"), encodeMap(lastSessionWpm, at("lastSessionWpm"), writeInteger)},
        {QStringLiteral("lastSessionAccuracy"), encodeMap(lastSessionAccuracy, at("lastSessionAccuracy"), writeReal)},
        {QStringLiteral("lastSessionTypos"), encodeMap(lastSessionTypos, at("lastSessionTypos"), writeInteger)},
        {QStringLiteral("lastSessionTyped"), encodeMap(lastSessionTyped, at("lastSessionTyped"), writeInteger)},
        {QStringLiteral("lastSessionCorrect"), encodeMap(lastSessionCorrect, at("lastSessionCorrect"), writeInteger)},
        {QStringLiteral("letterStats"), encodeMap(letterStats, at("letterStats"), writeLetter)},
        {QStringLiteral("practiceLetterStats"), encodeMap(practiceLetterStats, at("practiceLetterStats"), writeLetter)},
        {QStringLiteral("bigramStats"), encodeMap(bigramStats, at("bigramStats"), writeBigram)},
    };
    // Inserted separately because an unset graduation has no JSON form here; the maps above are
    // written even when they are empty.
    if (graduation)
        o.insert(QStringLiteral("graduation"), graduation->encode(at("graduation")));
    return o;
}

// ---------------------------------------------------------------- progress

QMap<QString, qint64> LearnProgress::defaultLanguageVersions()
{
    return Curriculum::versions();
}

namespace {

// Brings each entry of a letter or pair map within its domain, naming in
// `unreadable` what was outside.
template <typename Mastery>
void keepMapWithinDomain(QMap<QString, Mastery>& map, const QString& path, QStringList* unreadable)
{
    // The iterator is a mutable one: keepWithinDomain corrects the record inside the map and
    // returns the names of what it changed.
    for (auto it = map.begin(); it != map.end(); ++it) {
        // The correction happens in this call, so it also takes place when the caller passes no
        // list and nothing is noted.
        for (const QString& outside : it->keepWithinDomain()) {
            if (unreadable)
                unreadable->append(
                    QStringLiteral("%1: %2 is outside its domain").arg(entryPath(path, it.key()), outside));
        }
    }
}

// Covers the track's own figures first and then its three mastery maps. It expects a track that
// keepWithinCourse has already handled, as the loop in decode does it.
void keepTrackWithinDomain(LanguageLearnProgress& track, const QString& path, QStringList* unreadable)
{
    for (const QString& outside : LearnCourse::keepFiguresWithin(track)) {
        if (unreadable)
            unreadable->append(QStringLiteral("%1: %2 is outside its domain").arg(path, outside));
    }
    keepMapWithinDomain(track.letterStats, json::join(path, QStringLiteral("letterStats")), unreadable);
    keepMapWithinDomain(track.practiceLetterStats, json::join(path, QStringLiteral("practiceLetterStats")), unreadable);
    keepMapWithinDomain(track.bigramStats, json::join(path, QStringLiteral("bigramStats")), unreadable);
}

// Reads `read` into `into`; a decoding error is noted in `unreadable` and
// leaves `into` as it was.
template <typename Read>
void readAlone(QStringList* unreadable, Read read)
{
    // Nothing is rolled back here. A target stays as it was because each caller decodes into a
    // local or temporary value and stores it only after decoding succeeded; a new caller must do
    // the same. Exceptions other than DecodeError pass through.
    try {
        read();
    } catch (const json::DecodeError& e) {
        if (unreadable)
            unreadable->append(e.message);
    }
}

}  // namespace

// There are two grades of failure. Broken JSON, a top level that is no object, or a wrong type in
// version, languageVersions, phaseCount or languageProgress itself gives nullopt and fills error.
// A fault in one track or in a top-level mastery map is only noted in unreadable, and the rest is
// returned. A value returned with notes is therefore incomplete, and encoding it writes a file
// without the parts that were left out. Both pointers may be null.
std::optional<LearnProgress> LearnProgress::decode(const QByteArray& bytes, QString* error, QStringList* unreadable)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error =
                QStringLiteral("Invalid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("Type mismatch at the top level: expected an object");
        return std::nullopt;
    }
    try {
        const QJsonObject o = document.object();
        const QString path;
        LearnProgress p;
        p.version = json::integerField(o, QStringLiteral("version"), path, currentVersion);
        // Without this field the versions a new LearnProgress starts with remain; a field that is
        // present replaces them as a whole.
        if (const auto v = json::field(o, QStringLiteral("languageVersions")))
            p.languageVersions = decodeMap<qint64>(*v, QStringLiteral("languageVersions"), readInteger);
        p.phaseCount = json::integerField(o, QStringLiteral("phaseCount"), path, currentPhaseCount);
        // One track of the wrong type costs that track, not the course; a
        // stage the course lacks costs that stage number, a count outside
        // its domain that count.
        if (const auto v = json::field(o, QStringLiteral("languageProgress"))) {
            // Stands outside readAlone, so a languageProgress that is no object ends the whole
            // read instead of passing for a course without tracks.
            const QJsonObject tracks = json::toObject(*v, QStringLiteral("languageProgress"));
            for (auto it = tracks.begin(); it != tracks.end(); ++it) {
                const QString at = QStringLiteral("languageProgress[%1]").arg(it.key());
                readAlone(unreadable, [&] {
                    LanguageLearnProgress track = LanguageLearnProgress::decode(it.value(), at);
                    // Like keepWithinDomain, this changes the track during the call; the loop only
                    // collects the names of what was removed.
                    for (const QString& outside : LearnCourse::keepWithinCourse(track)) {
                        if (unreadable)
                            unreadable->append(QStringLiteral("%1: %2 is outside the course").arg(at, outside));
                    }
                    keepTrackWithinDomain(track, at, unreadable);
                    // Comes last, so a track whose decoding threw is missing from the result
                    // instead of being stored half read.
                    p.languageProgress.insert(it.key(), track);
                });
            }
        }
        // Each of the two top-level maps is read alone, so a bad bigramStats does not cost
        // letterStats. Within a map, one entry of the wrong type loses the whole map, because
        // decodeMap throws, while a count outside its domain is corrected in place.
        readAlone(unreadable, [&] {
            if (const auto v = json::field(o, QStringLiteral("letterStats"))) {
                p.letterStats = decodeMap<LetterMastery>(*v, QStringLiteral("letterStats"), readLetter);
                keepMapWithinDomain(*p.letterStats, QStringLiteral("letterStats"), unreadable);
            }
        });
        readAlone(unreadable, [&] {
            if (const auto v = json::field(o, QStringLiteral("bigramStats"))) {
                p.bigramStats = decodeMap<BigramMastery>(*v, QStringLiteral("bigramStats"), readBigram);
                keepMapWithinDomain(*p.bigramStats, QStringLiteral("bigramStats"), unreadable);
            }
        });
        return p;
    } catch (const json::DecodeError& e) {
        // Reached by the errors thrown outside readAlone. The partly filled value is dropped, so
        // the caller never gets a course that lacks its tracks because of such an error.
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

// Writes everything or nothing: the first value that cannot be encoded ends it with nullopt and a
// message naming its path, so no partial bytes reach the caller. The top-level letterStats and
// bigramStats are read by decode but not written here; the mastery maps are written inside each
// track.
std::optional<QByteArray> LearnProgress::encode(const LearnProgress& p, QString* error)
{
    try {
        QJsonObject tracks;
        for (auto it = p.languageProgress.begin(); it != p.languageProgress.end(); ++it)
            tracks.insert(it.key(), it.value().encode(QStringLiteral("languageProgress[%1]").arg(it.key())));
        const QJsonObject o{
            {QStringLiteral("version"), p.version},
            {QStringLiteral("languageVersions"),
             encodeMap(p.languageVersions, QStringLiteral("languageVersions"), writeInteger)},
            {QStringLiteral("phaseCount"), p.phaseCount},
            {QStringLiteral("languageProgress"), tracks},
        };
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    } catch (const json::EncodeError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

}  // namespace tavlo
