// unlock-keyboard: the unlock picture of one layout and shape at a width,
// lit for --focus and tinted for --prior (comma-separated characters), with
// the hands up or down.
// unlock-celebration: the unlock screen of a --fixture (a JSON file, as
// tests/learn/data/unlock-stage3.json) over a --size backdrop, 1.2 s after
// it appeared: confetti in flight, hands up.
// course-complete: the course-complete screen over --size with the journey
// totals of --journey (sessions,seconds,characters,best wpm) and the heat of
// --heat (a JSON file, as tests/learn/data/heat.json), 0.9 s in: all three
// bursts in flight.
// graduation: the graduation screen with the flags --passed, --honors and
// --perfect and the celebrated --rank, 0.5 s in.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "db/DatabaseManager.h"
#include "db/DatabasePool.h"
#include "db/Migrator.h"
#include "db/SessionStore.h"
#include "engine/SessionCoordinator.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/views/UnlockKeyboardView.h"
#include "kit/CelebrationScaffold.h"
#include "kit/KitStyle.h"
#include "kit/UiFont.h"
#include "learn/views/CelebrationChimes.h"
#include "learn/views/CourseCompleteView.h"
#include "learn/views/GraduationCompletionView.h"
#include "learn/views/UnlockCelebrationView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "platform/Clock.h"
#include "platform/JobRunner.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QVariantAnimation>

