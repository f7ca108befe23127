// A stored session's compressed column (an archive's history is stored as
// it came) decodes no further than a session's data may: one that would is
// refused at that bound, and the read goes on with the column's empty value.
#include "DbTestSupport.h"

#include "db/SessionStore.h"
#include "model/RawDeflate.h"
#include "model/SessionLimits.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavlo::test {
namespace {

TEST(RecordDecodeBounded, AStoredColumnPastASessionsBoundIsRefusedAtTheBound)
{
    StoreOnMemory s;
    SessionResult r = SessionResult::sample();
    r.id = QUuid::fromString(QStringLiteral("{0f0f0f0f-0000-4000-8000-00000000b0b0}"));
    ASSERT_TRUE(s.store->saveSession(r));
    // A letter map, then 30 MB of spaces: cut anywhere in them, it would
    // read as the map.
    const QByteArray blob =
        QByteArray("\x1F\x9D", 2) + *rawdeflate::deflateInto(QByteArray("{\"e\":3}") + QByteArray(30'000'000, ' '), -1);
    s.db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE sessions SET correctByCharacter = ? WHERE id = ?"), {blob, r.id});
    });
    const qsizetype bound = SessionLimits::decodedBound(blob.size());
    ASSERT_LT(bound, 30'000'000);

    LogCapture log;
    const std::optional<SessionResult> read = s.store->fetchSession(r.id);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->correctByCharacter.isEmpty());
    EXPECT_EQ(read->errorsByCharacter, r.errorsByCharacter) << "the other columns read as stored";
    EXPECT_TRUE(
        log.contains(QStringLiteral("com.tavlo.Compression"),
                     QStringLiteral("tavloDecompressed: hit %1-byte cap (payload %2) — likely zlib bomb, refusing")
                         .arg(bound)
                         .arg(blob.size() - 2)));
}

}  // namespace
}  // namespace tavlo::test
