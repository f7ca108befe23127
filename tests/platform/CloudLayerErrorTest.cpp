// Cloud errors: transience, wrapping errors of other layers, and the
// description table; and the hashed log payload.
#include "db/DatabaseError.h"
#include "diagnostics/DiagnosticRecorder.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/cloud/CloudError.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace tavlo::cloud {
namespace {

const QList<int> kAllCloudCodes = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 20, 21, 23, 24, 25, 26, 27, 28, 32};

QString keyEchoLookup(const QString& key, const QString&)
{
    return QStringLiteral("[") + key + u']';
}

TEST(CloudLayerError, OnlyNetworkServiceRateAndBusyErrorsOfThisLayerAreTransient)
{
    const QSet<int> transient = {3, 4, 6, 7, 23};
    for (int code = 0; code <= 40; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CloudError::make(code).isTransient(), transient.contains(code));
        // The same number in another domain is not this layer's case.
        EXPECT_FALSE(CloudError::wrapping(QStringLiteral("SQLite"), code, QStringLiteral("x")).isTransient());
    }
}

TEST(CloudLayerError, AWrappedDatabaseErrorKeepsItsDomainAndCode)
{
    const DatabaseError full(13, 13, QStringLiteral("database or disk is full"));
    const auto [domain, code] = full.domainAndCode();
    const CloudError wrapped = CloudError::wrapping(domain, code, full.description());
    EXPECT_EQ(errorDomainAndCode(wrapped.domain, wrapped.code), QStringLiteral("SQLite 13"));
    EXPECT_EQ(wrapped.description, full.description());

    // 25 of the database is not a full quota.
    const CloudError sqlite25 = CloudError::wrapping(QStringLiteral("SQLite"), 25, QStringLiteral("range"));
    EXPECT_FALSE(sqlite25.is(CloudError::quotaExceeded));
    EXPECT_TRUE(CloudError::make(25).is(CloudError::quotaExceeded));
    EXPECT_EQ(errorDomainAndCode(CloudError::make(3).domain, CloudError::make(3).code), QStringLiteral("TavloCloud 3"));

    // A code beyond int saturates instead of wrapping round to another code.
    EXPECT_EQ(CloudError::wrapping(QStringLiteral("X"), qint64(1) << 40, {}).code, std::numeric_limits<int>::max());
}

TEST(CloudLayerError, EveryCodeHasItsOwnLocalizedDescription)
{
    // English: every code has a text, and no two codes share one.
    QSet<QString> texts;
    for (int code : kAllCloudCodes) {
        SCOPED_TRACE(code);
        const QString text = CloudError::make(code).description;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("iCloud")) || text.contains(QStringLiteral("CloudKit")));
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), kAllCloudCodes.size());
    EXPECT_EQ(CloudError::make(25).description, QStringLiteral("There isn't enough space for the synced data."));

    // Each text is looked up under "cloud.error.<name of the code>".
    setLocalizedLookup(&keyEchoLookup);
    for (int code : kAllCloudCodes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CloudError::make(code).description,
                  QStringLiteral("[cloud.error.") + cloudErrorCodeName(code) + u']');
    }
    EXPECT_EQ(CloudError::make(99).description, QStringLiteral("[cloud.error.unknown]"));
    setLocalizedLookup(nullptr);

    // A backend's own text wins.
    EXPECT_EQ(CloudError::make(4, QStringLiteral("disk gone")).description, QStringLiteral("disk gone"));
}

TEST(CloudLayerLog, HashedPayloadMatchesWithinARunWithoutShowingTheValue)
{
    qunsetenv("TAVLO_LOG_PRIVATE");
    const QString name = QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    const QString first = hashedPayload(name);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<hash:[0-9a-f]{8}>$")).match(first).hasMatch())
        << first.toStdString();
    EXPECT_FALSE(first.contains(name.left(8), Qt::CaseInsensitive));
    EXPECT_EQ(hashedPayload(name), first);
    EXPECT_NE(hashedPayload(name.toLower()), first);
    EXPECT_NE(hashedPayload(QString()), first);

    qputenv("TAVLO_LOG_PRIVATE", "1");
    EXPECT_EQ(hashedPayload(name), name);
    qunsetenv("TAVLO_LOG_PRIVATE");
}

}  // namespace
}  // namespace tavlo::cloud
