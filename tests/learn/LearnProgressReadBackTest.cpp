// The learn progress file is measured against its reader's limits before it
// is written: what the writer takes, the next launch reads back.
#include "model/Curriculum.h"
#include "model/LearnProgress.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "support/LogCapture.h"
#include "support/SmallFileCap.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

const QString kReadBackCategory = QStringLiteral("com.tavlo.LearnProgress");

QString readBackFile()
{
    return AppPaths::applicationSupportDir() + QStringLiteral("/learn_progress.json");
}

qint64 encodedSize(const LearnProgress& p)
{
    return LearnProgress::encode(p).value_or(QByteArray()).size();
}

// A key of `length` units, told apart by `n`.
QString keyOf(qint64 n, qsizetype length, QChar pad = QLatin1Char('k'))
{
    QString key = QString::number(n);
    return key + QString(length - key.size(), pad);
}

// A key at the cap that the file escapes six bytes a unit: the fewest
// entries fill a file.
QString wideKeyOf(qint64 n)
{
    return keyOf(n, LearnProgress::kMaxKeyLength, QChar(0x01));
}

// A track of every map full, keys at their cap: as many letters and pairs
// as a file of the small cap holds a few tracks of.
LanguageLearnProgress fullTrack(int letters = 4, int pairs = 8)
{
    LanguageLearnProgress t;
    t.currentGroupIndex = 5;
    t.highestUnlockedGroup = 9;
    for (qint64 stage = 0; stage <= 9; ++stage) {
        t.bestStars.insert(Curriculum::phaseId(stage), 3.5);
        t.bestWpm.insert(Curriculum::phaseId(stage), 40 + stage);
    }
    for (int i = 0; i < letters; ++i)
        t.letterStats.insert(wideKeyOf(i), LetterMastery{9'000'000, 9'100'000, 123.25, 97.5, 3, 1});
    for (int i = 0; i < pairs; ++i)
        t.bigramStats.insert(wideKeyOf(i), BigramMastery{8'000'000, 8'100'000, 131.75});
    return t;
}

// A progress whose file is exactly `bytes` long: full tracks, a track of
// small letter entries, and one track's best speeds under keys widened unit
// by unit (a speed itself stays within a session's).
// The parts' sizes are measured on small values.
LearnProgress progressOfFileSize(qint64 bytes)
{
    const LanguageLearnProgress full = fullTrack();
    auto fullKey = [](qint64 n) { return QStringLiteral("t%1|full").arg(n, 5, 10, QLatin1Char('0')); };
    auto fillerKey = [](qint64 n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); };
    const LetterMastery small{1, 1, 1, 1, 1, 1};
    auto make = [&](qint64 fullTracks, qint64 fillers) {
        LearnProgress p = LearnProgress::defaultProgress(QStringLiteral("default"));
        for (qint64 n = 0; n < fullTracks; ++n)
            p.languageProgress.insert(fullKey(n), full);
        LanguageLearnProgress filler;
        for (qint64 n = 0; n < fillers; ++n)
            filler.practiceLetterStats.insert(fillerKey(n), small);
        p.languageProgress.insert(QStringLiteral("zy|filler"), filler);
        LanguageLearnProgress widened;
        for (int i = 0; i < 50; ++i)
            widened.bestWpm.insert(keyOf(i, 8), 1);
        p.languageProgress.insert(QStringLiteral("zz|widened"), widened);
        return p;
    };
    const qint64 least = encodedSize(make(1, 1));
    const qint64 each = encodedSize(make(2, 1)) - least;
    const qint64 fill = encodedSize(make(1, 2)) - least;
    const qint64 fullTracks = 1 + (bytes - least - 2 * fill) / each;
    const qint64 fillers = 1 + (bytes - least - (fullTracks - 1) * each) / fill;
    qint64 missing = bytes - least - (fullTracks - 1) * each - (fillers - 1) * fill;
    EXPECT_GE(missing, 0);
    EXPECT_LT(missing, fill);
    constexpr qint64 widest = LearnProgress::kMaxKeyLength - 8;
    EXPECT_LE(missing, 50 * widest);

    LearnProgress p = make(fullTracks, fillers);
    QMap<QString, qint64> widenedWpm;
    for (int i = 0; i < 50; ++i) {
        const qint64 units = std::min<qint64>(widest, missing);
        widenedWpm.insert(keyOf(i, 8 + units), 1);
        missing -= units;
    }
    p.languageProgress[QStringLiteral("zz|widened")].bestWpm = widenedWpm;
    return p;
}

// What the learner sees of each course: its stage and stars.
QMap<QString, QString> coursesOf(const LearnProgress& p)
{
    QMap<QString, QString> courses;
    for (auto it = p.languageProgress.cbegin(); it != p.languageProgress.cend(); ++it) {
        QStringList stars;
        for (auto star = it->bestStars.cbegin(); star != it->bestStars.cend(); ++star)
            stars.append(star.key() + QLatin1Char('=') + QString::number(*star));
        courses.insert(it.key(), QStringLiteral("%1/%2 %3 %4")
                                     .arg(it->currentGroupIndex)
                                     .arg(it->highestUnlockedGroup)
                                     .arg(stars.join(' '))
                                     .arg(QStringList(it->bestWpm.keys()).join(' ')));
    }
    return courses;
}

void drainLearnSaves()
{
    SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")).drain();
}

}  // namespace

