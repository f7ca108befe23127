// The platform's localized() reaches the string tables only through the
// lookup the settings layer installs with a language.
#include "platform/Localized.h"
#include "settings/LocalizedText.h"

#include <gtest/gtest.h>

using namespace tavlo;

TEST(LocalizedSeam, EnglishUntilALanguageIsInstalledThenItsTable)
{
    EXPECT_EQ(localized(QStringLiteral("common.ok"), QStringLiteral("OK")), QStringLiteral("OK"));
    EXPECT_EQ(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QStringLiteral("Cancel"));

    LangState::install(QStringLiteral("de"), QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
    // A key the table lacks still gives the English default.
    EXPECT_EQ(localized(QStringLiteral("no.such.key"), QStringLiteral("Plain")), QStringLiteral("Plain"));

    // The test override comes before the installed tables.
    setLocalizedLookup(
        [](const QString& key, const QString&) { return QStringLiteral("[") + key + QStringLiteral("]"); });
    EXPECT_EQ(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QStringLiteral("[common.cancel]"));
    setLocalizedLookup(nullptr);
    EXPECT_EQ(localized(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
}