namespace tavlo::shot {
namespace {

// Static: the widgets' pending items must not outlive their scheduler, and
// the views go before the end of main.
struct ShotTime {
    // The clock comes first because the scheduler refers to it: it is built before the scheduler
    // and destroyed after it.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    RecordingAnnouncer announcer;
    // A fixed seed makes the random draws, and with them the bursts, come out the same from run to
    // run.
    SeededRandom random{1};
};

// Built on the first call, so not before a shot is being made, and shared by the shots of this
// file. A change to it, such as the reduced motion of unlock-keyboard, stays for the rest of the
// process.
ShotTime& shotTime()
{
    static ShotTime time;
    return time;
}

// Both names must be known: an unknown shape or layout gives nullopt, and the callers turn that
// into their own error message.
std::optional<KeyboardLayoutDefinition> keyboard(const QString& layoutId, const QString& shapeName)
{
    const std::optional<PhysicalLayout> shape = PhysicalLayouts::fromRawValue(shapeName);
    const std::optional<LogicalKeyboardLayout> logical = KeyboardLayoutProvider::loadLayout(layoutId);
    if (!shape || !logical)
        return std::nullopt;
    return KeyboardLayoutProvider::makeDefinition(*shape, *logical);
}

// Empty parts are skipped and repeats fall together: "e,r,,e" gives e and r. A comma separates, so
// it cannot be a member itself.
QSet<QString> characters(const QString& list)
{
    QSet<QString> set;
    for (const QString& c : list.split(u',', Qt::SkipEmptyParts))
        set.insert(c);
    return set;
}

// The hands' animations moved to their ends.
void settle(const HandOverlayAnimation& hands)
{
    // Moves one tween to its final value by jumping to the end of its animation. A tween without
    // an animation is passed over, and so is one whose total duration is 0 or, for endless loops,
    // -1, as there is no end to jump to.
    const auto finish = [](const Tween& tween) {
        if (QVariantAnimation* animation = tween.animation(); animation && animation->totalDuration() > 0)
            animation->setCurrentTime(animation->totalDuration());
    };
    finish(hands.slide);
    finish(hands.visibility);
    for (const Tween& tween : hands.highlight)
        finish(tween);
}

// The window's background, with lines of text to dim when `text`.
class Backdrop final : public QWidget {
public:
    // The screens with a card ask for the text, so their dimming has something to act on; the
    // plain keyboard does without.
    explicit Backdrop(bool text) : text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.fillRect(rect(), colors.windowBackground);
        if (!text_)
            return;
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(UiFont::monospaced(22));
        painter.setPen(colors.textUntyped);
        // Baselines start at 80 and step by 48 while they are above the bottom edge. At a height
        // of 680 that makes 13 lines, the last at 656.
        for (int row = 0; 80 + row * 48 < height(); ++row)
            painter.drawText(QPointF(60, 80 + row * 48), QStringLiteral("the quick brown fox jumps over the lazy dog"));
    }

private:
    bool text_;
};

// --size WxH, 1150x680 by default.
std::optional<QSize> screenSize(const ShotRequest& request, const QString& view, QString* error)
{
    // The height is read only when there are exactly two parts. "1150" and "1x2x3" therefore leave
    // hOk false and are refused together with text that is no number.
    const QStringList size =
        optionValue(request.options, QStringLiteral("--size"), QStringLiteral("1150x680")).split(u'x');
    bool wOk = false;
    bool hOk = false;
    const int w = size.value(0).toInt(&wOk);
    const int h = size.size() == 2 ? size.value(1).toInt(&hOk) : 0;
    // Each side must be from 200 to 4000, both included.
    if (!wOk || !hOk || w < 200 || h < 200 || w > 4000 || h > 4000) {
        *error = view + QStringLiteral(": --size takes WxH");
        return std::nullopt;
    }
    return QSize(w, h);
}

// Turns the JSON file into the celebration the view takes. An unreadable file or an unknown layout
// ends in an error; other missing values fall back to empty ones.
std::optional<UnlockCelebration> readFixture(const QString& path, QString* error)
{
    QFile file(path);
    // Files above 64 KiB are refused before they are read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        *error = QStringLiteral("unlock-celebration: cannot read --fixture ") + path;
        return std::nullopt;
    }
    // Text that is not a JSON object gives an empty object, so the values below read as missing.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    // A value that is no array gives an empty list, and an entry that is no string gives an empty
    // string.
    const auto strings = [](const QJsonValue& value) {
        QStringList list;
        for (const QJsonValue& v : value.toArray())
            list << v.toString();
        return list;
    };
    // The layout is the one value without a fallback, since the celebration cannot be made without
    // a keyboard to draw.
    const std::optional<KeyboardLayoutDefinition> layout =
        keyboard(o.value(QStringLiteral("layout")).toString(), o.value(QStringLiteral("shape")).toString());
    if (!layout) {
        *error = QStringLiteral("unlock-celebration: the fixture names an unknown layout or shape");
        return std::nullopt;
    }
    // The kind is told by which key the object has, tried in this order, so letters wins if
    // several are there. For finalTest the key alone counts and its value is not read. With none
    // of the three the kind stays empty.
    std::optional<LearnUnlockKind> kind;
    const QJsonObject k = o.value(QStringLiteral("unlockKind")).toObject();
    if (k.contains(QStringLiteral("letters"))) {
        const QJsonObject letters = k.value(QStringLiteral("letters")).toObject();
        kind = LearnUnlockKind::letters(letters.value(QStringLiteral("stageNumber")).toInteger(),
                                        strings(letters.value(QStringLiteral("newLetters"))));
    } else if (k.contains(QStringLiteral("advancedPhase"))) {
        kind = LearnUnlockKind::advancedPhase(k.value(QStringLiteral("advancedPhase")).toString());
    } else if (k.contains(QStringLiteral("finalTest"))) {
        kind = LearnUnlockKind::finalTest();
    }
    // Reading the value directly would turn a missing or null number into 0. The test for a number
    // keeps "no stage" apart from stage 0.
    std::optional<qint64> stage;
    if (o.value(QStringLiteral("unlockedStageNumber")).isDouble())
        stage = o.value(QStringLiteral("unlockedStageNumber")).toInteger();
    // Kept in named lists because a set is built from a begin and an end, and both must come from
    // the same list.
    const QStringList focus = strings(o.value(QStringLiteral("focusKeys")));
    const QStringList prior = strings(o.value(QStringLiteral("priorKeys")));
    return UnlockCelebration{QUuid::createUuid(),
                             o.value(QStringLiteral("message")).toString(),
                             kind,
                             stage,
                             strings(o.value(QStringLiteral("newLetters"))),
                             QSet<QString>(focus.begin(), focus.end()),
                             QSet<QString>(prior.begin(), prior.end()),
                             *layout};
}

