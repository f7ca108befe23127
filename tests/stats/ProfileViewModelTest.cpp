// The statistics window model: first load, refreshes, the tab rule and the
// dirty flag, end to end on a database through the real session store.
#include "WindowFixture.h"

#include <gtest/gtest.h>

using namespace tavlo;
using namespace tavlo::test;

namespace {

// `count` sessions one hour apart from 1 May 2025, 09:00: every third a
// learn session (stage 0 to 4), the others practice in English and German.
// Returns their ids, newest first.
QList<QUuid> saveMixedHistory(WindowFixture& f, int count)
{
    // The loop runs from the oldest session to the newest, so each id goes in at the front. Tests
    // compare the result directly with the stores' pages, which come sorted by date with the
    // newest first.
    QList<QUuid> newestFirst;
    for (int i = 0; i < count; ++i) {
        const QDateTime at = berlinTime(2025, 5, 1, 9).addSecs(3600 * i);
        // The first six show the mix: 0 and 3 are learn sessions at stages 0 and 3, 1 and 5 are
        // German practice, 2 and 4 English practice. A history of six therefore already holds two
        // learn sessions and both languages.
        const SessionResult r = i % 3 == 0
                                    ? learnAt(at, i % 5, 30 + i)
                                    : practiceAt(at, 40 + i, i % 2 ? QStringLiteral("de") : QStringLiteral("en"));
        newestFirst.prepend(f.save(r));
    }
    return newestFirst;
}

// A learn progress told apart by its one track's stars.
LearnProgress progressWithStars(double stars)
{
    // Starts from the default progress and writes one entry, which the subscript creates if the
    // track is absent. Two calls with different stars give unequal values, so a test can tell
    // whether its own progress arrived.
    LearnProgress p = LearnProgress::defaultProgress(QStringLiteral("default"));
    p.languageProgress[QStringLiteral("en|qwerty_en")].bestStars.insert(QStringLiteral("letter_g0"), stars);
    return p;
}

}  // namespace

TEST(ProfileViewModel, LoadFillsTheThreeTabs)
{
    // The counts lie around the page size of 25: exactly one full page, one session short of it,
    // and one session over.
    for (int count : {25, 24, 26}) {
        SCOPED_TRACE(count);
        WindowFixture f;
        const QList<QUuid> newestFirst = saveMixedHistory(f, count);
        f.s.seal();
        SessionFilterStore& list = f.list();
        // Mode, language and sort are set away from their defaults so that the checks below prove
        // the load resets them. Left at their defaults, those checks would pass without any reset.
        list.setModeFilter(SessionModeFilter::learn);
        list.setLanguageFilter(QStringLiteral("de"));
        list.setSortColumn(SortColumn::wpm);
        list.setSortAscending(true);
        const LearnProgress progress = progressWithStars(4.5);

        // The load's work is held in the fixture's task queue, so the state between the call and
        // its result can be checked. The store and the default sort are in place at once; the
        // future and the loaded flag wait for the tasks.
        const QFuture<void> done = f.startLoad(progress);
        EXPECT_EQ(f.model->sessionStore(), f.s.store.get());
        EXPECT_EQ(list.sortColumn(), SortColumn::date);
        EXPECT_FALSE(list.sortAscending());
        EXPECT_FALSE(done.isFinished());
        EXPECT_FALSE(f.model->isLoaded());
        f.tasks.completeAll();
        EXPECT_TRUE(done.isFinished());
        EXPECT_TRUE(f.model->isLoaded());
        // No session was saved between the reads and their delivery, so the figures match the
        // database and the load may take the flag down.
        EXPECT_FALSE(f.s.store->isStatsDirty());

        // All History: the unfiltered first page, newest first.
        EXPECT_FALSE(list.modeFilter() || list.languageFilter());
        EXPECT_EQ(idsOf(list.sessions()), newestFirst.mid(0, 25));
        // A full page counts as a sign of more. With 25 sessions the list therefore still reports
        // another page although nothing is left to fetch; with 24 the short page ends it.
        EXPECT_EQ(list.hasMorePages(), count >= 25);
        EXPECT_EQ(list.availableLanguages(), (QStringList{"de", "en"}));
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), count);
        EXPECT_EQ(f.model->allHistory().allChartSource().size(), count);

        // Learn and practice get their sessions, the progress and the
        // keyboard, and the Learn history its first page.
        const int learnCount = (count + 2) / 3;
        // The division rounds up because session 0 is a learn session: 25 gives 27 / 3 = 9 (0, 3,
        // … 24), 24 gives 8 and 26 gives 28 / 3 = 9.
        EXPECT_EQ(f.model->learn().learnSessions().size(), learnCount);
        EXPECT_EQ(f.model->learn().totalLearnSessions(), learnCount);
        EXPECT_EQ(f.model->practice().practiceSessions().size(), count - learnCount);
        EXPECT_EQ(f.model->learn().learnProgress(), progress);
        EXPECT_EQ(f.model->learn().layoutDefinition(), KeyboardLayoutDefinition::builtInDefault());
        // The Learn tab keeps a language of its own, so the German filter set on the shared list
        // before the load has no bearing on it.
        EXPECT_EQ(f.model->learn().learnLanguageFilter(), QStringLiteral("en"));
        // At most nine learn sessions exist here, fewer than a page, so the first page must equal
        // the whole learn list, order included.
        EXPECT_EQ(idsOf(f.model->learnHistory()->sessions()), idsOf(f.model->learn().learnSessions()));
        EXPECT_EQ(idsOf(f.model->practiceHistory()->sessions()),
                  idsOf(f.model->practice().filteredPracticeSessions()).mid(0, 25));
        // Guards the comparison above, which two empty lists would also satisfy.
        EXPECT_FALSE(f.model->practiceHistory()->sessions().isEmpty());
    }
}

