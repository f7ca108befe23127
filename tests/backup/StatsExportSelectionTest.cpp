/*
 * Checks which filters the export starts with, which options it offers, how a change of language
 * or mode alters the choice, and how the whole history is read. Most tests build rows in memory
 * and pass them through the fixture to a view model without a store; the fixture's model stays in
 * the test's hands, and setting its mode drives the view model. Defaults and mode are set before
 * the view model is made when a test is about the initial choice. The last test goes through a
 * real store over an in-memory database instead, because it is about paging and row limits.
 */
#include "StatsExportTestSupport.h"

#include "backup/StatsExportSelection.h"
#include "backup/StatsExportSessions.h"
#include "backup/StatsExportViewModel.h"
#include "model/Language.h"
#include "stats/SessionFormatters.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

using test::exportRow;
using test::tokyoTime;

// Practice: two English layouts and German, one non-typing language code;
// learn: stages 0, 3 and 16.
StatsExportInputs selectionInputs()
{
    StatsExportInputs inputs;
    inputs.initialMode = StatsExportMode::practice;
    // Newest first, as the lists read from the store are. The "nds" row shares its layout with the
    // German one, so only the language tells the two apart there.
    inputs.practiceSessions = {
        exportRow(tokyoTime(2025, 2, 14), "en", "qwerty_en", "en_200"),
        exportRow(tokyoTime(2025, 2, 10), "en", "dvorak_en", "en_1k"),
        exportRow(tokyoTime(2025, 2, 5), "de", "qwertz_de", "de_200"),
        exportRow(tokyoTime(2025, 1, 3), "nds", "qwertz_de", "nds_200"),
    };
    // All three share the word set "learn"; what tells the stages apart is the last argument, the
    // group index.
    inputs.learnSessions = {
        exportRow(tokyoTime(2025, 2, 13), "en", "qwerty_en", "learn", 16),
        exportRow(tokyoTime(2025, 2, 12), "en", "qwerty_en", "learn", 3),
        exportRow(tokyoTime(2025, 2, 11), "en", "qwerty_en", "learn", 0),
    };
    // Together these three match only the row of 14 February, so a test can see whether a filter
    // was kept, dropped or replaced.
    inputs.initialLanguage = QStringLiteral("en");
    inputs.initialLayoutId = QStringLiteral("qwerty_en");
    inputs.initialContentId = QStringLiteral("en_200");
    inputs.initialPeriod = ChartScopePeriod::week;
    return inputs;
}

struct SelectionFixture {
    test::TempHome home;
    // Six days after the newest practice row, so no row counts as typed today.
    ManualClock clock{double(tokyoTime(2025, 2, 20).toSecsSinceEpoch())};
    UserDefaults defaults;
    StatsExportModel model{StatsExportMode::practice};

    std::unique_ptr<StatsExportViewModel> make(const StatsExportInputs& inputs)
    {
        // Dialogs and runner stay unset: the tests of this fixture choose and filter but start no
        // export.
        StatsExportViewModel::Services services;
        services.defaults = &defaults;
        services.clock = &clock;
        return std::make_unique<StatsExportViewModel>(
            &model, inputs, nullptr, nullptr, [] {}, services);
    }
};

// The entry that restricts nothing has no id and is shown as "*", which keeps its place in the
// list visible in a comparison.
QStringList idsOf(const QList<StatsExportViewModel::Opt>& options)
{
    QStringList out;
    for (const auto& option : options)
        out << option.id.value_or(QStringLiteral("*"));
    return out;
}

QStringList labelsOf(const QList<StatsExportViewModel::Opt>& options)
{
    QStringList out;
    for (const auto& option : options)
        out << option.label;
    return out;
}

}  // namespace

