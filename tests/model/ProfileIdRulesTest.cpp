/*
 * Checks which profile ids are accepted and that an accepted id outside the Latin script works as
 * part of a file path. Validity is tested on a table of ids; then one Cyrillic id is saved,
 * flushed and loaded again, and two refused ids are shown to yield no path.
 */
#include "model/LearnProgress.h"
#include "model/ProfileId.h"
#include "platform/SerialQueue.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

QString repeated(const QString& s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

}  // namespace

TEST(ProfileIdRules, EachCharacterIsJudgedByItsBaseAndTheIdFitsAFileName)
{
    const QString doubleStruckZero = QString::fromUcs4(U"\U0001D7D8");  // 4 bytes, numeric
    struct Case {
        const char* name;
        QString id;
        bool valid;
    };
    // Length is measured in UTF-8 bytes: 50 numerals of 4 bytes make 200 and pass, 51 make 204 and
    // fail. A combining mark shares the verdict on the character before it, so it passes after e
    // or _ and fails after a slash or with nothing before it.
    const Case cases[] = {
        {"slash carried by an upper-casing mark", QStringLiteral("a/\u0345b"), false},
        {"64 four-byte numerals", repeated(doubleStruckZero, 64), false},
        {"50 four-byte numerals: 200 bytes", repeated(doubleStruckZero, 50), true},
        {"51 four-byte numerals", repeated(doubleStruckZero, 51), false},
        {"a lone mark", QStringLiteral("\u0345"), false},
        {"a mark after a valid base", QStringLiteral("e\u0301_\u0301"), true},
        {"a letter joined to a non-mark", QStringLiteral("a\u200db"), false},
        {"Cyrillic", QStringLiteral("ученик-2"), true},
        {"Devanagari digits", QStringLiteral("\u0967\u0968"), true},
        {"upper-case Greek", QStringLiteral("Σ"), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(isValidProfileId(k.id), k.valid);
    }
}

TEST(ProfileIdRules, ANonLatinIdSavesAndLoadsItsLearnProgress)
{
    const QString id = QStringLiteral("ученик-2");
    LearnProgress progress = LearnProgress::defaultProgress(id);
    progress.languageProgress[QStringLiteral("ru|jcuken_ru")].currentGroupIndex = 3;
    LearnProgress::saveNow(progress);
    // A save still waiting on this queue would leave no file to find, so the queue is emptied
    // before the checks.
    SerialQueue::named(QStringLiteral("com.tavlo.learn.saveDebounce")).drain();

    const auto path = LearnProgress::filePath(id);
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFileInfo::exists(*path)) << path->toStdString();
    EXPECT_EQ(
        LearnProgress::load(id).trackProgress(QStringLiteral("ru"), QStringLiteral("jcuken_ru")).currentGroupIndex, 3);

    // The refused ids never get a file at all.
    EXPECT_FALSE(LearnProgress::filePath(repeated(QString::fromUcs4(U"\U0001D7D8"), 64)));
    EXPECT_FALSE(LearnProgress::filePath(QStringLiteral("a/\u0345b")));
}