TEST(ProfileViewModel, AFilterTheLoadKeepsGetsItsOwnPage)
{
    WindowFixture f;
    saveMixedHistory(f, 30);
    // A month older than the rest, this session is the last of 31 by date. The newest 25 of the
    // unfiltered history would not include it, so finding it in the list shows that the filter
    // went into the query.
    const QUuid german = f.save(practiceAt(berlinTime(2025, 4, 1, 9), 44, QStringLiteral("de")));
    f.s.seal();
    // Kept by the load: without a page of its own, the next page would
    // append German rows to a list of every session.
    f.list().setLayoutFilter(QStringLiteral("qwerty_de"));
    f.load();
    EXPECT_EQ(f.list().layoutFilter(), QStringLiteral("qwerty_de"));
    // Of sessions 0 to 29, the odd ones not divisible by three are German: 1, 5, 7, 11, 13, 17,
    // 19, 23, 25 and 29. These ten and the April session make eleven.
    EXPECT_EQ(f.list().sessions().size(), 11);
    EXPECT_EQ(f.list().sessions().last().id, german);
    for (const SessionSummary& s : f.list().sessions())
        EXPECT_EQ(s.layoutId, QStringLiteral("qwerty_de"));
    // Eleven rows do not fill a page of 25, so no further page is announced.
    EXPECT_FALSE(f.list().hasMorePages());
}

TEST(ProfileViewModel, RefreshBeforeLoadOnlyTakesItsContext)
{
    for (ProfileTab tab : {ProfileTab::allHistory, ProfileTab::practiceStats}) {
        SCOPED_TRACE(tab.rawValue().toStdString());
        WindowFixture f;
        f.model->setSelectedTab(tab);
        const LearnProgress progress = progressWithStars(3);
        // An empty result means that no task was queued. Before the first load the call hands the
        // progress and the keyboard on to the model and its Learn child, and leaves the database
        // alone.
        EXPECT_EQ(f.refresh(AppMode::practice, progress), std::nullopt);
        EXPECT_EQ(f.tasks.size(), 0u);
        EXPECT_EQ(f.model->learnProgress(), progress);
        EXPECT_EQ(f.model->learn().learnProgress(), progress);
        EXPECT_EQ(f.model->learn().layoutDefinition(), KeyboardLayoutDefinition::builtInDefault());
        // A mode reaches the list only while another tab is shown.
        EXPECT_EQ(f.list().modeFilter(), tab == ProfileTab::allHistory
                                             ? std::nullopt
                                             : std::optional<SessionModeFilter>(SessionModeFilter::practice));
        // The mode filter may have been set just now, yet the version has not moved: before the
        // load a filter change starts no reload.
        EXPECT_EQ(f.list().filterVersion(), 0);
        EXPECT_EQ(f.log.lines(), QStringList());
    }
}

