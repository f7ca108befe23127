// A neighbour (another computer, another version, a damaged copy) wrote one
// bad line of a text, beside a good text of its own. B takes what it can of
// it and renames the text. B and a computer that joins must hold B's rename
// and the neighbour's good text: nothing bad holds them back, and every
// computer takes the same lines.
#include "TextSyncHomes.h"

#include "platform/FolderCopies.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavlo::test {
namespace {

const QString kBadLineB = QStringLiteral("4b4b4b4b-0000-4000-8000-0000000000a1");
const QString kBadLineJoiner = QStringLiteral("4d4d4d4d-0000-4000-8000-0000000000a3");
// Neighbours sorting after B and before it: a key tie is settled by ids.
const QString kNeighbourAfter = QStringLiteral("4c4c4c4c-0000-4000-8000-0000000000a2");
const QString kNeighbourBefore = QStringLiteral("4a4a4a4a-0000-4000-8000-0000000000a4");
const QString kTextZone = QStringLiteral("TavloCustomTexts");
constexpr qint64 kLastMomentOf9999 = 253'402'300'799'999;
constexpr qint64 kHighestSeq = 999'999'999'999'999;

QString badLineDevices(const QString& copy)
{
    return copy + QStringLiteral("/zones/") + kTextZone + QStringLiteral("/devices/");
}

// The line of record `name` that `device` wrote last in this copy.
QJsonObject lineOfRecord(const QString& copy, const QString& device, const QString& name)
{
    QJsonObject found;
    QDir folder(badLineDevices(copy) + device);
    for (const QString& file : folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        QFile segment(folder.filePath(file));
        EXPECT_TRUE(segment.open(QIODevice::ReadOnly));
        for (const QByteArray& line : segment.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("name")).toString() == name)
                found = object;
        }
    }
    EXPECT_FALSE(found.isEmpty()) << qPrintable(name);
    return found;
}

// The same save with another name field and a later update, as the
// neighbour's version of the text.
QJsonObject neighboursVersion(QJsonObject line, const QString& textName)
{
    QJsonArray fields = line.value(QStringLiteral("fields")).toArray();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QJsonArray pair = fields[i].toArray();
        if (pair[0].toString() == QLatin1String("name"))
            pair[1] = QJsonObject{{QStringLiteral("s"), textName}};
        if (pair[0].toString() == QLatin1String("updatedAt"))
            pair[1] =
                QJsonObject{{QStringLiteral("t"), pair[1].toObject().value(QStringLiteral("t")).toInteger() + 1000}};
        fields[i] = pair;
    }
    line.insert(QStringLiteral("fields"), fields);
    line.insert(QStringLiteral("tag"), QStringLiteral("neighbour-") + textName);
    line.insert(QStringLiteral("modifiedAt"), line.value(QStringLiteral("modifiedAt")).toInteger() + 1000);
    line.insert(QStringLiteral("seen"), QJsonObject{});
    return line;
}

// Segment `seq` of the neighbour in this copy, with the assets its lines name.
void writeNeighbourSegment(const QString& copy, const QString& neighbour, qint64 seq, const QList<QJsonObject>& lines)
{
    QByteArray bytes;
    for (const QJsonObject& line : lines)
        bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    bytes += "{\"end\":" + QByteArray::number(lines.size()) + "}\n";
    ASSERT_TRUE(putFolderFile(badLineDevices(copy) + neighbour + u'/' + QString::number(seq) + QStringLiteral(".jsonl"),
                              bytes));
    const QString assets = badLineDevices(copy) + kBadLineB + QStringLiteral("/assets");
    for (const QString& asset : QDir(assets).entryList(QDir::Files)) {
        QFile file(assets + u'/' + asset);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(
            putFolderFile(badLineDevices(copy) + neighbour + QStringLiteral("/assets/") + asset, file.readAll()));
    }
}

TEST(BadLineHoldsNothingBack, ATextRenamedOverANeighboursBadLineReachesEveryComputerWithTheNeighboursGoodText)
{
    using MakeBad = std::function<QJsonObject(QJsonObject, const QString& neighbour)>;
    struct Case {
        const char* name;
        QString neighbour;
        MakeBad bad;  // from the neighbour's version of B's text
        bool bTakesIt;
    };
    const Case cases[] = {
        {"a line that names its own writer as seen 999,999,999,999,999 segments far", kNeighbourAfter,
         [](QJsonObject line, const QString& neighbour) {
             line.insert(QStringLiteral("seen"), QJsonObject{{neighbour, kHighestSeq}});
             return line;
         },
         true},
        {"a line that names B as seen 999,999,999,999,999 segments far", kNeighbourAfter,
         [](QJsonObject line, const QString&) {
             line.insert(QStringLiteral("seen"), QJsonObject{{kBadLineB, kHighestSeq}});
             return line;
         },
         true},
        {"a line of a version before \"seen\", at the last moment of 9999, from a neighbour sorting after B",
         kNeighbourAfter,
         [](QJsonObject line, const QString&) {
             line.remove(QStringLiteral("seen"));
             line.insert(QStringLiteral("modifiedAt"), kLastMomentOf9999);
             return line;
         },
         // Stamped past the latest a clock gives: refused at the door.
         false},
        {"a line of a version before \"seen\", at the last moment of 9999, from a neighbour sorting before B",
         kNeighbourBefore,
         [](QJsonObject line, const QString&) {
             line.remove(QStringLiteral("seen"));
             line.insert(QStringLiteral("modifiedAt"), kLastMomentOf9999);
             return line;
         },
         // Stamped past the latest a clock gives: refused at the door.
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        ManualClock clock{1'700'000'000.0};
        TextHome b{clock, home.path(), kBadLineB};
        b.joinFolder();
        const CustomText text = b.add(QStringLiteral("Draft"), QStringLiteral("harbour"));
        b.letTheKickSend();

        // The neighbour's bad line of B's text, then a good text of its own.
        const QJsonObject line = lineOfRecord(b.copy, kBadLineB, text.id);
        QJsonObject own = neighboursVersion(line, QStringLiteral("Neighbour's own"));
        const QString ownId = QStringLiteral("custom_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        own.insert(QStringLiteral("name"), ownId);
        writeNeighbourSegment(b.copy, c.neighbour, 1,
                              {c.bad(neighboursVersion(line, QStringLiteral("Neighbour's")), c.neighbour)});
        writeNeighbourSegment(b.copy, c.neighbour, 2, {own});
        b.syncNow();
        ASSERT_EQ(b.state(text.id),
                  c.bTakesIt ? QStringLiteral("Neighbour's | harbour") : QStringLiteral("Draft | harbour"));

        b.store->rename(text.id, QStringLiteral("Renamed on B"));
        b.letTheKickSend();
        b.syncNow();
        const QMap<QString, QString> expected{{text.id, QStringLiteral("Renamed on B")},
                                              {ownId, QStringLiteral("Neighbour's own")}};
        const auto live = [](TextHome& computer) {
            QMap<QString, QString> texts;
            for (const CustomText& entry : computer.store->visibleEntries())
                texts.insert(entry.id, entry.name);
            return texts;
        };
        EXPECT_EQ(live(b), expected) << "B";

        TextHome joiner{clock, home.path(), kBadLineJoiner};
        copyWhole(b.copy, joiner.copy);
        joiner.joinFolder();
        EXPECT_EQ(live(joiner), expected) << "the computer that joined";
    }
}

}  // namespace
}  // namespace tavlo::test