// A still keyboard on a plain backdrop. The view is not stepped through time as the three screens
// below are.
const Registrar keyboardRegistrar({
    QStringLiteral("unlock-keyboard"),
    QStringLiteral("[--layout ID] [--shape ansi|iso] [--focus C,…] [--prior C,…] [--width W] "
                   "[--hands on|off]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        // Looked up first but judged below with the width and the hands, so the options share one
        // error message.
        const std::optional<KeyboardLayoutDefinition> layout =
            keyboard(optionValue(request.options, QStringLiteral("--layout"), QStringLiteral("qwerty_en")),
                     optionValue(request.options, QStringLiteral("--shape"), QStringLiteral("ansi")));
        // Needed because toInt gives 0 for text that is no number; the flag and the range of 1 to
        // 4000 are checked together.
        bool widthOk = false;
        const int width =
            optionValue(request.options, QStringLiteral("--width"), QStringLiteral("600")).toInt(&widthOk);
        const QString hands = optionValue(request.options, QStringLiteral("--hands"), QStringLiteral("on"));
        if (!layout || !widthOk || width < 1 || width > 4000
            || (hands != QLatin1String("on") && hands != QLatin1String("off"))) {
            *error = QStringLiteral("unlock-keyboard: unknown --layout, --shape, --width or --hands value");
            return {};
        }
        pinGalleryFonts();
        // A still picture: the hands land at once.
        shotTime().prefs.setReduceMotion(true);
        auto page = std::make_unique<Backdrop>(false);
        // The view is a child of the page. It keeps a pointer to the shared preferences, which are
        // static and so outlive it.
        auto* view = new UnlockKeyboardView(
            *layout, characters(optionValue(request.options, QStringLiteral("--focus"))),
            characters(optionValue(request.options, QStringLiteral("--prior"))), hands == QLatin1String("on"),
            {.prefs = &shotTime().prefs, .glyphDecoder = {}}, page.get());
        // kHeight is cut to a whole number in the same way here and in the returned size, so page
        // and view end at the same row.
        view->setGeometry(0, 0, width, int(UnlockKeyboard::kHeight));
        return ShotView{std::move(page), QSize(width, int(UnlockKeyboard::kHeight))};
    },
});

// Size and fixture are checked before anything is built, and each helper has already written its
// message when it returns nothing. The view is made at rest; the function run after showing brings
// it to the moment of the picture.
const Registrar celebrationRegistrar({
    QStringLiteral("unlock-celebration"),
    QStringLiteral("--fixture FILE [--size WxH]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const std::optional<QSize> size = screenSize(request, QStringLiteral("unlock-celebration"), error);
        if (!size)
            return {};
        const int w = size->width();
        const int h = size->height();
        const std::optional<UnlockCelebration> celebration =
            readFixture(optionValue(request.options, QStringLiteral("--fixture")), error);
        if (!celebration)
            return {};
        pinGalleryFonts();
        ShotTime& time = shotTime();
        auto page = std::make_unique<Backdrop>(true);
        // The two callbacks are empty, as nothing is pressed in a shot. Scheduler, announcer,
        // random source and preferences are passed as pointers into the static ShotTime, so they
        // are still there when the view goes.
        auto* view = new UnlockCelebrationView(
            *celebration, nullptr, [] {}, [] {}, SpeedUnit::wpm,
            {&time.scheduler, &time.announcer, &time.random, {.prefs = &time.prefs, .glyphDecoder = {}}}, page.get());
        view->setGeometry(0, 0, w, h);
        ShotView shot{std::move(page), QSize(w, h)};
        // Four steps in order: run what is already due, put the card in place at once, let 1.2 s
        // pass on the manual scheduler, then end the hands' movement. The time is set by hand, so
        // the picture does not depend on how fast the machine is.
        shot.afterShow = [view] {
            ShotTime& t = shotTime();
            t.scheduler.advance(0);
            // The card lands, the confetti has flown 0.94 s, the hands are up.
            view->scaffold()->animateIn(Motion::immediate());
            t.scheduler.advance(1.2);
            // The hands move by Qt animations, which do not follow the manual scheduler, so
            // advancing it does not bring them to their end. They are settled last, to catch an
            // animation started during the advance as well. The view may have no keyboard, hence
            // the check.
            if (view->keyboard())
                settle(view->keyboard()->handsAnimation());
        };
        return shot;
    },
});

// A store over an in-memory database holding learn sessions that add up
// to the journey asked for.
struct JourneyStore {
    // Held beside the store, whose provider also shares it, so the database lasts as long as
    // either of them.
    std::shared_ptr<InMemoryDatabase> db;
    std::shared_ptr<SessionStore> store;
};