TEST(ProfileViewModel, OnlyTheNewestRefreshApplies)
{
    for (bool olderReturnsFirst : {true, false}) {
        SCOPED_TRACE(olderReturnsFirst ? "the older returns first" : "the newer returns first");
        WindowFixture f;
        saveMixedHistory(f, 6);
        f.s.seal();
        f.load();
        // Remembers how much the load has logged, so that the comparison at the end sees the
        // refreshes' lines alone.
        const qsizetype logged = f.log.lines().size();

        // The fixture returns the index of the queued task. Holding both indexes lets the test run
        // the two reads in either order, whatever order they were requested in.
        const size_t older = *f.refresh();
        // Taken between the two calls to show that a refresh raises the list's version by one as
        // soon as it is requested, before any read has run.
        const qint64 olderVersion = f.list().filterVersion();
        const size_t newer = *f.refresh();
        EXPECT_EQ(f.list().filterVersion(), olderVersion + 1);
        // Whichever reads second sees one more session.
        f.tasks.runOnWorker(olderReturnsFirst ? older : newer);
        HeldTasks::deliver();
        // Saved between the two worker runs, so the database holds six sessions for the first and
        // seven for the second. The applied count then tells which moment the figures come from.
        f.save(practiceAt(berlinTime(2025, 5, 20, 9), 70));
        f.tasks.runOnWorker(olderReturnsFirst ? newer : older);
        HeldTasks::deliver();
        // If the older task runs first it reads nothing, and the newer one then finds seven. If
        // the newer runs first it finds six, and the older one, run after the save, must not
        // replace that with seven.
        const qint64 applied = olderReturnsFirst ? 7 : 6;
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), applied);
        EXPECT_EQ(f.list().sessions().size(), applied);

        // QString::arg replaces all occurrences of %1, so one number fills the whole line. The
        // counts can coincide because the history has a single profile and no session with zero
        // speed.
        const QString start = QStringLiteral(
            "[STATS] refreshContext.fetch start: profileId=default rowsForProfile=%1 (wpm>0: %1) totalAllProfiles=%1");
        const QString done = QStringLiteral("[STATS] refreshContext.fetch done: totalSessions=%1 learnSessions=2 "
                                            "allStats=%1 sessions=%1 languages=2");
        const QString appliedLine = QStringLiteral("[STATS] refreshContext: applied to UI. totalSessionCount=%1");
        // The newer refresh cancelled the older before its worker took it:
        // that one reads nothing.
        const QStringList expected = {start.arg(applied), done.arg(applied), appliedLine.arg(applied)};
        // An exact list rather than a search: a second start line would mean that the cancelled
        // refresh had still gone to the database.
        EXPECT_EQ(f.log.lines().mid(logged), expected);
    }
}

