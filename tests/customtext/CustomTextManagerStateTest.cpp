// The library window's selection, prepared before the window opens.
#include "customtext/CustomTextManagerState.h"
#include "customtext/CustomTextStore.h"
#include "platform/Background.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

CustomText entry(const QString& id, std::optional<QString> language)
{
    CustomText text;
    text.id = id;
    text.name = id;
    text.languageCode = std::move(language);
    text.createdAt = QDateTime::currentDateTimeUtc();
    text.updatedAt = text.createdAt;
    text.wordCount = 100;
    return text;
}

}  // namespace

TEST(PrepareSelection, RequestedThenPreviousThenLanguageThenFirst)
{
    const QList<CustomText> texts = {entry("custom_a", std::nullopt), entry("custom_b", QStringLiteral("fr")),
                                     entry("custom_c", QStringLiteral("en")), entry("custom_d", QStringLiteral("en"))};
    struct Case {
        const char* name;
        QList<CustomText> texts;
        std::optional<QString> requested;
        std::optional<QString> previous;
        std::optional<QString> language;
        std::optional<QString> expected;
    };
    const QList<Case> cases = {
        {"the requested text", texts, "custom_d", "custom_b", "en", "custom_d"},
        {"a gone request keeps the previous one", texts, "custom_gone", "custom_b", "en", "custom_b"},
        {"no request keeps the previous one", texts, std::nullopt, "custom_a", "fr", "custom_a"},
        {"first of the language", texts, std::nullopt, "custom_gone", "en", "custom_c"},
        {"a text without a language is not of the language", texts, std::nullopt, std::nullopt, "fr", "custom_b"},
        {"no language asks for a text without one", texts, std::nullopt, std::nullopt, std::nullopt, "custom_a"},
        {"no language and none without one gives the first text", texts.mid(1), std::nullopt, std::nullopt,
         std::nullopt, "custom_b"},
        {"first text when none is of the language", texts, "custom_gone", std::nullopt, "de", "custom_a"},
        {"empty library", {}, "custom_a", "custom_b", "en", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preparedSelection(c.texts, c.requested, c.previous, c.language), c.expected) << c.name;
}

TEST(PrepareSelection, TheStateChoosesAmongTheVisibleTextsAndKeepsItsChoice)
{
    QTemporaryDir dir;
    CustomText deleted = entry("custom_00000000-0000-0000-0000-000000000001", QStringLiteral("en"));
    deleted.deletedAt = deleted.createdAt;
    CustomText other = entry("custom_00000000-0000-0000-0000-000000000002", QStringLiteral("en"));
    other.profileId = QStringLiteral("other");
    const CustomText visible = entry("custom_00000000-0000-0000-0000-000000000003", QStringLiteral("de"));
    QJsonArray array;
    for (const CustomText& text : {deleted, other, visible})
        array.append(text.toJson());
    ASSERT_TRUE(Files::writeAtomically(dir.filePath("index.json"), QJsonDocument(array).toJson()));
    // A library not read yet is LibrarySelectionLoads' case.
    CustomTextStore store(dir.path());
    store.loadIfNeeded();

    CustomTextManagerState state(store);
    QSignalSpy changed(&state, &CustomTextManagerState::selectedTextIdChanged);
    // The deleted and the other profile's text do not count, even requested.
    state.prepareSelection(deleted.id, QStringLiteral("en"));
    EXPECT_EQ(state.selectedTextId(), visible.id);
    state.prepareSelection(other.id, QStringLiteral("en"));
    EXPECT_EQ(state.selectedTextId(), visible.id);
    EXPECT_EQ(changed.count(), 1);

    CustomTextStore empty(dir.filePath("none"));
    empty.loadIfNeeded();
    CustomTextManagerState none(empty);
    none.setSelectedTextId(visible.id);
    none.prepareSelection(std::nullopt, QStringLiteral("en"));
    EXPECT_EQ(none.selectedTextId(), std::nullopt);
}

// Open Library before the library was read: the selection is made once the
// texts are in, with what was asked for.
TEST(LibrarySelectionLoads, ASelectionAskedForBeforeTheLoadIsMadeWhenItLands)
{
    for (bool loadRunning : {false, true}) {
        SCOPED_TRACE(loadRunning ? "a background load already running" : "nothing loaded yet");
        QTemporaryDir dir;
        const CustomText first = entry("custom_00000000-0000-0000-0000-000000000001", QStringLiteral("en"));
        const CustomText asked = entry("custom_00000000-0000-0000-0000-000000000002", QStringLiteral("en"));
        QJsonArray array;
        for (const CustomText& text : {first, asked})
            array.append(text.toJson());
        ASSERT_TRUE(Files::writeAtomically(dir.filePath("index.json"), QJsonDocument(array).toJson()));
        CustomTextStore store(dir.path());
        if (loadRunning)
            store.loadInBackground();
        CustomTextManagerState state(store);

        state.prepareSelection(asked.id, QStringLiteral("en"));
        sharedPool().waitForDone();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(store.entries().size(), 2);
        EXPECT_EQ(state.selectedTextId(), asked.id);
    }
}