TEST(StatsExportSelection, InitialChoiceFromTheRememberedSelectionOrTheInputs)
{
    using O = std::optional<QString>;
    struct Case {
        const char* name;
        StatsExportMode mode;
        // A variant, not bytes, so that a case can also store text. With nullopt nothing is
        // written to the defaults.
        std::optional<QVariant> stored;
        // The expected filters, where nullopt means no restriction.
        O language, layoutId, contentId;
        ChartScopePeriod period;
        StatsExportFormat format;
    };
    auto data = [](const char* json) { return std::optional<QVariant>(QByteArray(json)); };
    // A selection that decodes replaces the inputs' filters as a whole: the case with only "en_1k"
    // ends with no language, not with "en". Unknown words fall back one by one, "quarter" to week
    // and "xml" to json, and the rest stays. A missing format or a number as language discards
    // everything, and the inputs' filters return. A filter that no session matches, such as "fr"
    // or stage "5", becomes nullopt, while "+3" is read as stage 3 and keeps its spelling.
    const Case cases[] = {
        {"nothing remembered: the inputs' filters", StatsExportMode::practice, std::nullopt, "en", "qwerty_en",
         "en_200", ChartScopePeriod::week, StatsExportFormat::json},
        {"a language no session has; absent filters count", StatsExportMode::practice,
         data(R"({"mode":"practice","language":"fr","period":"month","format":"csv"})"), O{}, O{}, O{},
         ChartScopePeriod::month, StatsExportFormat::csv},
        {"period quarter", StatsExportMode::practice,
         data(R"({"mode":"practice","language":"de","layoutId":"qwertz_de","period":"quarter","format":"csv"})"), "de",
         "qwertz_de", O{}, ChartScopePeriod::week, StatsExportFormat::csv},
        {"format xml", StatsExportMode::practice,
         data(R"({"mode":"practice","contentId":"en_1k","period":"all","format":"xml"})"), O{}, O{}, "en_1k",
         ChartScopePeriod::all, StatsExportFormat::json},
        {"no format: ignored whole", StatsExportMode::practice,
         data(R"({"mode":"practice","language":"de","period":"all"})"), "en", "qwerty_en", "en_200",
         ChartScopePeriod::week, StatsExportFormat::json},
        {"a member of the wrong type: ignored whole", StatsExportMode::practice,
         data(R"({"mode":"practice","language":7,"period":"all","format":"csv"})"), "en", "qwerty_en", "en_200",
         ChartScopePeriod::week, StatsExportFormat::json},
        {"stored as text, not data", StatsExportMode::practice,
         QVariant(QStringLiteral(R"({"mode":"practice","period":"all","format":"csv"})")), "en", "qwerty_en", "en_200",
         ChartScopePeriod::week, StatsExportFormat::json},
        {"learn content that does not read", StatsExportMode::learn,
         data(R"({"mode":"learn","language":null,"contentId":"x","period":"all","format":"json"})"), O{}, O{}, O{},
         ChartScopePeriod::all, StatsExportFormat::json},
        {"learn content with a sign reads", StatsExportMode::learn,
         data(R"({"mode":"learn","contentId":"+3","period":"all","format":"json"})"), O{}, O{}, "+3",
         ChartScopePeriod::all, StatsExportFormat::json},
        {"learn stage no session has", StatsExportMode::learn,
         data(R"({"mode":"learn","contentId":"5","period":"all","format":"json"})"), O{}, O{}, O{},
         ChartScopePeriod::all, StatsExportFormat::json},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fixture of its own, because the stored selection and the mode are set
        // on it.
        SelectionFixture f;
        if (c.stored)
            f.defaults.set(QStringLiteral("statsExport.lastSelection"), *c.stored);
        // Set before the view model exists, so it counts as the starting mode and not as a switch.
        // That is why the stash is still expected to be empty below.
        f.model.setMode(c.mode);
        const auto vm = f.make(selectionInputs());
        EXPECT_EQ(vm->language(), c.language);
        EXPECT_EQ(vm->layoutId(), c.layoutId);
        EXPECT_EQ(vm->contentId(), c.contentId);
        EXPECT_EQ(vm->period(), c.period);
        EXPECT_EQ(vm->format(), c.format);
        EXPECT_FALSE(vm->isExporting());
        EXPECT_EQ(vm->errorMessage(), std::nullopt);
        EXPECT_TRUE(vm->modeStash().isEmpty());
    }

    // The stored form round-trips, absent members left out.
    const StatsExportSelection selection{"learn", std::nullopt, "qwerty_en", "3", "week", "csv"};
    // Compared byte for byte, so the order of the keys is fixed as well: alphabetical, not the
    // order of the members. The missing "language" has to come back as nullopt for the round trip
    // to hold.
    EXPECT_EQ(selection.encode(),
              QByteArray(R"({"contentId":"3","format":"csv","layoutId":"qwerty_en","mode":"learn","period":"week"})"));
    EXPECT_EQ(StatsExportSelection::decode(selection.encode()), selection);
}