// Keys up to the cap are kept through a save and a load; a longer one names
// no track, letter or language and is left out, the rest kept.
TEST(FilesReadBack, LearnProgressKeysUpToTheirCap)
{
    const qsizetype cap = LearnProgress::kMaxKeyLength;
    LearnProgress p = LearnProgress::defaultProgress(QStringLiteral("default"));
    LanguageLearnProgress t;
    t.highestUnlockedGroup = 4;
    t.bestStars.insert(keyOf(1, cap), 4.5);
    t.bestStars.insert(keyOf(2, cap + 1), 4.5);
    t.letterStats.insert(keyOf(1, cap), LetterMastery{5, 5, 100, 100, 0, 0});
    t.letterStats.insert(keyOf(2, cap + 1), LetterMastery{5, 5, 100, 100, 0, 0});
    t.practiceLetterStats.insert(keyOf(1, cap), LetterMastery{5, 5, 100, 100, 0, 0});
    t.practiceLetterStats.insert(keyOf(2, cap + 1), LetterMastery{5, 5, 100, 100, 0, 0});
    t.bigramStats.insert(keyOf(1, cap), BigramMastery{1, 2, 3});
    t.bigramStats.insert(keyOf(2, cap + 1), BigramMastery{1, 2, 3});
    p.languageProgress.insert(keyOf(1, cap, QLatin1Char('|')), t);
    p.languageProgress.insert(keyOf(2, cap + 1, QLatin1Char('|')), t);
    p.languageVersions.insert(keyOf(1, cap), 3);
    p.languageVersions.insert(keyOf(2, cap + 1), 3);

    LearnProgress::saveNow(p);
    const LearnProgress read = LearnProgress::load(QStringLiteral("default"));
    EXPECT_EQ(read.languageProgress.keys(), QStringList{keyOf(1, cap, QLatin1Char('|'))});
    const LanguageLearnProgress kept = read.languageProgress.value(keyOf(1, cap, QLatin1Char('|')));
    EXPECT_EQ(kept.highestUnlockedGroup, 4);
    EXPECT_EQ(kept.bestStars.keys(), QStringList{keyOf(1, cap)});
    EXPECT_EQ(kept.letterStats.keys(), QStringList{keyOf(1, cap)});
    EXPECT_EQ(kept.practiceLetterStats.keys(), QStringList{keyOf(1, cap)});
    EXPECT_EQ(kept.bigramStats.keys(), QStringList{keyOf(1, cap)});
    EXPECT_TRUE(read.languageVersions.contains(keyOf(1, cap)));
    EXPECT_FALSE(read.languageVersions.contains(keyOf(2, cap + 1)));
}

// A value whose file is one byte short of the cap is written whole and read
// back; one whose file would reach the cap is written without its letter
// and pair figures, every course's stages and stars kept.
TEST(FilesReadBack, LearnProgressUpToItsCapWholePastItWithoutLetterFigures)
{
    const test::SmallFileCap small(LearnProgress::fileCap);
    const qint64 cap = LearnProgress::fileCap.bytes();
    struct Case {
        const char* name;
        qint64 bytes;
        bool whole;
    };
    const Case cases[] = {
        {"one byte short of the cap", cap - 1, true},
        {"at the cap", cap, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LearnProgress p = progressOfFileSize(c.bytes);
        test::LogCapture logs;
        LearnProgress::saveNow(p);
        const LearnProgress read = LearnProgress::load(QStringLiteral("default"));
        EXPECT_EQ(coursesOf(read), coursesOf(p));
        const auto lines = logs.lines(kReadBackCategory);
        if (c.whole) {
            EXPECT_EQ(QFileInfo(readBackFile()).size(), c.bytes);
            EXPECT_EQ(read.languageProgress, p.languageProgress);
            EXPECT_TRUE(lines.isEmpty());
        } else {
            EXPECT_LT(QFileInfo(readBackFile()).size(), cap);
            EXPECT_TRUE(read.languageProgress.first().letterStats.isEmpty());
            EXPECT_TRUE(read.languageProgress.first().bigramStats.isEmpty());
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].message.endsWith(QStringLiteral(" %1 bytes").arg(c.bytes)))
                << qPrintable(lines[0].message);
        }
    }
}

// A value that passes the cap even without its letter figures is not
// written: the previous file stays, with one log line.
TEST(FilesReadBack, LearnProgressPastItsCapWithoutLetterFiguresIsNotWritten)
{
    const test::SmallFileCap small(LearnProgress::fileCap);
    const qint64 cap = LearnProgress::fileCap.bytes();
    LearnProgress before = LearnProgress::defaultProgress(QStringLiteral("default"));
    before.languageProgress.insert(QStringLiteral("en|qwerty_en"), fullTrack());
    LearnProgress::saveNow(before);

    // Curriculum versions of languages it does not know: kept, and not
    // letter figures.
    LearnProgress p = before;
    for (int n = 0; n < cap / 300; ++n)
        p.languageVersions.insert(wideKeyOf(n), 1);
    ASSERT_GE(encodedSize(p), cap);
    test::LogCapture logs;
    LearnProgress::saveNow(p);
    drainLearnSaves();
    EXPECT_EQ(LearnProgress::load(QStringLiteral("default")).languageProgress, before.languageProgress);
    const auto lines = logs.lines(kReadBackCategory);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].message.startsWith(QStringLiteral("Failed to save learn progress: ")))
        << qPrintable(lines[0].message);
}
