// The judgement of cloud errors and the messages the user sees.
#include "platform/cloud/CloudErrorJudgement.h"
#include "platform/Localized.h"

#include <QSet>
#include <gtest/gtest.h>

namespace tavlo::cloud {
namespace {

// Pins down which cloud errors count as beyond recovery and which text the user is shown for them.
// The helper builds a partial failure out of a list of errors, so calls can be nested to put an
// error at a chosen depth; an empty list gives a partial failure without items. The first two
// tests put plain and nested errors through isNonRecoverableError, the last puts errors through
// userMessage. Each test also feeds in an SQLite error numbered 25, because the number counts only
// together with the domain.
CloudError partialOf(const QList<CloudError>& items)
{
    CloudError error = CloudError::make(CloudError::partialFailure);
    int n = 0;
    // The counter gives each item its own record ID, item-1, item-2 and so on, even when the same
    // error is listed twice.
    for (const CloudError& item : items)
        error.partialErrors.insert(RecordID{QStringLiteral("item-%1").arg(++n), ZoneID{QStringLiteral("Z")}}, item);
    return error;
}

TEST(CloudErrorJudgement, NonRecoverableCodesOfThisDomainOnly)
{
    const QSet<int> fatal = {5, 8, 9, 10, 12, 15, 24, 25, 28, 32};
    for (int code = 0; code <= 40; ++code) {
        // A partial failure has no fixed verdict, as its items decide; the next test covers it.
        if (code == CloudError::partialFailure)
            continue;
        SCOPED_TRACE(code);
        EXPECT_EQ(isNonRecoverableError(CloudError::make(code)), fatal.contains(code));
    }
    // Another domain never is, even with a fatal number.
    EXPECT_FALSE(isNonRecoverableError(CloudError::wrapping(QStringLiteral("SQLite"), 25, QStringLiteral("x"))));
}

TEST(CloudErrorJudgement, PartialFailuresAreJudgedByTheirItems)
{
    const CloudError quota = CloudError::make(CloudError::quotaExceeded);
    const CloudError network = CloudError::make(CloudError::networkFailure);
    const CloudError conflict = CloudError::make(CloudError::serverRecordChanged);
    const CloudError foreign25 = CloudError::wrapping(QStringLiteral("SQLite"), 25, QStringLiteral("x"));
    // In the case nested two deep the quota error lies below two inner partial failures, so a
    // judgement that looked at the top items alone would answer false.
    const struct {
        const char* name;
        CloudError error;
        bool fatal;
    } cases[] = {
        {"holding a quota error", partialOf({network, quota}), true},
        {"nested two deep", partialOf({conflict, partialOf({network, partialOf({quota})})}), true},
        {"only network errors", partialOf({network, network}), false},
        {"nested recoverable", partialOf({partialOf({conflict})}), false},
        {"no item map", partialOf({}), false},
        {"another domain's 25 inside", partialOf({foreign25}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isNonRecoverableError(c.error), c.fatal);
    }
    // A partial failure of another domain is not followed.
    CloudError foreignPartial = partialOf({quota});
    // Only the domain changes: the code and the quota item inside stay, and with them the verdict
    // would be true.
    foreignPartial.domain = QStringLiteral("Other");
    EXPECT_FALSE(isNonRecoverableError(foreignPartial));
}

TEST(CloudErrorJudgement, UserMessagesByCodeElseTheDescription)
{
    setLocalizedLookup(nullptr);
    const QString containerText =
        QStringLiteral("The sync folder can't be used. Check that it exists and that Tavlo may write to it.");
    const QString rejected =
        QStringLiteral("The sync folder refused the changes — a record may be too large or malformed.");
    // Errors are made with a text of their own, so a match shows that the row wins over the
    // description.
    const struct {
        int code;
        QString message;
    } table[] = {
        {5, containerText},
        {8, containerText},
        {10, containerText},
        {9, QStringLiteral("Choose a sync folder in Settings to turn on sync.")},
        {12, rejected},
        {15, rejected},
        {25, QStringLiteral("The disk holding the sync folder is full. Free some space and try again.")},
        {28, QStringLiteral("The synced data was removed from the sync folder. Turn sync off and back on to upload "
                            "it again.")},
        {32, QStringLiteral("This sync account is restricted (for example, by a managed or work profile).")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(userMessage(CloudError::make(row.code, QStringLiteral("own text"))), row.message);
    }
    // No row: the error's own description.
    for (int code : {2, 3, 14, 24}) {
        // 24 is among the fatal codes above and still has no row, so a new fatal code does not by
        // itself bring a message.
        SCOPED_TRACE(code);
        EXPECT_EQ(userMessage(CloudError::make(code, QStringLiteral("own text %1").arg(code))),
                  QStringLiteral("own text %1").arg(code));
    }
    EXPECT_EQ(userMessage(CloudError::wrapping(QStringLiteral("SQLite"), 25, QStringLiteral("disk I/O error"))),
              QStringLiteral("disk I/O error"));
}

}  // namespace
}  // namespace tavlo::cloud