TEST(StatsExportSelection, OptionLists)
{
    SelectionFixture f;
    StatsExportInputs inputs = selectionInputs();
    // Without initial filters each list starts from all practice rows, so the later narrowing
    // comes from the test's own call.
    inputs.initialLanguage.reset();
    inputs.initialLayoutId.reset();
    inputs.initialContentId.reset();
    auto vm = f.make(inputs);

    // Languages from all the mode's sessions, by code; a non-typing code by
    // its ICU name.
    EXPECT_EQ(idsOf(vm->languageOptions()), (QStringList{"*", "de", "en", "nds"}));
    EXPECT_EQ(labelsOf(vm->languageOptions()),
              (QStringList{"All languages", Language::fromRawValue("de")->displayName(),
                           Language::fromRawValue("en")->displayName(), languageName("nds")}));
    // The comparison above would also pass if the name lookup merely returned the code in
    // capitals; this rules that out. "nds" is last in the code order.
    EXPECT_NE(vm->languageOptions().last().label, QStringLiteral("NDS"));
    EXPECT_EQ(idsOf(vm->layoutOptions()), (QStringList{"*", "dvorak_en", "qwerty_en", "qwertz_de"}));
    // Narrows the layouts to those of English rows, so "qwertz_de" goes. The word sets checked
    // next lose "de_200" and "nds_200" in the same way.
    vm->setLanguage(QStringLiteral("en"));
    EXPECT_EQ(idsOf(vm->layoutOptions()), (QStringList{"*", "dvorak_en", "qwerty_en"}));
    EXPECT_EQ(vm->layoutOptions().at(1).label, layoutDisplayName("dvorak_en"));
    // No row has a custom text, so there is no second group.
    EXPECT_EQ(vm->contentOptions().size(), 1);
    EXPECT_EQ(idsOf(vm->contentOptions().at(0).items), (QStringList{"*", "en_200", "en_1k"}));
    EXPECT_EQ(vm->contentOptions().at(0).items.at(0).label, QStringLiteral("All Practice"));

    // The switch is made on the model alone, and the view model's lists must follow. Stages are
    // ordered as numbers, since as text "16" would come before "3". Labels count from one, so
    // index 0 is "Stage 1" and index 3 is "Stage 4"; index 16 has a name of its own.
    f.model.setMode(StatsExportMode::learn);
    ASSERT_EQ(vm->contentOptions().size(), 1);
    EXPECT_EQ(vm->contentOptions().at(0).title, std::nullopt);
    EXPECT_EQ(idsOf(vm->contentOptions().at(0).items), (QStringList{"*", "0", "3", "16"}));
    EXPECT_EQ(labelsOf(vm->contentOptions().at(0).items),
              (QStringList{"All stages", "Stage 1", "Stage 4", "Final Test"}));

    // Word-set order, then the custom texts in a titled group of their own.
    const QStringList ordered = {"en_200",    "en_1k",          "en_5k",         "en_10k", "en_50k",
                                 "en_quotes", "en_book_quotes", "en_misspelled", "en_zzz", "es_200"};
    StatsExportInputs sets;
    // The rows go in backwards, "es_200" of 10 January first and "en_200" of 1 January last, so
    // the list is newest first and the reverse of the expected order.
    for (qsizetype i = ordered.size() - 1; i >= 0; --i)
        sets.practiceSessions.append(exportRow(tokyoTime(2025, 1, 1 + int(i)), "en", "qwerty_en", ordered[i]));
    // Swaps "en_misspelled" with "en_5k". The input is then neither the expected order nor its
    // exact reverse, and only real sorting gives the right list.
    std::swap(sets.practiceSessions[2], sets.practiceSessions[7]);
    SelectionFixture g;
    vm = g.make(sets);
    ASSERT_EQ(vm->contentOptions().size(), 1);
    EXPECT_EQ(idsOf(vm->contentOptions().at(0).items), QStringList{"*"} + ordered);

    const QString textA = QStringLiteral("custom_00000000-0000-0000-0000-00000000000a");
    const QString textB = QStringLiteral("custom_00000000-0000-0000-0000-00000000000b");
    StatsExportInputs custom;
    // Text B has the newer session and stands first here, yet A is expected first: the titled
    // group does not follow the dates.
    custom.practiceSessions = {exportRow(tokyoTime(2025, 1, 2), "en", "qwerty_en", textB),
                               exportRow(tokyoTime(2025, 1, 1), "en", "qwerty_en", textA)};
    SelectionFixture h;
    vm = h.make(custom);
    ASSERT_EQ(vm->contentOptions().size(), 2);
    // The first group stays even when it has no word set to offer, as it holds the entry for
    // everything.
    EXPECT_EQ(idsOf(vm->contentOptions().at(0).items), QStringList{"*"});
    EXPECT_EQ(vm->contentOptions().at(1).title, QStringLiteral("Custom Texts"));
    EXPECT_EQ(idsOf(vm->contentOptions().at(1).items), (QStringList{textA, textB}));
}

