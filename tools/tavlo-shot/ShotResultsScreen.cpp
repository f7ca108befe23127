// results --fixture F [--size WxH] [--unit cpm] [--ready]: the results
// screen of a fixture (tests/window/data/results-*.json: a session result with
// the screen's other inputs beside it: "practice", "learn", "todayTotalTime",
// "sessionsToday", "currentStreak", "customTextProgress",
// "letterAccuracies", "isHistorical", "historicalStars"). With --ready the
// stars have filled and every burst and confetti has run its course.
#include "ShotRegistry.h"
#include "kit/KitStyle.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "window/results/ResultsView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace tavlo::shot {
namespace {

// Null for a missing key or a value that is not a number, so that "not given" stays apart from 0.
// A number with a fraction is not rounded: 62.5 passes isDouble(), but toInteger() then gives its
// default, 0.
std::optional<qint64> integer(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
}

// Null as in integer(), but fractions are kept; a whole number such as 98 is read as 98.0.
std::optional<double> real(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// A missing key or a value that is not an array gives an empty list. An element that is not a
// string is not skipped but becomes an empty one: ["a", 5] gives "a" and "".
QStringList strings(const QJsonObject& o, const char* key)
{
    QStringList out;
    for (const QJsonValue& v : o.value(QLatin1String(key)).toArray())
        out << v.toString();
    return out;
}

// Reads each figure on its own, so a partial object leaves just the absent ones null, and an empty
// object leaves all of those read here null.
LearnSessionDelta deltaOf(const QJsonObject& o)
{
    LearnSessionDelta d;
    d.wpm = integer(o, "wpm");
    d.typos = integer(o, "typos");
    d.accuracy = real(o, "accuracy");
    d.typed = integer(o, "typed");
    d.correct = integer(o, "correct");
    d.incorrect = integer(o, "incorrect");
    d.pbWpm = integer(o, "pbWpm");
    d.pbAcc = real(o, "pbAcc");
    d.pbTypos = integer(o, "pbTypos");
    return d;
}

// Turns the fixture into the screen's inputs, or fills the error and returns null. Only the
// session result is required; the other keys may be absent.
std::optional<ResultsInputs> loadInputs(const ShotRequest& request, QString* error)
{
    const QString path = optionValue(request.options, QStringLiteral("--fixture"));
    const Files::CappedRead read = Files::readCapped(path, 16 * 1024 * 1024);
    // A file that can't be read or parsed becomes an empty object, so it meets the same check
    // below as a file with the wrong content.
    const QJsonObject o = read ? QJsonDocument::fromJson(*read).object() : QJsonObject();
    const auto result = SessionResult::fromJson(o, json::DateForm::iso8601);
    if (!result) {
        *error = QStringLiteral("--fixture takes a results screen fixture");
        return std::nullopt;
    }
    ResultsInputs in;
    in.result = *result;
    in.speedUnit = optionValue(request.options, QStringLiteral("--unit")) == QLatin1String("cpm") ? SpeedUnit::cpm
                                                                                                  : SpeedUnit::wpm;
    // Without a "practice" object the defaults of ResultsInputs stand. The same holds for its
    // "delta", which is set only when the fixture has one.
    if (o.value(QStringLiteral("practice")).isObject()) {
        const QJsonObject p = o.value(QStringLiteral("practice")).toObject();
        in.practice.stars = real(p, "stars");
        in.practice.pbWpm = integer(p, "pbWpm");
        in.practice.pbAccuracy = real(p, "pbAccuracy");
        in.practice.pbTypos = integer(p, "pbTypos");
        if (p.value(QStringLiteral("delta")).isObject())
            in.practice.delta = deltaOf(p.value(QStringLiteral("delta")).toObject());
    }
    // The presence of the object is what counts: even an empty "learn" sets in.learn, while
    // without one it is not assigned.
    if (o.value(QStringLiteral("learn")).isObject()) {
        const QJsonObject l = o.value(QStringLiteral("learn")).toObject();
        LearnResultsContext learn;
        learn.sessionStars = real(l, "sessionStars");
        learn.pbWpm = integer(l, "pbWpm");
        learn.pbAccuracy = real(l, "pbAccuracy");
        learn.pbTypos = integer(l, "pbTypos");
        // Tested first so that a missing label keeps the context's own default; toString() alone
        // would set an empty string. The unlock message below is treated alike.
        if (l.value(QStringLiteral("stageLabel")).isString())
            learn.stageLabel = l.value(QStringLiteral("stageLabel")).toString();
        learn.stageNewLetters = strings(l, "stageNewLetters");
        learn.stageDrillLetters = strings(l, "stageDrillLetters");
        if (l.value(QStringLiteral("unlockMessage")).isString())
            learn.unlockMessage = l.value(QStringLiteral("unlockMessage")).toString();
        // Unlike the practice delta this one is assigned without a test: a missing "delta" reads
        // as an empty object, which gives null figures.
        learn.delta = deltaOf(l.value(QStringLiteral("delta")).toObject());
        in.learn = learn;
    }
    // These fall back to 0 or false when the key is missing. The historical stars go through
    // real() instead, so there a missing value stays null.
    in.todayTotalTime = o.value(QStringLiteral("todayTotalTime")).toDouble();
    in.sessionsToday = o.value(QStringLiteral("sessionsToday")).toInteger();
    in.currentStreak = o.value(QStringLiteral("currentStreak")).toInteger();
    in.isHistorical = o.value(QStringLiteral("isHistorical")).toBool();
    in.historicalStars = real(o, "historicalStars");
    if (o.value(QStringLiteral("customTextProgress")).isObject()) {
        const QJsonObject c = o.value(QStringLiteral("customTextProgress")).toObject();
        // Filled by position, so the values must keep the order of the struct's fields. Only the
        // fraction can be null; a missing count reads as 0.
        in.customTextProgress = CustomTextResultProgress{
            c.value(QStringLiteral("name")).toString(), real(c, "fraction"),
            c.value(QStringLiteral("wordsTyped")).toInteger(), c.value(QStringLiteral("completed")).toBool()};
    }
    const QJsonObject letters = o.value(QStringLiteral("letterAccuracies")).toObject();
    for (auto it = letters.begin(); it != letters.end(); ++it)
        in.letterAccuracies.insert(it.key(), it.value().toDouble());
    return in;
}

// Chimes are not heard in a picture.
class SilentChimes final : public ResultsChimes {
public:
    void warmUp() override {}
    void playStar(int, bool) override {}
    void playCelebration(int) override {}
};

// The window's background behind the screen.
class Page final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::colors().windowBackground); }
};

