// The Profiles menu on a temporary database, its dialogs replaced by fakes.
#include "MenuTestSupport.h"
#include "app/views/ProfileDialogs.h"
#include "appmodel/ProfileService.h"
#include "appmodel/ProfileTestSupport.h"
#include "db/DatabaseQueue.h"
#include "db/SessionStore.h"
#include "engine/StoreProfileCoordinator.h"
#include "model/LearnProgress.h"
#include "platform/SerialQueue.h"
#include "settings/ThemeManager.h"
#include "support/WorkClock.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <deque>

using namespace tavlo;
using test::makeProfile;
using test::MenuFixture;

namespace {

// Answers from a queue; notes every question.
class FakeDialogs final : public ProfileDialogs {
public:
    // Answers are taken from the front, one for each prompt. A test must queue as many as it
    // triggers, since front() on an empty deque is undefined. A std::nullopt entry is a prompt
    // that returned no name.
    std::deque<std::optional<QString>> names;
    std::deque<bool> confirmations;
    // One log for the three kinds of dialog, in the order they were shown, so index 1 is the
    // second dialog whatever its kind. The prefix before the colon tells the kinds apart.
    QStringList asked;

    std::optional<QString> askName(const QString& title, const QString& message, const QString& initialText) override
    {
        asked << QStringLiteral("name:%1|%2|%3").arg(title, message, initialText);
        // Copied before pop_front(), which destroys the element at the front.
        auto answer = names.front();
        names.pop_front();
        return answer;
    }
    void showWriteError(const QString& title, const QString& message) override
    {
        asked << QStringLiteral("error:%1|%2").arg(title, message);
    }
    bool confirmDeletion(const QString& title, const QString& message) override
    {
        asked << QStringLiteral("delete:%1|%2").arg(title, message);
        const bool answer = confirmations.front();
        confirmations.pop_front();
        return answer;
    }
};

// "default" (active), "a" Anna and "b" Ben on an in-memory database.
struct ProfilesFixture {
    // Members are built in the order declared and destroyed in reverse. The clock comes first
    // because the scheduler, the database and the session store are all built on it.
    ManualClock clock{1'700'000'000.0};
    ManualScheduler scheduler{clock};
    std::shared_ptr<DatabaseWriter> database = test::migratedDatabase(clock);
    FakeDialogs dialogs;
    // The dialogs are declared before the menu fixture, so the pointer handed to its services
    // stays valid until that fixture is gone.
    MenuFixture f{[this](MenuBarServices& s) { s.profileDialogs = &dialogs; }};
    ThemeManager themes{f.defaults};
    // The session store and the profile store get the same database, so a trigger added through
    // fail() acts on the writes of both.
    SessionStore sessions{
        SessionStore::Dependencies{.dbProvider = [this] { return database; }, .clock = &clock, .readChunkRunner = {}}};
    StoreProfileCoordinator coordinator{sessions};
    // Built in the constructor body, because the store it takes over must first receive the extra
    // rows.
    std::unique_ptr<ProfileService> service;

    // With others set to false only the default profile exists, which the menu lists as "You".
    explicit ProfilesFixture(bool others = true)
    {
        ProfileStore store([this] { return database; }, clock);
        if (others) {
            store.insert(makeProfile(QStringLiteral("a"), 1, clock.nowDate(), QStringLiteral("Anna")));
            store.insert(makeProfile(QStringLiteral("b"), 2, clock.nowDate(), QStringLiteral("Ben")));
        }
        sessions.setProfileId(QStringLiteral("default"));
        service = std::make_unique<ProfileService>(coordinator, std::move(store), f.model, themes, scheduler);
        service->loadProfiles();
        // The values already published for the window are read, changed in two places and
        // published again, so the window's remaining values are kept.
        FocusedValues values = FocusedValues::of(f.main.windowHandle());
        values.profileServiceObject = service.get();
        values.sessionStoreObject = &sessions;
        FocusedValues::publish(f.main.windowHandle(), values);
        // Rebuilds at once, so a test can check the menu without first running the event loop.
        f.builder->rebuild();
    }
    ~ProfilesFixture()
    {
        // The service goes first, then the events still queued are run while the database, the
        // sessions and the menu it worked with still exist.
        service.reset();
        QCoreApplication::processEvents();
    }

    QMenu* menu() const { return f.builder->menus().at(2); }
    // Renders a menu as text: a separator is "-", a checked item ends in "*", and a disabled one
    // stands in parentheses. An item both checked and disabled would read "(You*)".
    QStringList items(const QMenu* m) const
    {
        QStringList out;
        for (QAction* action : m->actions()) {
            QString item = action->isSeparator() ? QStringLiteral("-") : MenuAccessKeys::plainTitle(action->text());
            if (action->isChecked())
                item += u'*';
            out << (action->isEnabled() ? item : QLatin1Char('(') + item + QLatin1Char(')'));
        }
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Profile& p : service->profiles())
            out << p.displayName;
        return out;
    }
    // Lets background work finish and its results arrive. The worker threads are waited for first
    // and the event loop runs last, because results posted by a worker are seen only once events
    // are processed. The second pass takes what the first left queued.
    void settle()
    {
        DatabaseQueue::pool().waitForDone();
        SerialQueue::named(QStringLiteral("com.tavlo.profile.load")).drain();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Runs one SQL statement on the test database. The tests mostly use it to add triggers:
    // RAISE(ABORT, …) makes SQLite undo the statement that fired the trigger and report the given
    // text as its error.
    void fail(const char* sql)
    {
        database->write([sql](Connection& c) { c.execute(QString::fromLatin1(sql)); });
    }
};

}  // namespace

// Delete offers neither the default profile nor the active one. With "default" active that leaves
// Anna and Ben; once "a" is active, only Ben is left.
TEST(ProfilesMenu, ListChecksAndDeletableProfilesFollowTheActiveOne)
{
    ProfilesFixture p;
    EXPECT_EQ(p.items(p.menu()), (QStringList{"You*", "Anna", "Ben", "-", "New Profile…", "Rename", "Delete"}));
    EXPECT_EQ(p.items(p.f.submenu("renameMenu")), (QStringList{"You", "Anna", "Ben"}));
    EXPECT_EQ(p.items(p.f.submenu("deleteMenu")), (QStringList{"Anna", "Ben"}));

    p.f.choose("profile.a");
    p.settle();
    EXPECT_EQ(p.sessions.profileId(), QStringLiteral("a"));
    EXPECT_EQ(p.items(p.menu()), (QStringList{"You", "Anna*", "Ben", "-", "New Profile…", "Rename", "Delete"}));
    EXPECT_EQ(p.items(p.f.submenu("deleteMenu")), QStringList{"Ben"});

    // The library window focused: one disabled item.
    p.f.focusLibrary();
    EXPECT_EQ(p.items(p.menu()), QStringList{"(New Profile…)"});
}

// The app's window publishes its profile service only once its set-up has
// loaded the profiles, after the menu was first built.
TEST(ProfilesMenu, AServicePublishedLaterIsListedWithoutAFocusChange)
{
    ProfilesFixture p;
    QWindow* window = p.f.main.windowHandle();
    FocusedValues values = FocusedValues::of(window);
    // The fixture has already published the service, so it is withdrawn here to get back to a
    // window without one.
    values.profileServiceObject = nullptr;
    FocusedValues::publish(window, values);
    p.settle();
    EXPECT_EQ(p.items(p.menu()), QStringList{"(New Profile…)"});

    values.profileServiceObject = p.service.get();
    // No rebuild() follows: the menu has to pick up the published value by itself while settle()
    // runs the events.
    FocusedValues::publish(window, values);
    p.settle();
    EXPECT_EQ(p.items(p.menu()), (QStringList{"You*", "Anna", "Ben", "-", "New Profile…", "Rename", "Delete"}));
}

// The default profile can be renamed but not deleted, so Rename stays enabled while Delete has
// nothing to offer.
TEST(ProfilesMenu, OnlyTheDefaultProfileLeavesDeleteDisabled)
{
    ProfilesFixture p(false);
    EXPECT_EQ(p.items(p.menu()), (QStringList{"You*", "-", "New Profile…", "Rename", "(Delete)"}));
    EXPECT_EQ(p.items(p.f.submenu("renameMenu")), QStringList{"You"});
}

TEST(ProfilesMenu, NewProfileIsTrimmedAndSwitchedToAndABlankNameCreatesNothing)
{
    ProfilesFixture p;
    // One answer for each pass of the loop: only white space, no name at all, and a name with
    // white space around it. Only the third creates a profile, so the list grows from three to
    // four.
    p.dialogs.names = {QStringLiteral("   \n"), std::nullopt, QStringLiteral("  Clara \t\n")};
    for (int i = 0; i < 3; ++i)
        p.f.choose("newProfile");
    p.settle();
    EXPECT_EQ(p.dialogs.asked.first(), QStringLiteral("name:New Profile|Name for the new profile:|"));
    EXPECT_EQ(p.names(), (QStringList{"You", "Anna", "Ben", "Clara"}));
    // The new profile's id isn't known beforehand, so it is read from the end of the list, where
    // the new profile stands.
    EXPECT_EQ(p.sessions.profileId(), p.service->profiles().back().id);
    EXPECT_EQ(p.items(p.menu()).at(3), QStringLiteral("Clara*"));
}

TEST(ProfilesMenu, AFailingInsertShowsTheWriteErrorAndSwitchesNowhere)
{
    ProfilesFixture p;
    // Added after the fixture has inserted Anna and Ben, so it stops only the insert made by the
    // menu.
    p.fail("CREATE TRIGGER noNew BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    p.dialogs.names = {QStringLiteral("Clara")};
    p.f.choose("newProfile");
    p.settle();
    // One name prompt and one error. The assertion ends the test here if the second is absent, as
    // at(1) needs it.
    ASSERT_EQ(p.dialogs.asked.size(), 2);
    EXPECT_TRUE(p.dialogs.asked.at(1).startsWith(QStringLiteral(
        "error:Couldn’t save profile change|The change couldn’t be written to disk and was not applied. ")));
    EXPECT_TRUE(p.dialogs.asked.at(1).contains(QStringLiteral("disk full")));
    EXPECT_EQ(p.names(), (QStringList{"You", "Anna", "Ben"}));
    EXPECT_EQ(p.sessions.profileId(), QStringLiteral("default"));
}

TEST(ProfilesMenu, RenameWritesEvenAnUnchangedNameAndAFailedReadEmptiesTheList)
{
    ProfilesFixture p;
    p.fail("CREATE TABLE renames (id TEXT)");
    p.fail("CREATE TRIGGER counted AFTER UPDATE OF displayName ON profiles BEGIN INSERT INTO renames VALUES (NEW.id); "
           "END");
    // "Anna" is unchanged but still written, " Bea " is written trimmed, and the blank name writes
    // nothing: three prompts, two writes. SQLite fires an UPDATE OF trigger when the column is
    // set, even to the same value, so the count includes Anna.
    p.dialogs.names = {QStringLiteral("Anna"), QStringLiteral(" Bea "), QStringLiteral("  ")};
    p.f.choose("rename.a");
    p.f.choose("rename.b");
    p.f.choose("rename.b");
    EXPECT_EQ(p.dialogs.asked.first(), QStringLiteral("name:Rename Profile|New name:|Anna"));
    EXPECT_EQ(p.names(), (QStringList{"You", "Anna", "Bea"}));
    const qint64 writes =
        p.database->read([](Connection& c) { return c.fetchAll(QStringLiteral("SELECT id FROM renames")).size(); });
    EXPECT_EQ(writes, 2);

    // The write succeeds, the list read after it fails: no alert, no list.
    p.fail("CREATE TRIGGER spoiled AFTER UPDATE OF displayName ON profiles "
           "BEGIN UPDATE profiles SET createdAt = 'garbage' WHERE id = NEW.id; END");
    // The rename spoils createdAt in Anna's row only, yet the whole list comes back empty, not
    // just short of Anna.
    p.dialogs.names = {QStringLiteral("Ann")};
    p.f.choose("rename.a");
    EXPECT_EQ(p.dialogs.asked.filter(QStringLiteral("error:")), QStringList());
    EXPECT_TRUE(p.service->profiles().empty());
    EXPECT_EQ(p.items(p.menu()), (QStringList{"-", "New Profile…", "Rename", "(Delete)"}));
}

TEST(ProfilesMenu, DeleteAsksAndCancellingKeepsTheProfile)
{
    ProfilesFixture p;
    // The first request is refused and the second confirmed, so the same menu item is chosen
    // twice.
    p.dialogs.confirmations = {false, true};
    p.f.choose("delete.a");
    EXPECT_EQ(
        p.dialogs.asked.first(),
        QStringLiteral("delete:Delete “Anna”?|This permanently deletes this profile's stats and learning progress. "
                       "This cannot be undone."));
    EXPECT_EQ(p.names(), (QStringList{"You", "Anna", "Ben"}));
    p.f.choose("delete.a");
    p.settle();
    EXPECT_EQ(p.names(), (QStringList{"You", "Ben"}));
}

// While its history is deleted in the background, the profile is listed as
// being removed, and nothing in the menu acts on it.
TEST(ProfileDeleteOffGui, TheMenuShowsTheProfileAsBeingRemovedUntilItIsGone)
{
    ProfilesFixture p;
    p.dialogs.confirmations = {true};
    p.f.choose("delete.a");
    // Checked before settle(), which would let the deletion finish and take the item away. The
    // outer parentheses come from items() and mean disabled; the inner ones belong to the title.
    EXPECT_EQ(p.items(p.menu()),
              (QStringList{"You*", "(Anna (Removing…))", "Ben", "-", "New Profile…", "Rename", "Delete"}));
    EXPECT_EQ(p.items(p.f.submenu("renameMenu")), (QStringList{"You", "Ben"}));
    EXPECT_EQ(p.items(p.f.submenu("deleteMenu")), QStringList{"Ben"});

    p.settle();
    EXPECT_EQ(p.items(p.menu()), (QStringList{"You*", "Ben", "-", "New Profile…", "Rename", "Delete"}));
    EXPECT_EQ(p.names(), (QStringList{"You", "Ben"}));
}

// The history transaction fails (a full disk): the user is told, and the
// profile keeps its row and its sessions.
TEST(ProfileDeleteFailure, TheMenuSaysSoAndTheProfileStaysWithItsSessions)
{
    ProfilesFixture p;
    SessionResult r = SessionResult::sample();
    r.id = QUuid::createUuid();
    // Anna needs a stored session: a row trigger fires only for rows really deleted, so without
    // one the deletion would not fail.
    ASSERT_TRUE(p.sessions.saveSession(r, QStringLiteral("a")));
    p.fail("CREATE TRIGGER full BEFORE DELETE ON sessions BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    p.dialogs.confirmations = {true};

    p.f.choose("delete.a");
    p.settle();
    ASSERT_EQ(p.dialogs.asked.size(), 2);
    // Unlike the failed insert, the message ends with a fixed sentence and not with the text
    // raised by the trigger.
    EXPECT_EQ(p.dialogs.asked.at(1),
              QStringLiteral("error:Couldn’t save profile change|The change couldn’t be written to disk and was not "
                             "applied. the profile's history could not be deleted"));
    EXPECT_EQ(p.names(), (QStringList{"You", "Anna", "Ben"}));
    // Counted in the database itself, so the check doesn't depend on what the service or the
    // session store holds in memory.
    const qint64 kept = p.database->read([](Connection& c) {
        return c.fetchValue(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE profileId = 'a'"))->toInteger();
    });
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(p.items(p.f.submenu("deleteMenu")), (QStringList{"Anna", "Ben"})) << "it can be tried again";
}

TEST(ProfilesMenu, TheNamePromptTakesTheFocusInItsField)
{
    QWidget before;  // something active to start from
    test::focusWindow(before);
    // The prompt is built without being run, so its parts can be checked with no modal loop
    // blocking the test. The test owns the dialog.
    std::unique_ptr<QDialog> dialog(ModalProfileDialogs::makeNamePrompt(QStringLiteral("New Profile"),
                                                                        QStringLiteral("Name:"), QStringLiteral("x")));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->size(), QSize(240, 24));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Profile name"));
    EXPECT_EQ(field->text(), QStringLiteral("x"));
    QStringList buttons;
    // The star here marks the default button, the one Enter presses.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        buttons << button->text() + (button->isDefault() ? QStringLiteral("*") : QString());
    EXPECT_EQ(buttons, (QStringList{"OK*", "Cancel"}));
    dialog->show();
    // The window system activates a window some time after show(), so the focus is checked only
    // once that has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), test::busyBoundMs(std::chrono::seconds(5))));
    EXPECT_EQ(dialog->focusWidget(), field);
}