TEST(StatsExportSelection, RulesKeepTheChoiceValid)
{
    SelectionFixture f;
    auto vm = f.make(selectionInputs());
    ASSERT_EQ(vm->layoutId(), QStringLiteral("qwerty_en"));
    ASSERT_EQ(vm->contentId(), QStringLiteral("en_200"));

    // German lacks the layout, then the word set.
    vm->setLanguage(QStringLiteral("de"));
    EXPECT_EQ(vm->layoutId(), std::nullopt);
    EXPECT_EQ(vm->contentId(), std::nullopt);
    vm->setLayoutId(QStringLiteral("qwertz_de"));
    vm->setContentId(QStringLiteral("de_200"));
    EXPECT_EQ(vm->filteredSessions().size(), 1);

    // Practice to learn: learn starts unrestricted; back: practice's filters.
    f.model.setMode(StatsExportMode::learn);
    EXPECT_EQ(vm->language(), std::nullopt);
    EXPECT_EQ(vm->layoutId(), std::nullopt);
    EXPECT_EQ(vm->contentId(), std::nullopt);
    EXPECT_EQ(vm->modeStash().value(StatsExportMode::practice),
              (StatsExportViewModel::ModeFilters{"de", "qwertz_de", "de_200"}));
    vm->setContentId(QStringLiteral("3"));
    EXPECT_EQ(vm->filteredSessions().size(), 1);
    f.model.setMode(StatsExportMode::practice);
    EXPECT_EQ(vm->language(), QStringLiteral("de"));
    EXPECT_EQ(vm->layoutId(), QStringLiteral("qwertz_de"));
    EXPECT_EQ(vm->contentId(), QStringLiteral("de_200"));
    f.model.setMode(StatsExportMode::learn);
    EXPECT_EQ(vm->contentId(), QStringLiteral("3"));

    // Content and period run no rule; an unreadable learn id narrows nothing.
    vm->setContentId(QStringLiteral("x"));
    EXPECT_EQ(vm->contentId(), QStringLiteral("x"));
    EXPECT_EQ(vm->filteredSessions().size(), 3);

    // Week counts typing days: three days months apart are all kept.
    StatsExportInputs spread;
    // Four rows on three different days, two of them on 1 November 2024. Seven calendar days back
    // from 20 February 2025 would hold none of them, while a count of days with typing keeps them
    // all, in the same order.
    spread.practiceSessions = {exportRow(tokyoTime(2025, 2, 1), "en", "qwerty_en", "en_200"),
                               exportRow(tokyoTime(2024, 11, 1), "en", "qwerty_en", "en_200"),
                               exportRow(tokyoTime(2024, 11, 1, 8), "en", "qwerty_en", "en_200"),
                               exportRow(tokyoTime(2024, 2, 1), "en", "qwerty_en", "en_200")};
    SelectionFixture g;
    g.model.setMode(StatsExportMode::practice);
    vm = g.make(spread);
    vm->setPeriod(ChartScopePeriod::week);
    EXPECT_EQ(vm->filteredSessions(), spread.practiceSessions);
    // Today follows the fixture's clock, 20 February 2025. No row has that date, and an empty
    // choice cannot be exported.
    vm->setPeriod(ChartScopePeriod::today);
    EXPECT_TRUE(vm->filteredSessions().isEmpty());
    EXPECT_FALSE(vm->canExport());
}

