#pragma once

// A small history shared by the query tests, saved through the write path:
// two profiles, practice and learn sessions over eleven local days, cancelled
// and zero-speed rows, a learn row of the old kind (no phase id), one without
// a stage and one whose payloads are damaged after the save.
//
// Times are local, so the same history lands on the same local days in any
// zone the test sets before building it. Ids are fixed and ascend in the
// order of the table, which ties in a sort follow.

#include "DbTestSupport.h"

#include "db/SessionStore.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

namespace tavlo::test {

struct FixtureSession {
    const char* label;
    const char* profile;
    int dayOffset;  // from kHistoryDay, local
    QTime time;     // local
    const char* language;
    const char* layoutId;
    const char* wordSetId;
    qint64 targetDuration;
    double duration;
    qint64 wpm;
    double accuracy;
    double consistency;
    qint64 incorrectChars;
    std::optional<qint64> learnGroupIndex = std::nullopt;
    const char* phaseId = nullptr;
    bool cancelled = false;
};

inline const QDate kHistoryDay(2024, 3, 2);

// Completed sessions have a label starting P (practice) or L (learn) and
// belong to "default"; X rows are not completed; O rows are "second"'s.
inline const std::vector<FixtureSession>& fixtureSessions()
{
    static const std::vector<FixtureSession> sessions = {
        {"P1", "default", 0, QTime(9, 0), "en", "qwerty_en", "en_1k", 60, 60, 60, 95, 80, 5},
        {"P2", "default", 0, QTime(10, 0), "en", "qwerty_en", "en_1k", 60, 60, 70, 97, 85, 3},
        {"P3", "default", 0, QTime(11, 0), "en", "qwerty_en", "en_1k", 30, 30, 70, 93, 75, 6},
        {"P4", "default", 0, QTime(23, 59), "en", "qwerty_en", "en_200", 30, 30, 55, 91, 70, 8},
        {"P5", "default", 1, QTime(0, 0), "en", "qwerty_en", "en_200", 30, 30, 65, 96, 88, 2},
        {"P6", "default", -1, QTime(20, 0), "de", "qwertz_de", "de_1k", 60, 60, 50, 94, 82, 4},
        {"P7", "default", -2, QTime(8, 0), "en", "dvorak_en", "custom_ABCD", 0, 75.5, 45, 92, 78, 7},
        {"P8", "default", -3, QTime(18, 0), "fr", "azerty_fr", "fr_1k", 30, 30, 40, 89, 65, 9},
        {"L1", "default", -5, QTime(10, 0), "en", "qwerty_en", "learn", 60, 50, 20, 90.5, 60, 11, 0, "letter_g0"},
        {"L2", "default", -4, QTime(10, 0), "en", "qwerty_en", "learn", 60, 52, 30, 92.5, 62, 12, 3, "letter_g3"},
        {"L3", "default", -3, QTime(10, 0), "en", "qwerty_en", "learn", 60, 54, 35, 98.5, 64, 13, 3, "letter_g3"},
        {"L4", "default", -6, QTime(10, 0), "en", "qwerty_en", "learn", 60, 56, 25, 88.5, 61, 14, 3},
        {"L5", "default", -2, QTime(10, 0), "en", "qwerty_en", "learn", 60, 58, 40, 94.5, 66, 15, 11, "phase_capitals"},
        {"L6", "default", -1, QTime(10, 0), "en", "qwerty_en", "learn", 60, 60, 42, 95.5, 67, 16, 3, "phase_capitals"},
        {"L7", "default", -7, QTime(10, 0), "en", "qwerty_en", "learn", 60, 57, 38, 93.5, 63, 17, 11},
        {"L8", "default", -8, QTime(10, 0), "en", "qwerty_en", "learn", 60, 55, 22, 87.5, 59, 18},
        {"L9", "default", -5, QTime(12, 0), "de", "qwertz_de", "learn", 60, 53, 28, 91.5, 68, 19, 1, "letter_g1"},
        {"L10", "default", -9, QTime(10, 0), "en", "qwerty_en", "learn", 60, 51, 18, 86.5, 58, 20, 0, "letter_g0"},
        {"X1", "default", 2, QTime(12, 0), "en", "qwerty_en", "en_1k", 60, 20, 80, 99, 90, 1, std::nullopt, nullptr,
         true},
        {"X2", "default", 2, QTime(13, 0), "en", "qwerty_en", "en_1k", 60, 60, 0, 50, 10, 30},
        {"X3", "default", 0, QTime(14, 0), "en", "qwerty_en", "learn", 60, 30, 90, 99, 90, 1, 3, "letter_g3", true},
        {"X4", "default", -5, QTime(11, 0), "en", "qwerty_en", "learn", 60, 10, 0, 40, 10, 25, 0, "letter_g0"},
        {"O1", "second", 0, QTime(9, 30), "en", "qwerty_en", "en_1k", 60, 60, 99, 99, 95, 0},
        {"O2", "second", -4, QTime(10, 0), "en", "qwerty_en", "learn", 60, 60, 99, 99, 95, 0, 3, "letter_g3"},
        {"O3", "second", 0, QTime(15, 0), "es", "qwerty_es", "es_1k", 30, 30, 77, 90, 80, 4},
    };
    return sessions;
}

inline QDateTime fixtureDate(const FixtureSession& f)
{
    return QDateTime(kHistoryDay.addDays(f.dayOffset), f.time).toUTC();
}

inline SessionResult fixtureResult(const FixtureSession& f, int number)
{
    SessionResult r = resultAt(fixtureDate(f), f.wpm, QString::fromLatin1(f.wordSetId), f.accuracy);
    r.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')));
    r.language = QString::fromLatin1(f.language);
    r.layoutId = QString::fromLatin1(f.layoutId);
    r.targetDuration = f.targetDuration;
    r.duration = f.duration;
    r.consistency = f.consistency;
    r.incorrectChars = f.incorrectChars;
    r.correctChars = 10 * f.wpm;
    r.learnGroupIndex = f.learnGroupIndex;
    if (f.phaseId)
        r.curriculumPhaseId = QString::fromLatin1(f.phaseId);
    r.cancelled = f.cancelled;
    r.correctByCharacter = {{QStringLiteral("a"), f.wpm}};
    r.avgTimeByCharacter = {{QStringLiteral("a"), 150.5}};
    r.bigramCorrect = {{QStringLiteral("ab"), 3}};
    r.bigramTotal = {{QStringLiteral("ab"), 4}};
    r.bigramAvgMs = {{QStringLiteral("ab"), 210.25}};
    r.drilledLetters = {QStringLiteral("q")};
    return r;
}

// The fixture's history in a store for "default".
struct HistoryFixture : StoreOnMemory {
    QHash<QUuid, QString> labels;
    QHash<QString, SessionResult> results;