// At namespace scope, as the view and the afterShow step use them after the maker has returned.
// The clock must come before the scheduler built on it. Nothing in this file moves this time on
// except the --ready steps.
ManualClock screenClock;
ManualScheduler screenScheduler(screenClock);
// The seed is fixed so that repeated runs draw the same random values and their pictures can be
// compared.
SeededRandom screenRandom(3);
RecordingAnnouncer screenAnnouncer;

const Registrar resultsShot({
    QStringLiteral("results"),
    QStringLiteral("--fixture F [--size WxH] [--unit cpm] [--ready]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        auto inputs = loadInputs(request, error);
        if (!inputs)
            return {};
        // "1150x680" splits into 1150 and 680. A missing or unreadable part becomes 0 and is
        // refused below, so "1150" alone fails on its height; a third part is ignored.
        const QStringList size =
            optionValue(request.options, QStringLiteral("--size"), QStringLiteral("1150x680")).split(QLatin1Char('x'));
        const int width = size.value(0).toInt();
        const int height = size.value(1).toInt();
        if (width <= 0 || height <= 0) {
            *error = QStringLiteral("--size takes WxH");
            return {};
        }
        auto page = std::make_unique<Page>();
        // The page is the parent and so deletes the view. The inputs are moved out of the optional
        // here and must not be read afterwards.
        auto* view = new ResultsView(*std::move(inputs), std::make_unique<SilentChimes>(),
                                     {&screenScheduler, &screenAnnouncer, &screenRandom, nullptr}, page.get());
        // The page has no layout, so the view is placed by hand, at the same size that is returned
        // for the page.
        view->setGeometry(0, 0, width, height);
        std::function<void()> afterShow;
        // 600 steps of 1/60 second make 10 seconds on the manual clock, passed without waiting.
        // Without the flag afterShow stays empty, so it must be tested before it is called.
        if (hasFlag(request.options, QStringLiteral("--ready")))
            afterShow = [] {
                // In steps, as the stars' springs are sampled by the clock.
                for (int i = 0; i < 600; ++i)
                    screenScheduler.advance(1.0 / 60);
            };
        return {std::move(page), QSize(width, height), afterShow};
    },
});

}  // namespace
}  // namespace tavlo::shot