TEST(StatsExportSelection, WholeHistoryReadHasNoRowLimit)
{
    // The store's own statistics query is limited to 10 rows, fewer than the 25 sessions saved
    // below, so the two ways of reading must differ.
    test::ExportStore s(10);
    QList<QUuid> expected;  // newest first
    for (int i = 0; i < 25; ++i) {
        // True for 0, 3, 6 and so on up to 24, which gives the 9 learn sessions counted at the end
        // and leaves 16 for practice.
        const bool learn = i % 3 == 0;
        // Two sessions share each date, so pages also step by id.
        const QDateTime date = tokyoTime(2025, 1, 1 + i / 2, 9);
        // The remainder keeps the stage between 0 and 16: session 15 gets stage 15, session 18
        // gets stage 1.
        expected.prepend(s.save(date, learn ? QStringLiteral("learn") : QStringLiteral("en_200"), QStringLiteral("en"),
                                QStringLiteral("qwerty_en"), learn ? std::optional<qint64>(i % 17) : std::nullopt)
                             .id);
    }
    // Built by hand because the store's helper cannot mark a session as cancelled. This one and
    // the next, with a speed of 0, are newer than all the others, so they would show up first if
    // the read did not leave them out.
    SessionResult cancelled = SessionResult::sample();
    cancelled.id = QUuid::createUuid();
    cancelled.date = tokyoTime(2025, 3, 1);
    cancelled.cancelled = true;
    EXPECT_TRUE(s.store->saveSession(cancelled));
    s.save(tokyoTime(2025, 3, 2), QStringLiteral("en_200"), QStringLiteral("en"), QStringLiteral("qwerty_en"),
           std::nullopt, 0);

    EXPECT_EQ(s.store->fetchStatsSessions().size(), 10);
    // Reads in pages of 4. Taken newest first as one list, a page would end at session 21, and
    // session 20 has the same date, 11 January. Stepping by date alone would then lose or repeat a
    // session.
    const StatsExportSessions::Lists lists = StatsExportSessions::read(*s.store, 4);
    EXPECT_EQ(lists.practice.size() + lists.learn.size(), 25);
    QSet<QUuid> ids;
    for (const auto& session : lists.practice + lists.learn)
        ids.insert(session.id);
    // With the count of 25 above, equal sets mean that nothing is missing and nothing is read
    // twice.
    EXPECT_EQ(ids, QSet<QUuid>(expected.begin(), expected.end()));
    for (const auto* list : {&lists.practice, &lists.learn}) {
        // Equal dates are allowed, since sessions can share one.
        for (qsizetype i = 1; i < list->size(); ++i)
            EXPECT_GE(list->at(i - 1).date, list->at(i).date);
    }
    for (const auto& session : lists.learn) {
        EXPECT_EQ(session.wordSetId, QStringLiteral("learn"));
        EXPECT_TRUE(session.learnGroupIndex.has_value());
    }
    EXPECT_EQ(lists.learn.size(), 9);

    // From here on the store's provider throws when asked for a database. The read must pass that
    // error on, because empty or partial lists would look like a short history.
    s.failReads = true;
    EXPECT_THROW(StatsExportSessions::read(*s.store, 4), DatabaseError);
}

}  // namespace tavlo