TEST(ProfileViewModel, AnAppliedRefreshClearsTheFiltersAndKeepsTheDay)
{
    WindowFixture f;
    saveMixedHistory(f, 40);
    f.s.seal();
    f.load();
    // Needed for the mode check below: a refresh writes its mode to the list only while a tab
    // other than All History is selected.
    f.model->setSelectedTab(ProfileTab::practiceStats);
    SessionFilterStore& list = f.list();
    list.setLanguageFilter(QStringLiteral("de"));
    list.setLayoutFilter(QStringLiteral("qwerty_de"));
    list.setLessonFilter(QStringLiteral("de_1k"));
    list.setDurationFilter(60);
    list.setSortColumn(SortColumn::wpm);
    list.setDateFilter(berlinTime(2025, 5, 2, 15));  // sessions 15 to 38, from 00:00 to 23:00
    // The load has taken the flag down, so it is raised by hand. Otherwise its being down at the
    // end would prove nothing about the refresh.
    f.s.store->setStatsDirty(true);

    // The mode filter is set during the call itself and removed again when the result is applied,
    // which is why it is checked on both sides of completing the tasks.
    f.refresh(AppMode::learn);
    EXPECT_EQ(list.modeFilter(), SessionModeFilter::learn);
    f.tasks.completeAll();
    EXPECT_FALSE(list.modeFilter() || list.languageFilter() || list.layoutFilter() || list.lessonFilter()
                 || list.durationFilter());
    EXPECT_TRUE(list.dateFilter());
    EXPECT_EQ(list.sortColumn(), SortColumn::wpm);
    // The kept day's sessions, in the user's sort.
    ASSERT_EQ(list.sessions().size(), 24);
    // Dates are compared in Berlin time, the zone the history was built in: session 15 starts 15
    // hours after 1 May 09:00, at midnight, and session 38 at 23:00. The speeds may not rise from
    // one row to the next, since the sort is still descending.
    for (qsizetype i = 0; i < list.sessions().size(); ++i) {
        EXPECT_EQ(list.sessions().at(i).date.toTimeZone(berlin()).date(), QDate(2025, 5, 2));
        if (i > 0) {
            EXPECT_LE(list.sessions().at(i).wpm, list.sessions().at(i - 1).wpm);
        }
    }
    EXPECT_FALSE(f.s.store->isStatsDirty());
}

TEST(ProfileViewModel, TheTabRuleAndThePhysicalLayout)
{
    WindowFixture f;
    saveMixedHistory(f, 6);
    f.s.seal();
    f.load();
    SessionFilterStore& list = f.list();
    // Starts from another tab, because the clearing is tied to the change to All History and
    // setting the current tab again does nothing.
    f.model->setSelectedTab(ProfileTab::learnProgress);
    list.setModeFilter(SessionModeFilter::learn);
    list.setLanguageFilter(QStringLiteral("en"));
    list.setLayoutFilter(QStringLiteral("qwerty_en"));
    list.setLessonFilter(QStringLiteral("3"));
    list.setDurationFilter(30);
    list.setSortColumn(SortColumn::accuracy);
    list.setDateFilter(berlinTime(2025, 5, 1));
    // Read after the last setter, so that whatever those calls added to the version is left out of
    // the comparison.
    const qint64 version = list.filterVersion();

    // To All History: five filters cleared, one reload; day and sort kept.
    // Setting it again, or leaving it, reloads nothing.
    f.model->setSelectedTab(ProfileTab::allHistory);
    EXPECT_FALSE(list.modeFilter() || list.languageFilter() || list.layoutFilter() || list.lessonFilter()
                 || list.durationFilter());
    EXPECT_TRUE(list.dateFilter());
    EXPECT_EQ(list.sortColumn(), SortColumn::accuracy);
    EXPECT_EQ(list.filterVersion(), version + 1);
    f.model->setSelectedTab(ProfileTab::allHistory);
    f.model->setSelectedTab(ProfileTab::practiceStats);
    EXPECT_EQ(list.filterVersion(), version + 1);
    EXPECT_TRUE(f.model->isModeTabSelected());

    // The same physical layout notifies nobody but empties the learn tab's
    // stage caches.
    f.model->learn().stageHeatBundle(0, QStringLiteral("en"));
    // Without an entry in the cache, finding it empty later would say nothing about the setter.
    ASSERT_FALSE(f.model->learn().stageHeatBundleCache().isEmpty());
    ChangeLog modelChanges(*f.model);
    ChangeLog learnChanges(f.model->learn());
    f.model->setPhysicalLayout(PhysicalLayout::ansi);
    EXPECT_EQ(modelChanges.take(), QStringList());
    EXPECT_EQ(learnChanges.take(), QStringList());
    EXPECT_TRUE(f.model->learn().stageHeatBundleCache().isEmpty());
    // A real change is notified once by the model and passed on to the Learn child, whose own
    // value is checked next.
    f.model->setPhysicalLayout(PhysicalLayout::iso);
    EXPECT_EQ(modelChanges.take(), QStringList{"physicalLayout"});
    EXPECT_EQ(f.model->learn().physicalLayout(), PhysicalLayout::iso);
}

