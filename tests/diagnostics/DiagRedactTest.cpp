// What recorded values may not show: user names in home paths, e-mail and
// web addresses.
#include "DiagTestSupport.h"

#include "diagnostics/Redaction.h"

using namespace tavlo;
using namespace tavlo::test;

// The table pins where a replacement starts and stops: the folders around a name and the text
// around an address are kept, and the expected text also shows what is left alone, such as an ftp
// address.
TEST(DiagRedact, HomePathsMailAndWebAddressesAreReplaced)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // The root home counts only as a whole first path component: "/root/x" becomes "/~user/x",
    // while "/srv/root/x" and "/rootfs/x" stay as they are.
    const Case cases[] = {
        {"/Users/anna/x", "/Users/~user/x"},
        {"/home/alice/x", "/home/~user/x"},
        {"/var/home/alice/x", "/var/home/~user/x"},
        {"/root/x", "/~user/x"},
        {"/root", "/~user"},
        {"/srv/root/x", "/srv/root/x"},
        {"/rootfs/x", "/rootfs/x"},
        // The injected home, /srv/alice, where no other rule reaches it.
        {"/srv/alice/notes.txt", "/srv/~user/notes.txt"},
        {"open /srv/alice", "open /srv/~user"},
        {"/srv/alice and more", "/srv/~user and more"},
        {"/srv/alicebob/x", "/srv/alicebob/x"},
        {"file:///home/alice/x", "file:///home/~user/x"},
        {"file:///root/x", "file:///~user/x"},
        // A name ends at the first blank.
        {"/home/anna maria/x", "/home/~user maria/x"},
        {"/Users/anna maria/x", "/Users/~user maria/x"},
        {"mail anna.b+t@example.org now", "mail <email> now"},
        {"see http://example.com/a?b=1 then", "see <url> then"},
        {"https://tavlo.app/x", "<url>"},
        {"ftp://example.com/x", "ftp://example.com/x"},
        {"/home/alice/x for bob@x.io", "/home/~user/x for <email>"},
        {"qwerty_en", "qwerty_en"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The second argument is the injected home. Only its last component is replaced, so
        // "/srv/alice" becomes "/srv/~user", and "/srv/alicebob" must not match as a mere prefix.
        EXPECT_EQ(diagnostics::redactValue(QString::fromUtf8(c.value), QStringLiteral("/srv/alice")),
                  QString::fromUtf8(c.expected));
    }
}

TEST(DiagRedact, RecordingRedactsValuesNotNamesBeforeAnyoneSeesThem)
{
    RecordingDiagnosticSink sink;
    RecorderFixture f;
    // The first field uses a home path as its name as well as its value, so one event shows that
    // names pass unchanged while values are redacted.
    f.make().recordEvent(QStringLiteral("db"), QStringLiteral("incident"),
                         {{QStringLiteral("/home/alice"), QStringLiteral("/home/alice/tavlo.db")},
                          {QStringLiteral("contact"), QStringLiteral("alice@example.org")}});
    const QList<DiagEvent> events = sink.events(QStringLiteral("db"));
    // Stops here when nothing was recorded, because events[0] below needs an element.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].fields, (DiagFields{{QStringLiteral("/home/alice"), QStringLiteral("/home/~user/tavlo.db")},
                                            {QStringLiteral("contact"), QStringLiteral("<email>")}}));
}
