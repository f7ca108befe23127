// What a copy of the folder gives depends on the files it holds, not on the
// order they came in, on relaunches, or on what it read before: a reader that
// took every page as the files arrived one by one (some torn first, its
// database made anew now and then) ends with what a reader of all of them at
// once gets, and both databases report the same holdings.
#include "platform/HandWrittenFolder.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRandomGenerator>

namespace tavlo::test {
namespace {

const QString kAloneReader = QStringLiteral("0a0a0a0a-0000-4000-8000-0000000000a9");
const QStringList kAloneWriters = {
    QStringLiteral("1b1b1b1b-0000-4000-8000-0000000000b1"),
    QStringLiteral("2c2c2c2c-0000-4000-8000-0000000000b2"),
    QStringLiteral("3d3d3d3d-0000-4000-8000-0000000000b3"),
};

// What a reader ends with, taking each page's versions over what it holds by
// the order: a deletion for good, else the greatest stamp.
struct ReaderEnd {
    QMap<QString, QString> value;  // "n@stamp" or "deleted"
    QHash<QString, cloud::Version> best;
    std::optional<QByteArray> token;

    void take(const cloud::ZoneChanges& page)
    {
        for (const cloud::Record& record : page.modifications) {
            const QString name = record.id.recordName;
            const cloud::Version v{{record.modificationDate.toMSecsSinceEpoch(), record.lastModifiedBy}, false, {}};
            if (value.value(name) == QLatin1String("deleted")
                || (best.contains(name) && !cloud::winsOver(v, best[name])))
                continue;
            best.insert(name, v);
            value.insert(name, QString::number(record.int64Value(QStringLiteral("n")).value_or(-1)) + u'@'
                                   + v.stamp.toString());
        }
        for (const cloud::RecordDeletion& deletion : page.deletions)
            value.insert(deletion.id.recordName, QStringLiteral("deleted"));
        token = page.token;
    }
    void fetchAll(cloud::CloudDatabase& db)
    {
        for (int page = 0; page < 1'000; ++page) {
            const auto result = await(db.fetchZoneChanges(kHandWrittenZone, token, 3));
            ASSERT_TRUE(result.ok());
            take(*result.value);
            if (!result.value->moreComing)
                return;
        }
        ADD_FAILURE() << "the pages never ended";
    }
};

QStringList holdingsOf(cloud::CloudDatabase& db)
{
    const auto held = await(db.fetchHoldings(kHandWrittenZone, true));
    EXPECT_TRUE(held.ok());
    if (!held.ok())
        return {};
    QStringList out;
    for (const QString& name : held.value->live)
        out.append(QStringLiteral("live ") + name);
    for (const QString& name : held.value->deleted)
        out.append(QStringLiteral("deleted ") + name);
    for (const cloud::Record& record : held.value->versions) {
        out.append(QStringLiteral("version %1 n=%2 at %3@%4")
                       .arg(record.id.recordName)
                       .arg(record.int64Value(QStringLiteral("n")).value_or(-1))
                       .arg(record.modificationDate.toMSecsSinceEpoch())
                       .arg(record.lastModifiedBy));
    }
    out.sort();
    return out;
}

// Three computers write into one folder, each on what it has seen of the
// others so far, with clocks apart: saves and deletions of a few records.
QStringList writeHistory(HandWrittenFolder& folder, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<std::shared_ptr<cloud::FolderCloudDatabase>> writers;
    for (const QString& device : kAloneWriters)
        writers.append(folder.database(device));
    for (int step = 0; step < 24; ++step) {
        cloud::FolderCloudDatabase& writer = *writers[random.bounded(int(writers.size()))];
        folder.clock.advance(random.bounded(3) == 0 ? -5.0 : 1.0);
        const QString name = QStringLiteral("r%1").arg(random.bounded(5));
        if (random.bounded(6) == 0)
            folder.modify(writer, {}, {cloud::RecordID{name, kHandWrittenZone}});
        else
            folder.modify(writer, {HandWrittenFolder::record(name, step)});
    }
    QStringList files;
    QDirIterator it(folder.root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder.root.path()).relativeFilePath(it.next()));
    files.sort();
    return files;
}

TEST(ChoicesByVersionsAlone, ACopyGivesTheSameWhateverOrderItsFilesCameIn)
{
    for (quint32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        HandWrittenFolder source;
        const QStringList files = writeHistory(source, seed);

        // All at once.
        HandWrittenFolder whole;
        copyWhole(source.root.path(), whole.root.path());
        auto atOnce = whole.database(kAloneReader);
        ReaderEnd readAtOnce;
        readAtOnce.fetchAll(*atOnce);

        // One file at a time, in an order of the seed's, a few torn on the
        // way first; the reader looks after each and is launched anew now
        // and then, keeping its token.
        HandWrittenFolder stepped;
        QRandomGenerator random(seed * 7919);
        QStringList order;
        for (const QString& relative : files) {
            if (relative.contains(QLatin1String("/devices/")))
                order.append(relative);
            else
                carryPaths(source.root.path(), stepped.root.path(), {relative});
        }
        std::shuffle(order.begin(), order.end(), random);
        auto reader = stepped.database(kAloneReader);
        ReaderEnd readStepped;
        for (const QString& relative : std::as_const(order)) {
            QFile from(source.root.filePath(relative));
            ASSERT_TRUE(from.open(QIODevice::ReadOnly));
            const QByteArray bytes = from.readAll();
            const QString target = stepped.root.filePath(relative);
            if (relative.endsWith(QLatin1String(".jsonl")) && random.bounded(3) == 0) {
                HandWrittenFolder::writeFile(target, bytes.left(bytes.size() / 2));
                readStepped.fetchAll(*reader);
                holdingsOf(*reader);
            }
            HandWrittenFolder::writeFile(target, bytes);
            if (random.bounded(4) == 0)
                reader = stepped.database(kAloneReader);
            readStepped.fetchAll(*reader);
            holdingsOf(*reader);
        }
        EXPECT_EQ(readStepped.value, readAtOnce.value);
        EXPECT_EQ(holdingsOf(*reader), holdingsOf(*atOnce));
        EXPECT_FALSE(readAtOnce.value.isEmpty());
    }
}

// A text whose words are on their way is owed to the reader; the writer's
// compaction then takes its file away before the snapshot that restates it
// arrives. Once snapshot and words are here, the reader is given the text,
// whether it looked in between or not, and whether launched anew or not.
TEST(ChoicesByVersionsAlone, AnOwedVersionRestatedByASnapshotIsGivenOnceWhole)
{
    const QString writer = kAloneWriters[0];
    const QByteArray words = QByteArray("lantern ").repeated(30);
    const QByteArray sha = QCryptographicHash::hash(words, QCryptographicHash::Sha256).toHex();
    const QByteArray text = "\"op\":\"save\",\"name\":\"t\",\"type\":\"Text\",\"tag\":\"t-1\",\"createdAt\":1,"
                            "\"modifiedAt\":5,\"fields\":[[\"words\",{\"a\":{\"sha256\":\""
                            + sha + "\",\"size\":" + QByteArray::number(words.size()) + "}}]]}";
    for (const bool relaunched : {false, true}) {
        SCOPED_TRACE(relaunched ? "launched anew between looks" : "one reader");
        HandWrittenFolder folder;
        folder.writeSegment(writer, 1, {'{' + text});
        folder.writeSegment(writer, 2, {saveLine(QStringLiteral("a"), 2)});
        auto reader = folder.database(kAloneReader);
        auto first = folder.fetchAll(*reader);
        EXPECT_EQ(first.changes, QStringList{"a=2"});

        // Half a compaction: its removals came, its snapshot did not.
        ASSERT_TRUE(QFile::remove(folder.segmentPath(writer, 1)));
        ASSERT_TRUE(QFile::remove(folder.segmentPath(writer, 2)));
        if (relaunched)
            reader = folder.database(kAloneReader);
        auto between = folder.fetchAll(*reader, first.token);
        EXPECT_TRUE(between.changes.isEmpty()) << between.changes.join(u' ').toStdString();

        folder.writeSegment(
            writer, 2, {"{\"origSeq\":1," + text, "{\"origSeq\":2," + saveLine(QStringLiteral("a"), 2).mid(1)}, true);
        HandWrittenFolder::writeFile(
            folder.deviceFolder(writer) + QStringLiteral("/assets/") + QString::fromLatin1(sha), words);
        if (relaunched)
            reader = folder.database(kAloneReader);
        auto last = folder.fetchAll(*reader, between.token);
        EXPECT_TRUE(last.changes.contains(QStringLiteral("t=-1"))) << last.changes.join(u' ').toStdString();
        EXPECT_FALSE(last.changes.contains(QStringLiteral("a=2"))) << "what was given is not given again";
    }
}

}  // namespace
}  // namespace tavlo::test
