// The diagnostics journal: ring, day files, cap, retention, read-back,
// sampling, text-generation events and the line format.
#include "DiagTestSupport.h"

#include "db/DatabaseError.h"

#include <QDir>
#include <QFileInfo>
#include <latch>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// Sorted by name, which for dates written year first is also the order of the days. Other files in
// the folder are not listed.
QStringList dayFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("events-*.jsonl")}, QDir::Files, QDir::Name);
}

}  // namespace

// The loop records 5001 events, e0 to e5000, one more than the ring holds, so e0 alone is pushed
// out and counted.
TEST(DiagJournal, TheRingKeepsTheNewest5000AndCountsWhatItDropped)
{
    RecorderFixture f;
    DiagnosticRecorder& recorder = f.make();
    for (int i = 0; i <= 5000; ++i)
        recorder.recordEvent(QStringLiteral("session"), QStringLiteral("e%1").arg(i));
    const QList<DiagEvent> ring = recorder.ring();
    ASSERT_EQ(ring.size(), 5000);
    EXPECT_EQ(ring.first().code, QStringLiteral("e1"));
    EXPECT_EQ(ring.last().code, QStringLiteral("e5000"));
    EXPECT_EQ(recorder.ringDropped(), 1);
    // Lines are written on the fixture's queue, so a test must drain it before it looks at a file.
    // The text ends in a line feed, and splitting it gives one empty piece more, hence the + 1.
    f.drain();
    // The file keeps what the ring let go.
    EXPECT_EQ(f.lines(QStringLiteral("2025-03-01")).size(), 5001 + 1);
}