// Spreads the totals over the sessions so that they add up exactly. "3,100,50,60" gives durations
// 34, 33 and 33, correct characters 18, 16 and 16, and speeds 60, 55 and 55.
std::optional<JourneyStore> journeyStore(const QString& journey)
{
    const QStringList parts = journey.split(u',');
    // One flag per number, because a failed conversion gives 0 and 0 is allowed here.
    bool ok[4] = {false, false, false, false};
    const qint64 sessions = parts.value(0).toLongLong(&ok[0]);
    const qint64 seconds = parts.value(1).toLongLong(&ok[1]);
    const qint64 characters = parts.value(2).toLongLong(&ok[2]);
    const qint64 wpm = parts.value(3).toLongLong(&ok[3]);
    // Five parts are refused as well as three. The limit of 5000 sessions bounds the loop below,
    // which saves them one at a time.
    if (parts.size() != 4 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || sessions < 0 || sessions > 5000 || seconds < 0
        || characters < 0 || wpm < 0)
        return std::nullopt;
    JourneyStore made;
    made.db = std::make_shared<InMemoryDatabase>(DatabaseManager::configuration());
    // The in-memory database starts without tables, so it is migrated before the store saves into
    // it.
    DatabaseManager::makeMigrator(Clock::system()).migrate(*made.db);
    SessionStore::Dependencies d;
    // The lambda captures its own shared pointer, so the store keeps the database alive after this
    // function returns.
    d.dbProvider = [db = made.db]() -> std::shared_ptr<DatabaseWriter> { return db; };
    made.store = std::make_shared<SessionStore>(std::move(d));
    // With no sessions the body is not entered, so the divisions by `sessions` inside never see 0.
    for (qint64 i = 0; i < sessions; ++i) {
        // Starts from a complete sample result and replaces what matters for the totals. Each
        // session gets a new id, so it is saved as a session of its own.
        SessionResult r = SessionResult::sample();
        r.id = QUuid::createUuid();
        r.wordSetId = QStringLiteral("learn");
        r.cancelled = false;
        // The first session takes the remainders and the best speed.
        r.duration = double(seconds / sessions + (i == 0 ? seconds % sessions : 0));
        r.correctChars = characters / sessions + (i == 0 ? characters % sessions : 0);
        // The later sessions are 5 slower than the first, but at least 1: a best speed of 3 gives
        // 3, 1, 1.
        r.wpm = i == 0 ? wpm : std::max<qint64>(1, wpm - 5);
        made.store->saveSession(r);
    }
    return made;
}

