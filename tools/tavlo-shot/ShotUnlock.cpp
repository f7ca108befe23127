// unlock-keyboard: the unlock picture of one layout and shape at a width,
// lit for --focus and tinted for --prior (comma-separated characters), with
// the hands up or down.
// unlock-celebration: the unlock screen of a --fixture (a JSON file, as
// tests/learn/data/unlock-stage3.json) over a --size backdrop, 1.2 s after
// it appeared: confetti in flight, hands up.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "learn/views/UnlockCelebrationView.h"
#include "learn/views/UnlockKeyboardView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Announcer.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "ui/kit/CelebrationScaffold.h"
#include "ui/kit/KitStyle.h"
#include "ui/kit/UiFont.h"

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
    ManualClock clock;
    ManualScheduler scheduler{clock};
    AccessibilityPrefs prefs;
    RecordingAnnouncer announcer;
    SeededRandom random{1};
};

ShotTime& shotTime()
{
    static ShotTime time;
    return time;
}

std::optional<KeyboardLayoutDefinition> keyboard(const QString& layoutId, const QString& shapeName)
{
    const std::optional<PhysicalLayout> shape = PhysicalLayouts::fromRawValue(shapeName);
    const std::optional<LogicalKeyboardLayout> logical =
        KeyboardLayoutProvider::loadLayout(layoutId);
    if (!shape || !logical)
        return std::nullopt;
    return KeyboardLayoutProvider::makeDefinition(*shape, *logical);
}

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
    const auto finish = [](const Tween& tween) {
        if (QVariantAnimation* animation = tween.animation();
            animation && animation->totalDuration() > 0)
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
    explicit Backdrop(bool text)
        : text_(text)
    {
    }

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
        for (int row = 0; 80 + row * 48 < height(); ++row)
            painter.drawText(QPointF(60, 80 + row * 48),
                             QStringLiteral("the quick brown fox jumps over the lazy dog"));
    }

private:
    bool text_;
};

std::optional<UnlockCelebration> readFixture(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
        *error = QStringLiteral("unlock-celebration: cannot read --fixture ") + path;
        return std::nullopt;
    }
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const auto strings = [](const QJsonValue& value) {
        QStringList list;
        for (const QJsonValue& v : value.toArray())
            list << v.toString();
        return list;
    };
    const std::optional<KeyboardLayoutDefinition> layout = keyboard(
        o.value(QStringLiteral("layout")).toString(), o.value(QStringLiteral("shape")).toString());
    if (!layout) {
        *error = QStringLiteral("unlock-celebration: the fixture names an unknown layout or shape");
        return std::nullopt;
    }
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
    std::optional<qint64> stage;
    if (o.value(QStringLiteral("unlockedStageNumber")).isDouble())
        stage = o.value(QStringLiteral("unlockedStageNumber")).toInteger();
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

const Registrar keyboardRegistrar({
    QStringLiteral("unlock-keyboard"),
    QStringLiteral("[--layout ID] [--shape ansi|iso] [--focus C,…] [--prior C,…] [--width W] "
                   "[--hands on|off]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const std::optional<KeyboardLayoutDefinition> layout = keyboard(
            optionValue(request.options, QStringLiteral("--layout"), QStringLiteral("qwerty_en")),
            optionValue(request.options, QStringLiteral("--shape"), QStringLiteral("ansi")));
        bool widthOk = false;
        const int width =
            optionValue(request.options, QStringLiteral("--width"), QStringLiteral("600"))
                .toInt(&widthOk);
        const QString hands =
            optionValue(request.options, QStringLiteral("--hands"), QStringLiteral("on"));
        if (!layout || !widthOk || width < 1 || width > 4000 ||
            (hands != QLatin1String("on") && hands != QLatin1String("off"))) {
            *error = QStringLiteral(
                "unlock-keyboard: unknown --layout, --shape, --width or --hands value");
            return {};
        }
        pinGalleryFonts();
        // A still picture: the hands land at once.
        shotTime().prefs.setReduceMotion(true);
        auto page = std::make_unique<Backdrop>(false);
        auto* view = new UnlockKeyboardView(
            *layout, characters(optionValue(request.options, QStringLiteral("--focus"))),
            characters(optionValue(request.options, QStringLiteral("--prior"))),
            hands == QLatin1String("on"), {.prefs = &shotTime().prefs}, page.get());
        view->setGeometry(0, 0, width, int(UnlockKeyboard::kHeight));
        return ShotView{std::move(page), QSize(width, int(UnlockKeyboard::kHeight))};
    },
});

const Registrar celebrationRegistrar({
    QStringLiteral("unlock-celebration"),
    QStringLiteral("--fixture FILE [--size WxH]"),
    [](const ShotRequest& request, QString* error) -> ShotView {
        const QStringList size =
            optionValue(request.options, QStringLiteral("--size"), QStringLiteral("1150x680"))
                .split(u'x');
        bool wOk = false;
        bool hOk = false;
        const int w = size.value(0).toInt(&wOk);
        const int h = size.size() == 2 ? size.value(1).toInt(&hOk) : 0;
        if (!wOk || !hOk || w < 200 || h < 200 || w > 4000 || h > 4000) {
            *error = QStringLiteral("unlock-celebration: --size takes WxH");
            return {};
        }
        const std::optional<UnlockCelebration> celebration =
            readFixture(optionValue(request.options, QStringLiteral("--fixture")), error);
        if (!celebration)
            return {};
        pinGalleryFonts();
        ShotTime& time = shotTime();
        auto page = std::make_unique<Backdrop>(true);
        auto* view = new UnlockCelebrationView(
            *celebration, nullptr, [] {}, [] {}, SpeedUnit::wpm,
            {&time.scheduler, &time.announcer, &time.random, {.prefs = &time.prefs}}, page.get());
        view->setGeometry(0, 0, w, h);
        ShotView shot{std::move(page), QSize(w, h)};
        shot.afterShow = [view] {
            ShotTime& t = shotTime();
            t.scheduler.advance(0);
            // The card lands, the confetti has flown 0.94 s, the hands are up.
            view->scaffold()->animateIn(Motion::immediate());
            t.scheduler.advance(1.2);
            if (view->keyboard())
                settle(view->keyboard()->handsAnimation());
        };
        return shot;
    },
});

} // namespace
} // namespace tavlo::shot
