// A text's name is bounded in code units as well as in characters, at every
// door it comes in by: one letter may carry any number of accents and still
// be one character, and every view lays out all of a name it shows.
#include "StoreFixture.h"

#include "customtext/CustomTextBounds.h"
#include "model/Unicode.h"
#include "platform/cloud/AssetStaging.h"
#include "sync/CustomTextCloudCodec.h"

#include <QTemporaryDir>
#include <functional>

using namespace tavlo;
using namespace tavlo::test;

namespace {

using NamesBoundedInLength = StoreFixture;

// Sixty words: enough for an import.
const QString kWords = QStringLiteral("the keeper climbs the stair ").repeated(12).trimmed();

QString letterWithAccents(qsizetype accents)
{
    return QLatin1Char('a') + QString(accents, QChar(0x0301));
}

// What a failure prints of a name that may be tens of thousands long.
std::string summary(const QString& name)
{
    return QStringLiteral("%1 code units, %2 characters, starting \"%3\"")
        .arg(name.size())
        .arg(text::graphemeCount(name))
        .arg(name.left(12))
        .toStdString();
}

}  // namespace

TEST_F(NamesBoundedInLength, EveryDoorKeepsANameWithinItsBounds)
{
    using namespace CustomTextBounds;
    // A name given by the user or a file is cut to the given bounds; one the
    // library holds (its index, a text from another computer) has room for
    // the " 2" or " (other version)" the library may have added.
    enum class Bounds { given, stored };
    struct Door {
        const char* door;
        Bounds bounds;
        std::function<QString(const QString& name)> enter;
    };
    int next = 0;
    const QList<Door> doors = {
        {"the index as read", Bounds::stored,
         [&](const QString& name) {
             CustomText text = makeText(++next);
             text.name = name;
             startOver();
             writeIndex({text});
             store().loadIfNeeded();
             return store().textName(text.id).value_or(QStringLiteral("?"));
         }},
        {"a text from another computer", Bounds::stored,
         [&](const QString& name) {
             CustomText text = makeText(++next);
             text.name = name;
             store().applyRemoteContent(text, kWords);
             return store().textName(text.id).value_or(QStringLiteral("?"));
         }},
        {"a record read from the sync folder", Bounds::stored,
         [&](const QString& name) {
             CustomText text = makeText(++next);
             text.name = name;
             const cloud::RecordID id{text.id, cloud::ZoneID{QString::fromLatin1(CustomTextCloudCodec::kZoneName)}};
             const QTemporaryDir stagingDir;
             const cloud::AssetStaging staging{clock, stagingDir.filePath(QStringLiteral("staging"))};
             const cloud::Record record =
                 CustomTextCloudCodec::encodeContent(text, kWords.toUtf8(), std::nullopt, id, std::nullopt, staging);
             return CustomTextCloudCodec::decodeContent(record, clock, false).name;
         }},
        {"an import", Bounds::given,
         [&](const QString& name) {
             startOver();
             return store().commitImport(CustomTextStore::prepareTextImport(name, kWords)).name;
         }},
        {"a rename", Bounds::given,
         [&](const QString& name) {
             startOver();
             const CustomText text =
                 store().commitImport(CustomTextStore::prepareTextImport(QStringLiteral("Draft"), kWords));
             store().rename(text.id, name);
             return store().textName(text.id).value_or(QStringLiteral("?"));
         }},
    };

    // Seven code units a letter.
    const QString heavy = QStringLiteral("e") + QString(6, QChar(0x0301));
    // A combining mark outside the first plane: two code units.
    const QString tremolo = QStringLiteral("\U0001D167");
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    struct Case {
        const char* name;
        QString given;
        QString keptGiven;
        QString keptStored;
    };
    const QList<Case> cases = {
        {"one letter with 20,000 accents, cut inside its one character", letterWithAccents(20'000),
         letterWithAccents(kMaxNameUnits - 1), letterWithAccents(kMaxStoredNameUnits - 1)},
        {"one letter with marks of two code units, never cut between the two",
         QLatin1Char('a') + tremolo.repeated(1'000), QLatin1Char('a') + tremolo.repeated((kMaxNameUnits - 1) / 2),
         QLatin1Char('a') + tremolo.repeated((kMaxStoredNameUnits - 1) / 2)},
        {"letters of seven code units, cut between letters", heavy.repeated(200), heavy.repeated(kMaxNameUnits / 7),
         heavy.repeated(kMaxStoredNameUnits / 7)},
        {"250 flags of four code units", flag.repeated(250), flag.repeated(kMaxNameCharacters),
         flag.repeated(kMaxStoredNameCharacters)},
        {"130 plain letters", QString(130, u'n'), QString(kMaxNameCharacters, u'n'), QString(130, u'n')},
        {"60 flags, within every bound", flag.repeated(60), flag.repeated(60), flag.repeated(60)},
    };
    for (const Door& door : doors) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(door.door) + ", " + c.name);
            const QString kept = door.enter(c.given);
            const QString& expected = door.bounds == Bounds::given ? c.keptGiven : c.keptStored;
            EXPECT_TRUE(kept == expected) << "kept " << summary(kept) << "; expected " << summary(expected);
        }
    }
}