TEST(ProfileViewModel, TheDirtyFlagStaysUpWhenTheFiguresMayBeStale)
{
    enum class Event { none, writeDuringReads, everyReadFails, oneReadFails };
    struct Case {
        const char* name;
        bool firstLoad;
        Event event;
        // The expected flag after the result is applied. It may go down only if the reads
        // succeeded and nothing was saved in the meantime.
        bool dirty;
    };
    const Case cases[] = {
        {"clean load", true, Event::none, false},
        {"clean refresh", false, Event::none, false},
        {"load, session saved during the reads", true, Event::writeDuringReads, true},
        {"refresh, session saved during the reads", false, Event::writeDuringReads, true},
        {"load, every read fails", true, Event::everyReadFails, true},
        {"refresh, every read fails", false, Event::everyReadFails, true},
        {"refresh, the diagnostic count fails", false, Event::oneReadFails, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f;
        saveMixedHistory(f, 6);
        f.s.seal();
        size_t task = 0;
        if (!c.firstLoad) {
            f.load();
            // The load just before took the flag down. Raising it gives the clean refresh
            // something to clear, and makes the failing rows show that the flag is left standing.
            f.s.store->setStatsDirty(true);
            // Tasks are numbered in the order they are queued, so the current size is the index
            // the coming refresh will get. A first load is task 0.
            task = f.tasks.size();
        }
        if (c.event == Event::everyReadFails)
            f.s.failEveryRead.store(true);
        // Aims at the very next read, the diagnostic count with which a refresh begins. The reads
        // after it succeed, so the figures are complete and yet the flag stays up.
        if (c.event == Event::oneReadFails)
            f.s.failingRead.store(f.s.reads.load() + 1);
        if (c.firstLoad)
            f.startLoad();
        else
            f.refresh();
        // Runs the reads but does not deliver their result, which opens the gap where the next
        // lines save a session.
        f.tasks.runOnWorker(task);
        // Lifted before delivery, so the failure is confined to the reads this task made.
        f.s.failEveryRead.store(false);
        if (c.event == Event::writeDuringReads)
            f.save(practiceAt(berlinTime(2025, 5, 20, 9), 70));
        HeldTasks::deliver();
        f.tasks.completeAll();
        EXPECT_EQ(f.s.store->isStatsDirty(), c.dirty);
        // What the reads gave is applied, zeros included.
        EXPECT_EQ(f.model->allHistory().totalSessionCount(), c.event == Event::everyReadFails ? 0 : 6);
        // In the rows with a late save the database already holds seven sessions, but the reads
        // saw six. That gap is what the raised flag records.
        EXPECT_EQ(f.list().sessions().size(), c.event == Event::everyReadFails ? 0 : 6);
        // Holds for the failing rows too: a load whose reads all failed still counts as loaded,
        // and the flag alone tells that its zeros are not to be relied on.
        EXPECT_TRUE(f.model->isLoaded());
        if (c.event == Event::oneReadFails) {
            EXPECT_TRUE(f.log.lines().contains(QStringLiteral("[STATS] refreshContext.fetch start: profileId=default — "
                                                              "diagCount FAILED: SQLite error 10: disk I/O error")));
        }
    }
}

TEST(ProfileViewModel, SettersNotifyByTheirRule)
{
    WindowFixture f;
    KeyboardLayoutProvider provider(QStringLiteral("qwerty_en"));
    // A value other than the initial one, by type.
    const auto other = [&](QMetaType type) -> QVariant {
        if (type == QMetaType::fromType<bool>())
            return true;
        if (type == QMetaType::fromType<ChartScopePeriod>())
            return QVariant::fromValue(ChartScopePeriod(ChartScopePeriod::week));
        if (type == QMetaType::fromType<OptionalStage>())
            return QVariant::fromValue(OptionalStage(0));
        if (type == QMetaType::fromType<qint64>())
            return QVariant::fromValue(qint64(1));
        if (type == QMetaType::fromType<ProfileTab>())
            return QVariant::fromValue(ProfileTab(ProfileTab::learnProgress));
        if (type == QMetaType::fromType<OptionalLearnProgress>())
            return QVariant::fromValue(OptionalLearnProgress(progressWithStars(2)));
        if (type == QMetaType::fromType<OptionalLayoutDefinition>())
            return QVariant::fromValue(OptionalLayoutDefinition(KeyboardLayoutDefinition::builtInDefault()));
        if (type == QMetaType::fromType<KeyboardLayoutProvider*>())
            return QVariant::fromValue(&provider);
        if (type == QMetaType::fromType<PhysicalLayout>())
            return QVariant::fromValue(PhysicalLayout::iso);
        if (type == QMetaType::fromType<LearnSessionDeletedHandler>())
            return QVariant::fromValue(LearnSessionDeletedHandler([](SessionStore&) {}));
        // An invalid value stops the test at the assertion in the loop. A writable property of a
        // new type therefore needs a branch here before the test can pass.
        return {};
    };
    // These four notify on a write even when the value is the one they already hold; the other
    // properties in the loop stay silent then.
    const QStringList alwaysNotify = {"learnProgress", "layoutDefinition", "layoutProvider", "onLearnSessionDeleted"};
    const QStringList forwarded = {"filter", "practiceHistory", "learnHistory"};
    const QMetaObject* meta = f.model->metaObject();
    ChangeLog changes(*f.model);
    int checked = 0;
    // Walks the meta-object instead of a written list, so a new property is picked up by itself.
    // Starting at QObject's own count skips the inherited objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable() || forwarded.contains(property.name()))
            continue;
        SCOPED_TRACE(property.name());
        const QVariant value = other(property.metaType());
        ASSERT_TRUE(value.isValid());
        const QStringList once = {property.name()};
        // The tab's change notifies `isModeTabSelected` with it.
        const QStringList onChange =
            once + (property.name() == QByteArray("selectedTab") ? QStringList{"isModeTabSelected"} : QStringList{});
        ASSERT_TRUE(property.write(f.model.get(), value));
        EXPECT_EQ(changes.take(), onChange);
        // The same value a second time separates the two rules: the first write was a change for
        // all of them, this one is not.
        ASSERT_TRUE(property.write(f.model.get(), value));
        EXPECT_EQ(changes.take(), alwaysNotify.contains(property.name()) ? once : QStringList());
        ++checked;
    }
    // Keeps the loop honest: adding or removing a writable property changes the count and forces a
    // decision on which rule it follows.
    EXPECT_EQ(checked, 12);

    // The forwarding properties replace the child's store for another
    // object only.
    SessionFilterStore otherList;
    PracticeHistoryStore otherPractice;
    LearnHistoryStore otherLearn;
    // Round 0 brings in new objects and expects one notification from each property; round 1
    // passes the same pointers and expects none.
    for (int round = 0; round < 2; ++round) {
        f.model->setFilter(&otherList);
        f.model->setPracticeHistory(&otherPractice);
        f.model->setLearnHistory(&otherLearn);
        EXPECT_EQ(changes.take(),
                  round == 0 ? (QStringList{"filter", "practiceHistory", "learnHistory"}) : QStringList());
    }
    // The model must have handed the stores down: the children are asked, not the model's own
    // properties.
    EXPECT_EQ(f.model->allHistory().filter(), &otherList);
    EXPECT_EQ(f.model->practice().practiceHistory(), &otherPractice);
    EXPECT_EQ(f.model->learn().learnHistory(), &otherLearn);
}