std::optional<SessionCoordinator::CourseCompleteHeatmap> readHeat(const QString& path, QString* error)
{
    // Without --heat the screen still has a keyboard to draw: the built-in layout with no heat and
    // no counts.
    if (path.isEmpty())
        return SessionCoordinator::CourseCompleteHeatmap{KeyboardLayoutDefinition::builtInDefault(), {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        *error = QStringLiteral("course-complete: cannot read --heat ") + path;
        return std::nullopt;
    }
    // As with the fixture, text that is no JSON object leaves the values missing, and the layout
    // must be known.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const std::optional<KeyboardLayoutDefinition> layout =
        keyboard(o.value(QStringLiteral("layout")).toString(), o.value(QStringLiteral("shape")).toString());
    if (!layout) {
        *error = QStringLiteral("course-complete: the heat file names an unknown layout or shape");
        return std::nullopt;
    }
    SessionCoordinator::CourseCompleteHeatmap heat{*layout, {}, {}};
    // Heat and counts are read separately, so a key may be in one and not in the other. A missing
    // object adds nothing, and a value that is no number reads as 0.
    const QJsonObject values = o.value(QStringLiteral("heat")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        heat.heat.insert(it.key(), it.value().toDouble());
    const QJsonObject counts = o.value(QStringLiteral("counts")).toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        heat.counts.insert(it.key(), it.value().toInt());
    return heat;
}

// Anything but "cpm" means wpm, a missing option included; no error is raised. Course-complete and
// graduation use it, while the unlock celebration is fixed to wpm.
SpeedUnit unitOption(const ShotRequest& request)
{
    return optionValue(request.options, QStringLiteral("--unit")) == QLatin1String("cpm") ? SpeedUnit::cpm
                                                                                          : SpeedUnit::wpm;
}

// Unlike the other screens, this one reads its totals from a store, so a filled database is made
// first and the read has to land before the picture is set up.
const Registrar courseCompleteRegistrar({
    QStringLiteral("course-complete"),
    QStringLiteral("[--size WxH] [--journey S,SECONDS,CHARS,WPM] [--heat FILE] [--unit wpm|cpm]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const std::optional<QSize> size = screenSize(request, QStringLiteral("course-complete"), error);
        if (!size)
            return {};
        // Static because the view is given a reference to the store and lives on after this
        // builder returns. A second shot in the same process replaces the store of the first.
        static std::optional<JourneyStore> store;
        store = journeyStore(optionValue(request.options, QStringLiteral("--journey"), QStringLiteral("0,0,0,0")));
        if (!store) {
            *error = QStringLiteral("course-complete: --journey takes S,SECONDS,CHARS,WPM");
            return {};
        }
        // An empty path is valid here and gives the default keyboard, so nothing returned means
        // that a named file could not be used.
        const std::optional<SessionCoordinator::CourseCompleteHeatmap> heat =
            readHeat(optionValue(request.options, QStringLiteral("--heat")), error);
        if (!heat)
            return {};
        pinGalleryFonts();
        ShotTime& time = shotTime();
        // The read runs where it is started; its result lands with the events.
        static const JobRunner inline_{[](TaskPriority, std::function<void()> job) { job(); }};
        auto page = std::make_unique<Backdrop>(true);
        // The inline runner does the view's read on the calling thread, so no worker thread is
        // left running when the picture is taken.
        auto* view = new CourseCompleteView(
            *store->store, heat->layout, heat->heat, heat->counts, [] {}, [] {}, unitOption(request), nullptr,
            {&time.scheduler, &time.announcer, &time.random, &time.prefs, &inline_}, page.get());
        view->setGeometry(QRect(QPoint(0, 0), *size));
        ShotView shot{std::move(page), *size};
        // Posted events go first, so the result of the read is in place before the card is shown
        // at its end position. Only then does the manual clock move 0.9 s, which carries the
        // bursts into flight.
        shot.afterShow = [view] {
            ShotTime& t = shotTime();
            QCoreApplication::sendPostedEvents();
            view->scaffold()->animateIn(Motion::immediate());
            t.scheduler.advance(0.9);
        };
        return shot;
    },
});

// Needs no file and no store: its state is put together from the options alone.
const Registrar graduationRegistrar({
    QStringLiteral("graduation"),
    QStringLiteral("[--size WxH] [--passed] [--honors] [--perfect] [--rank N] [--unit wpm|cpm]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const std::optional<QSize> size = screenSize(request, QStringLiteral("graduation"), error);
        if (!size)
            return {};
        // Text that is no number would read as rank 0, which is valid, so the flag is checked
        // beside the range of 0 to 3.
        bool rankOk = false;
        const int rank = optionValue(request.options, QStringLiteral("--rank"), QStringLiteral("0")).toInt(&rankOk);
        if (!rankOk || rank < 0 || rank > 3) {
            *error = QStringLiteral("graduation: --rank takes 0 to 3");
            return {};
        }
        // The three flags are independent: --perfect alone does not set passed or honors. What is
        // not set here keeps the defaults of GraduationState.
        GraduationState state;
        state.finalTest.passed = hasFlag(request.options, QStringLiteral("--passed"));
        state.finalTest.honors = hasFlag(request.options, QStringLiteral("--honors"));
        state.finalTest.perfect = hasFlag(request.options, QStringLiteral("--perfect"));
        state.celebratedRank = rank;
        pinGalleryFonts();
        ShotTime& time = shotTime();
        auto page = std::make_unique<Backdrop>(true);
        auto* view =
            new GraduationCompletionView(state, {}, GraduationChoice::keepLearning, unitOption(request), nullptr,
                                         {&time.scheduler, &time.announcer, &time.random, &time.prefs}, page.get());
        view->setGeometry(QRect(QPoint(0, 0), *size));
        ShotView shot{std::move(page), *size};
        // The card is put at its end before time moves, so the 0.5 s are spent on what is
        // scheduled and not on the card's entry. The pointer to the view is good while the page in
        // the shot lives.
        shot.afterShow = [view] {
            view->scaffold()->animateIn(Motion::immediate());
            shotTime().scheduler.advance(0.5);
        };
        return shot;
    },
});

}  // namespace
}  // namespace tavlo::shot