TEST(DiagJournal, EachEventIsOneOwnerOnlyLineWithItsFieldsInRecordedOrder)
{
    RecorderFixture f;
    DiagnosticRecorder& recorder = f.make();
    // The names stand in reverse alphabetical order, so a container that sorted its keys would
    // fail the comparison below.
    const DiagFields fields{{QStringLiteral("source"), QStringLiteral("keyboard")},
                            {QStringLiteral("mode"), QStringLiteral("practice")},
                            {QStringLiteral("lang"), QStringLiteral("en")},
                            {QStringLiteral("content"), QStringLiteral("/home/alice/t.txt")}};
    recorder.recordEvent(QStringLiteral("session"), QStringLiteral("start"), fields);
    // Starting within second 02, the clock comes to at least 03.75. The stamp expected below is
    // 03, so the fraction is cut off and not rounded.
    f.clock.advance(1.75);
    DiagnosticRecorder::Fields none;
    recorder.recordEvent(QStringLiteral("app"), QStringLiteral("terminate"), none);
    f.drain();

    const QString path = f.dayFile(QStringLiteral("2025-03-01"));
    // Readable and writable by the owner, with no rights for the group or others.
    EXPECT_EQ(modeOf(path), 0600u);
    const QList<QByteArray> lines = f.lines(QStringLiteral("2025-03-01"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());  // every line ends in a line feed
    // UTC, whole seconds.
    EXPECT_TRUE(lines[0].contains("\"t\":\"2025-03-01T09:15:02Z\"")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("\"t\":\"2025-03-01T09:15:03Z\"")) << lines[1].toStdString();
    // An event without fields still writes the empty list, so the key is there in both lines.
    EXPECT_TRUE(lines[1].contains("\"fields\":[]")) << lines[1].toStdString();

    const auto first = DiagEvent::fromJson(lines[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cat, QStringLiteral("session"));
    EXPECT_EQ(first->code, QStringLiteral("start"));
    // Just the user's name in the home path is replaced; the rest of the path stays legible.
    const DiagFields redacted{{QStringLiteral("source"), QStringLiteral("keyboard")},
                              {QStringLiteral("mode"), QStringLiteral("practice")},
                              {QStringLiteral("lang"), QStringLiteral("en")},
                              {QStringLiteral("content"), QStringLiteral("/home/~user/t.txt")}};
    EXPECT_EQ(first->fields, redacted);
    // The ring holds the redacted text too, so whatever is shown from memory hides the name just
    // as the file does.
    EXPECT_EQ(recorder.ring().first().fields, redacted);
}

// An event is written whole even when it takes the file over the cap; the cap line follows it, and
// later events stay in memory. The size of the file decides this again in the next run, without a
// second cap line.
TEST(DiagJournal, AFileCrossingTheCapGetsOneCapLineEvenAcrossRestarts)
{
    RecorderFixture f;
    const QString path = f.dayFile(QStringLiteral("2025-03-01"));
    ASSERT_TRUE(QDir().mkpath(f.folder));
    // Eight bytes short of 8 MiB (8,388,608), so the very next event's line crosses it.
    writeFile(path, QByteArray(8'388'599, ' ') + '\n');  // 8,388,600 bytes, nothing decodable
    {
        DiagnosticRecorder& recorder = f.make();
        recorder.recordEvent(QStringLiteral("session"), QStringLiteral("crossing"));
        recorder.recordEvent(QStringLiteral("session"), QStringLiteral("afterCap"));
        f.drain();
        EXPECT_EQ(codesOf(recorder.ring()), (QStringList{QStringLiteral("crossing"), QStringLiteral("afterCap")}));
    }
    const QByteArray capped = readAll(path);
    // The leading line feed in the pattern shows that the cap line stands on a line of its own,
    // after the complete event.
    EXPECT_TRUE(capped.endsWith("\n{\"capped\":true}\n"));
    EXPECT_EQ(capped.count("{\"capped\":true}"), 1);
    EXPECT_TRUE(capped.contains("\"crossing\""));
    EXPECT_FALSE(capped.contains("\"afterCap\""));

    // The next run: the file is capped from the start, and its events still
    // come back.
    DiagnosticRecorder& again = f.make();
    again.recordLaunch();
    again.recordEvent(QStringLiteral("session"), QStringLiteral("nextRun"));
    f.drain();
    // Byte for byte the same: neither the launch nor the new event was added, nor another cap
    // line.
    EXPECT_EQ(readAll(path), capped);
    // The event called crossing was read back from the file. The one called afterCap existed just
    // in the first recorder's ring and is lost with it.
    EXPECT_EQ(codesOf(again.ring()),
              (QStringList{QStringLiteral("crossing"), QStringLiteral("launch"), QStringLiteral("nextRun")}));
}

TEST(DiagJournal, AfterMidnightTheNewDayHasItsFileAndFilesOlderThanThreeCalendarDaysGo)
{
    // Summer time began on 2025-03-30: three days back from just after
    // midnight of the 31st is the 28th by the calendar, the 27th by
    // 3 × 24 hours.
    RecorderFixture f;
    ASSERT_TRUE(QDir().mkpath(f.folder));
    for (int day = 26; day <= 30; ++day)
        writeFile(f.dayFile(QStringLiteral("2025-03-%1").arg(day)), QByteArrayLiteral("old\n"));
    // Not named like a day file, so the clean-up must leave it alone whatever its age.
    writeFile(f.folder + QStringLiteral("/notes.txt"), "kept");
    f.clock.set(localTime(2025, 3, 30, 23, 59, 50));
    DiagnosticRecorder& recorder = f.make();

    // The first write already clears up: on the 30th the oldest day kept is the 27th, so the file
    // of the 26th goes.
    recorder.recordEvent(QStringLiteral("session"), QStringLiteral("beforeMidnight"));
    f.drain();
    EXPECT_EQ(dayFilesIn(f.folder),
              (QStringList{QStringLiteral("events-2025-03-27.jsonl"), QStringLiteral("events-2025-03-28.jsonl"),
                           QStringLiteral("events-2025-03-29.jsonl"), QStringLiteral("events-2025-03-30.jsonl")}));

    // Ten seconds to midnight, so the clock now stands at 00:00:10 on the 31st. The same recorder
    // goes on running, and its next event must both open the new file and drop the 27th.
    f.clock.advance(20);
    recorder.recordEvent(QStringLiteral("session"), QStringLiteral("afterMidnight"));
    f.drain();
    EXPECT_EQ(dayFilesIn(f.folder),
              (QStringList{QStringLiteral("events-2025-03-28.jsonl"), QStringLiteral("events-2025-03-29.jsonl"),
                           QStringLiteral("events-2025-03-30.jsonl"), QStringLiteral("events-2025-03-31.jsonl")}));
    EXPECT_TRUE(QFileInfo::exists(f.folder + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(readAll(f.dayFile(QStringLiteral("2025-03-30"))).contains("beforeMidnight"));
    const QByteArray newDay = readAll(f.dayFile(QStringLiteral("2025-03-31")));
    EXPECT_TRUE(newDay.contains("afterMidnight"));
    EXPECT_FALSE(newDay.contains("beforeMidnight"));

    // Today began at midnight, though the ring still holds yesterday.
    EXPECT_EQ(recorder.ring().size(), 2);
    EXPECT_EQ(codesOf(recorder.eventsForToday()), QStringList{QStringLiteral("afterMidnight")});
}

// Launching reads today's file into the ring before the launch event is added, so earlier runs of
// the day come first. A broken line or a cap line costs nothing but itself.
TEST(DiagJournal, LaunchReadsTodayBackSkippingWhatDoesNotDecodeAndRecordsOnce)
{
    RecorderFixture f;
    f.bundle[QStringLiteral("CFBundleVersion")] = 27;  // not text: "?"
    ASSERT_TRUE(QDir().mkpath(f.folder));
    // Builds a line through the event's own JSON, so the file holds what the recorder would write.
    // Both the category and the fields are the same for all, leaving code and second to tell the
    // lines apart.
    const auto line = [](const char* code, int second) {
        DiagEvent event;
        event.t = localTime(2025, 3, 1, 8, 0, second);
        event.cat = QStringLiteral("session");
        event.code = QString::fromLatin1(code);
        event.fields = {{QStringLiteral("lang"), QStringLiteral("en")}};
        return event.toJson() + '\n';
    };
    // Written in a later second than the one after it: the file's order
    // stands, sorting is eventsForToday's.
    writeFile(f.dayFile(QStringLiteral("2025-03-01")),
              line("first", 9) + "{\"t\":\"2025-03-01T07:00:0\n" + line("second", 5) + "{\"capped\":true}\n");
    // Yesterday's file is not read.
    writeFile(f.dayFile(QStringLiteral("2025-02-28")), line("yesterday", 1));

    DiagnosticRecorder& recorder = f.make();
    recorder.recordLaunch();
    // The second call must neither read the file again, which would double the old events, nor add
    // another launch.
    recorder.recordLaunch();
    f.drain();

    const QList<DiagEvent> ring = recorder.ring();
    EXPECT_EQ(codesOf(ring),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("launch")}));
    EXPECT_EQ(ring.last().fields, (DiagFields{{QStringLiteral("version"), QStringLiteral("1.1.5")},
                                              {QStringLiteral("build"), QStringLiteral("?")},
                                              {QStringLiteral("locale"), QStringLiteral("de_DE")}}));
    // By time the order is 08:00:05, 08:00:09 and then the launch, while the ring above keeps 09
    // before 05 as the file has them.
    EXPECT_EQ(codesOf(recorder.eventsForToday()),
              (QStringList{QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("launch")}));
    // The launch did reach the file although a cap line stands in it: in a file this small that
    // line does not stop later writes.
    EXPECT_EQ(readAll(f.dayFile(QStringLiteral("2025-03-01"))).count("\"launch\""), 1);
}

// A write that is still queued must not touch a recorder already destroyed. The latch makes the
// order certain: the queue is held up, the event queued behind, the recorder destroyed, and then
// the queue let go.
TEST(DiagJournal, QueuedWritesOfARecorderThatIsGoneDoNothing)
{
    RecorderFixture f;
    std::latch release(1);
    // Holds the queue's one line of work, so the write of the event below cannot start yet. The
    // latch is taken by reference and must outlive this task, which the drain at the end ensures.
    f.queue.async([&release] { release.wait(); });
    f.make().recordEvent(QStringLiteral("session"), QStringLiteral("late"));
    // Runs while the queue is blocked, so a destructor that waited for its queued writes would
    // hang here.
    f.recorder.reset();
    release.count_down();
    f.drain();
    EXPECT_FALSE(QFileInfo::exists(f.dayFile(QStringLiteral("2025-03-01"))));
}

// Each case spoils the journal in another way: the folder cannot be made, the writes fail, or
// there is no folder to write to. In all three the events must stay available from the ring.
TEST(DiagJournal, WithoutAWritableFileEventsStayInMemory)
{
    struct Case {
        const char* name;
        std::function<void(RecorderFixture&)> arrange;
    };
    const Case cases[] = {
        {"folder under a file",
         [](RecorderFixture& f) { writeFile(f.root.filePath(QStringLiteral("data")), "a file, not a folder"); }},
        {"full disk",
         [](RecorderFixture& f) {
             ASSERT_TRUE(QDir().mkpath(f.folder));
             // On Linux /dev/full can be opened, but each write to it fails for want of space, so
             // the error comes at the write and not at the opening.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), f.dayFile(QStringLiteral("2025-03-01"))));
         }},
        {"no folder", [](RecorderFixture& f) { f.folder.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderFixture f;
        // Before make(), so that the recorder starts out with the spoiled folder.
        c.arrange(f);
        DiagnosticRecorder& recorder = f.make();
        recorder.recordLaunch();
        recorder.recordEvent(QStringLiteral("session"), QStringLiteral("start"));
        f.drain();
        EXPECT_EQ(codesOf(recorder.eventsForToday()), (QStringList{QStringLiteral("launch"), QStringLiteral("start")}));
    }
}

TEST(DiagJournal, TwoRunningCopiesAppendToOneDayFileWithoutLosingLines)
{
    RecorderFixture f;
    // Declared before the recorder that uses it, so it is destroyed after that recorder.
    SerialQueue otherQueue(QStringLiteral("test.diagnostics.other"));
    DiagnosticRecorder& one = f.make();
    DiagnosticRecorder::Dependencies d = f.dependencies();
    // With a queue of its own the second recorder's writes are not lined up behind the first's, as
    // in two separate processes. Everything else, the folder included, is shared.
    d.queue = &otherQueue;
    DiagnosticRecorder other(d);
    for (int i = 0; i < 200; ++i) {
        one.recordEvent(QStringLiteral("session"), QStringLiteral("one"));
        other.recordEvent(QStringLiteral("session"), QStringLiteral("other"));
    }
    f.drain();
    otherQueue.drain();
    // Counts whole events: a line torn or mixed with another would not decode, and the empty piece
    // after the last line feed adds nothing. Two recorders with 200 events each make 400.
    int decoded = 0;
    for (const QByteArray& line : f.lines(QStringLiteral("2025-03-01")))
        decoded += DiagEvent::fromJson(line).has_value();
    EXPECT_EQ(decoded, 400);
}

// With a step of 6 the calls 1, 7 and 13 are sampled. A step of zero or less samples the first
// call alone. The last round on the first key covers calls 14 to 26, so its hits are calls 19 and
// 25, the sixth and twelfth answers, untouched by the other keys' calls between.
TEST(DiagJournal, SamplingCountsEveryCall)
{
    RecorderFixture f;
    DiagnosticRecorder& recorder = f.make();
    const auto answers = [&recorder](const QString& key, qint64 every) {
        QString out;
        for (int i = 0; i < 13; ++i)
            out += recorder.shouldSample(key, every) ? QLatin1Char('T') : QLatin1Char('.');
        return out;
    };
    EXPECT_EQ(answers(QStringLiteral("six"), 6), QStringLiteral("T.....T.....T"));
    EXPECT_EQ(answers(QStringLiteral("zero"), 0), QStringLiteral("T............"));
    EXPECT_EQ(answers(QStringLiteral("negative"), -2), QStringLiteral("T............"));
    // Keys count apart.
    EXPECT_EQ(answers(QStringLiteral("six"), 6), QStringLiteral(".....T.....T."));
}

// An unfiltered text leaves an event just when it is sampled, so growth of the ring tells which
// calls were. Were the counter not shared, the call skipped at 4 would not count and the second
// sample would fall on 8 instead of 7.
TEST(DiagJournal, AnUnfilteredTextIsSampledOnCalls1And7And13OfTheSharedCounter)
{
    RecorderFixture f;
    DiagnosticRecorder& recorder = f.make();
    const QString text = QStringLiteral("the quick fox");
    QList<int> chunkCalls;
    for (int call = 1; call <= 13; ++call) {
        if (call == 4) {
            // The learn text source samples on the same counter.
            EXPECT_FALSE(recorder.shouldSample(QStringLiteral("textgen"), 6));
            continue;
        }
        // Taken anew for each call, since the ring keeps growing.
        const qsizetype before = recorder.ring().size();
        recorder.recordTextGeneration(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"), text,
                                      text, call == 7);
        if (recorder.ring().size() > before)
            chunkCalls.append(call);
    }
    EXPECT_EQ(chunkCalls, (QList<int>{1, 7, 13}));
    const QList<DiagEvent> ring = recorder.ring();
    EXPECT_EQ(codesOf(ring), (QStringList{QStringLiteral("chunk"), QStringLiteral("chunk"), QStringLiteral("chunk")}));
    // The second event is that of call 7, the one call made with the last argument true, hence the
    // drill field. The words field gives the number offered and then the number kept.
    EXPECT_EQ(ring[1].fields, (DiagFields{{QStringLiteral("mode"), QStringLiteral("practice")},
                                          {QStringLiteral("lang"), QStringLiteral("en")},
                                          {QStringLiteral("layout"), QStringLiteral("qwerty_en")},
                                          {QStringLiteral("wordSet"), QStringLiteral("en_200")},
                                          {QStringLiteral("drill"), QStringLiteral("1")},
                                          {QStringLiteral("words"), QStringLiteral("3→3")},
                                          {QStringLiteral("sample"), text}}));
}

// Whenever words were dropped a "filtered" event is written, sampled or not. The first call is
// also the counter's first and so adds a "chunk"; the second call adds none. A word set id
// beginning with custom_ has its text withheld in both kinds of event.
TEST(DiagJournal, FilteredTextsTellWhatWasDroppedButNeverACustomTextsContent)
{
    RecorderFixture f;
    DiagnosticRecorder& recorder = f.make();
    // Dropped words in order, a repeated letter, a zero-width space, a word
    // that is also kept; 30 new characters, cut to 24.
    recorder.recordTextGeneration(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("en_200"),
                                  QStringLiteral("keep aba\u200Bcdefghij keep klmnopqrstuvwxyz0123"),
                                  QStringLiteral("keep keep"), false);
    recorder.recordTextGeneration(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("custom_ab12"),
                                  QStringLiteral("zebra quokka yak"), QStringLiteral("zebra yak"), false);
    f.drain();

    const QList<DiagEvent> ring = recorder.ring();
    ASSERT_EQ(codesOf(ring),
              (QStringList{QStringLiteral("filtered"), QStringLiteral("chunk"), QStringLiteral("filtered")}));
    // Characters are listed once, in order of first appearance: a to j from the first dropped
    // word, then k onwards from the second, stopping at 24, which is x. The k is listed although a
    // kept word has it too, for whole words are compared, not letters.
    EXPECT_EQ(ring[0].fields.value(QStringLiteral("dropped")), QStringLiteral("abcdefghijklmnopqrstuvwx"));
    EXPECT_EQ(ring[0].fields.value(QStringLiteral("droppedWords")), QStringLiteral("2"));
    EXPECT_EQ(ring[0].fields.value(QStringLiteral("keptWords")), QStringLiteral("2"));
    // Four words were offered and two kept; the repeated word counts each time.
    EXPECT_EQ(ring[1].fields.value(QStringLiteral("words")), QStringLiteral("4→2"));
    EXPECT_EQ(ring[2].fields.value(QStringLiteral("dropped")), QStringLiteral("(custom text — characters withheld)"));

    // The custom text's sample, on the next sampled call.
    for (int i = 0; i < 4; ++i)
        recorder.shouldSample(QStringLiteral("textgen"), 6);
    recorder.recordTextGeneration(QStringLiteral("en"), QStringLiteral("qwerty_en"), QStringLiteral("custom_ab12"),
                                  QStringLiteral("zebra yak"), QStringLiteral("zebra yak"), false);
    f.drain();
    EXPECT_EQ(recorder.ring().last().fields.value(QStringLiteral("sample")),
              QStringLiteral("(custom text — content withheld)"));
    // The file is searched as a whole, so a word slipping into any field of any event would be
    // found.
    const QByteArray file = readAll(f.dayFile(QStringLiteral("2025-03-01")));
    for (const char* word : {"zebra", "quokka", "yak"})
        EXPECT_FALSE(file.contains(word)) << word;
}

// Length is counted in characters as a reader sees them, after the text has been tidied. The mark
// of a cut appears just when something was in fact cut.
TEST(DiagJournal, TheSampleIsCutAfter120WholeCharacters)
{
    RecorderFixture f;
    DiagnosticRecorder& recorder = f.make();
    // After the zero-width space goes and the line feed becomes a blank,
    // the 120th character is an "e" with a combining accent.
    const QString head = QStringLiteral("ab cd") + QString(114, QLatin1Char('x')) + QStringLiteral("e\u0301");
    // Tidied, this is five characters, 114 times x, and the accented e, which makes 120; the two z
    // are over. The accent is a code unit of its own, so cutting at 120 units would take it off
    // its letter.
    const QString kept = QStringLiteral("ab\u200B\ncd") + QString(114, QLatin1Char('x')) + QStringLiteral("e\u0301zz");
    recorder.recordTextGeneration(QStringLiteral("fr"), QStringLiteral("azerty_fr"), QStringLiteral("fr_200"), kept,
                                  kept, false);
    EXPECT_EQ(recorder.ring().last().fields.value(QStringLiteral("sample")), head + QStringLiteral("…"));

    // Calls 2 to 6, which brings the next text to call 7 and so to a sample.
    for (int i = 0; i < 5; ++i)
        recorder.shouldSample(QStringLiteral("textgen"), 6);
    recorder.recordTextGeneration(QStringLiteral("fr"), QStringLiteral("azerty_fr"), QStringLiteral("fr_200"), head,
                                  head, false);
    // Exactly 120 characters, so the text comes back unchanged and without the ellipsis.
    EXPECT_EQ(recorder.ring().last().fields.value(QStringLiteral("sample")), head);
}

TEST(DiagJournal, LinesPutCategoryCodeAndFieldsInTheirColumns)
{
    DiagEvent event;
    // The 0.9 of a second must be cut off: rounded, the line would say 10:15:03.
    event.t = localTime(2025, 3, 1, 10, 15, 2) + 0.9;
    event.cat = QStringLiteral("app");
    event.code = QStringLiteral("launch");
    event.fields = {{QStringLiteral("version"), QStringLiteral("1.1.5")},
                    {QStringLiteral("build"), QStringLiteral("27")}};
    const QString line = DiagnosticRecorder::formatLine(event);
    EXPECT_EQ(line, QStringLiteral("[10:15:02] [app]      launch        version=1.1.5  build=27"));
    // The time in brackets and a blank take 11 places, so the category starts at 12. Ten places
    // and a blank lead to 23 for the code, thirteen and a blank to 37 for the fields. The + 1
    // turns an index into a column counted from one.
    EXPECT_EQ(line.indexOf(QStringLiteral("[app]")) + 1, 12);
    EXPECT_EQ(line.indexOf(QStringLiteral("launch")) + 1, 23);
    EXPECT_EQ(line.indexOf(QStringLiteral("version")) + 1, 37);

    event.fields = {};
    event.code = QStringLiteral("terminate");
    // Without fields the code keeps its padding, so the line ends in blanks.
    EXPECT_EQ(DiagnosticRecorder::formatLine(event), QStringLiteral("[10:15:02] [app]      terminate     "));

    // Longer than their columns: the rest moves right.
    event.cat = QStringLiteral("category");
    // Sixteen characters in a column of thirteen: nothing is cut, and one blank still parts it
    // from the fields. The bracketed category above fills its ten places exactly.
    event.code = QStringLiteral("customTextImport");
    // An empty value still leaves its name and the equals sign.
    event.fields = {{QStringLiteral("words"), QString()}};
    EXPECT_EQ(DiagnosticRecorder::formatLine(event), QStringLiteral("[10:15:02] [category] customTextImport words="));
}

// An error is written as its domain and number alone, so its message, which may quote data, does
// not get in.
TEST(DiagJournal, ErrorsAreNamedByDomainAndCode)
{
    // SQLite's extended code 517 carries the primary code 5 in its low byte (517 = 2 × 256 + 5),
    // and the primary one is what is named.
    EXPECT_EQ(errorDomainAndCode(DatabaseError(5, 517, QStringLiteral("database is locked")).domainAndCode()),
              QStringLiteral("SQLite 5"));
    EXPECT_EQ(errorDomainAndCode(QStringLiteral("QNetworkReply"), -3), QStringLiteral("QNetworkReply -3"));
}
