// A session keeps what it began with: a mode changed while it runs (the
// library's Save & Start Typing or a finished import selecting a text, Help's
// Show Learn Mode Intro) neither files it as the other kind nor grades it,
// whether it ends by the clock or is cancelled.
#include "LifecycleFixture.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace tavlo;
using namespace tavlo::test;

namespace {

class SessionKeepsItsStart : public LifecycleFixture {
protected:
    SessionKeepsItsStart() { makeLifecycle(); }

    // The newest row of the history, as stored.
    struct Stored {
        QString wordSetId;
        bool hasStage = false;
        bool cancelled = false;
        friend bool operator==(const Stored&, const Stored&) = default;
        friend void PrintTo(const Stored& row, std::ostream* out)
        {
            *out << row.wordSetId.toStdString() << (row.hasStage ? " with a stage" : " without a stage")
                 << (row.cancelled ? ", cancelled" : "");
        }
    };
    std::optional<Stored> lastRow()
    {
        return database->read([](Connection& c) -> std::optional<Stored> {
            const std::optional<Row> row = c.fetchOne(QStringLiteral(
                "SELECT wordSetId, learnGroupIndex IS NOT NULL, cancelled FROM sessions ORDER BY rowid DESC LIMIT 1"));
            if (!row)
                return std::nullopt;
            return Stored{row->at(0).toText(), row->at(1).toInteger() != 0, row->at(2).toInteger() != 0};
        });
    }
    qsizetype learnLines() const { return linesStartingWith(QStringLiteral("[LEARN]")).size(); }
};

TEST_F(SessionKeepsItsStart, AModeChangedWhileItRunsNeitherFilesNorGradesItAsTheOtherKind)
{
    const QString book = addText(1, 200, 0, QStringLiteral("resume"));
    const QString practiceSet = app().effectiveWordSetId();
    const auto libraryStartsTyping = [this, &book] { coordinator->selectCustomText(book); };
    const auto learnIntroShown = [this] {
        // What Help → Show Learn Mode Intro does.
        coordinator->setLearnIntroStep(LearnIntroStep::brief);
        app().setHasSeenLearnOnboarding(false);
        app().setMode(AppMode::learn);
    };
    struct Case {
        const char* name;
        AppMode startedIn;
        std::function<void()> meanwhile;
        bool cancelled;
        QString savedAs;
        const char* title;  // the results' timer label
    };
    const Case cases[] = {
        {"learn, Save & Start Typing in the library, time up", AppMode::learn, libraryStartsTyping, false,
         QStringLiteral("learn"), "Learning Session Complete"},
        {"learn, Save & Start Typing in the library, cancelled", AppMode::learn, libraryStartsTyping, true,
         QStringLiteral("learn"), ""},
        {"practice, Show Learn Mode Intro, time up", AppMode::practice, learnIntroShown, false, practiceSet,
         "Practice Session Complete"},
        {"practice, Show Learn Mode Intro, cancelled", AppMode::practice, learnIntroShown, true, practiceSet, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coordinator->router().closeResults();
        app().setMode(c.startedIn);
        app().setSelectedWordSetId(practiceSet);
        app().setSelectedDuration(15);
        useText(QStringLiteral("hello world "));
        const qsizetype linesBefore = learnLines();

        lifecycle().startFromKeyboard();
        typeKeys(20);
        c.meanwhile();
        typeKeys(20);
        if (c.cancelled)
            lifecycle().cancelSession();
        else
            runOut();
        tasks.completeAll();

        const bool learn = c.startedIn == AppMode::learn;
        EXPECT_EQ(lastRow(), (Stored{c.savedAs, learn, c.cancelled}));
        // Graded (or rolled back) exactly when it began as a learn session,
        // and never left open for the course to wait on.
        EXPECT_EQ(learnLines() > linesBefore, learn && !c.cancelled);
        EXPECT_FALSE(this->learn().progressSnapshot());
        EXPECT_EQ(app().showResults(), !c.cancelled);
        if (!c.cancelled) {
            EXPECT_EQ(coordinator->timerText(), QString::fromLatin1(c.title));
        }
    }
}

}  // namespace