    HistoryFixture()
    {
        db->write([&](Connection& c) { store->ensureProfileRow(c, QStringLiteral("second")); });
        int number = 1;
        for (const FixtureSession& f : fixtureSessions()) {
            const SessionResult r = fixtureResult(f, number++);
            store->setProfileId(QString::fromLatin1(f.profile));
            EXPECT_TRUE(store->saveSession(r)) << f.label;
            labels.insert(r.id, QString::fromLatin1(f.label));
            results.insert(QString::fromLatin1(f.label), r);
        }
        store->setProfileId(QStringLiteral("default"));
        // Bytes that look compressed but do not inflate, JSON of the wrong
        // kind, and text where a blob belongs.
        db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE sessions SET errorsByCharacter = ?, correctByCharacter = ?, "
                                     "avgTimeByCharacter = 'text', bigramTotal = ?, drilledLetters = ? WHERE id = ?"),
                      {QByteArray::fromHex("1f9d00ff"), QByteArray("[1,2]"), QByteArray("{\"ab\":\"x\"}"),
                       QByteArray("{"), id("L10")});
        });
    }

    const QUuid& id(const QString& label) const { return results.find(label)->id; }
    QDateTime date(const QString& label) const { return results.value(label).date; }

    // Labels of summaries or sessions, space-separated, in list order.
    template <typename List>
    QString labelsOf(const List& list) const
    {
        QStringList names;
        for (const auto& item : list)
            names.append(labels.value(item.id, QStringLiteral("?")));
        return names.join(QLatin1Char(' '));
    }

    void setColumn(const QString& label, const QString& column, const SqlValue& value)
    {
        // The column is a literal of the test, never outside input.
        db->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE sessions SET %1 = ? WHERE id = ?").arg(column), {value, id(label)});
        });
    }

    template <typename F>
    auto read(F&& fn)
    {
        return db->read(std::forward<F>(fn));
    }
};

// A local day of the fixture at a given time, as the instant queries take.
inline QDateTime fixtureDay(int offset, QTime time = QTime(15, 0))
{
    return QDateTime(kHistoryDay.addDays(offset), time).toUTC();
}

}  // namespace tavlo::test
