// gallery celebration: the celebration blocks on one 1150 × 680 page. Behind
// a dimmed backdrop, a card holds a title, star rows at 3.5 and 5 (revealed
// and settled), a feature row, keycap chips, the goal line and a full action
// row with the primary button focused; over it a corner confetti frame at
// --t seconds (0.6 by default) drawn with --seed (1), and a burst at p = 0.3.
#include "ShotGallery.h"
#include "ShotRegistry.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationKeycapChip.h"
#include "kit/CelebrationScaffold.h"
#include "kit/CornerConfettiView.h"
#include "kit/IntroFeatureRow.h"
#include "kit/KitStyle.h"
#include "kit/MiniBurstView.h"
#include "kit/StageGoalLine.h"
#include "kit/StarRatingView.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavlo::shot {
namespace {

// The time of the shot. Static: the widgets' pending items must not outlive
// their scheduler, and the page goes before the end of main.
struct ShotTime {
    ManualClock clock;
    ManualScheduler scheduler{clock};
};

ShotTime& effectsTime()
{
    static ShotTime time;
    return time;
}

ShotTime& starsTime()
{
    static ShotTime time;
    return time;
}

// Something to dim: a few lines of faint text on the window background.
class BackdropPage final : public QWidget {
public:
    BackdropPage() { resize(1150, 680); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.fillRect(rect(), colors.windowBackground);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(UiFont::monospaced(22));
        painter.setPen(colors.textUntyped);
        for (int row = 0; row < 12; ++row) {
            painter.drawText(QPointF(60, 80 + row * 48),
                             QStringLiteral("the quick brown fox jumps over the lazy dog and runs far away"));
        }
    }
};

QLabel* title(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(UiFont::system(22, QFont::Bold));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kit::colors().textUntyped);
    label->setPalette(palette);
    return label;
}

StarRatingView* stars(double value)
{
    auto* view = new StarRatingView(value, 30, 6, nullptr, &starsTime().scheduler);
    view->setEmptyColor(kit::colors().textUntyped, 0.25);
    view->setAnimateOnAppear(true);
    return view;
}

ShotView celebrationPage(const ShotRequest& request, QString* error)
{
    bool ok = true;
    const double t = optionValue(request.options, QStringLiteral("--t"), QStringLiteral("0.6")).toDouble(&ok);
    if (!ok || t < 0 || t > 3.2) {
        *error = QStringLiteral("--t takes seconds from 0 to 3.2");
        return {};
    }
    const qulonglong seed =
        optionValue(request.options, QStringLiteral("--seed"), QStringLiteral("1")).toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("--seed takes a whole number");
        return {};
    }
    pinGalleryFonts();
    static SeededRandom random(seed);
    const ThemeColors colors = kit::colors();

    auto page = std::make_unique<BackdropPage>();
    BackdropPage* p = page.get();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(title(QStringLiteral("Group unlocked")));
    auto* starRow = new QHBoxLayout;
    starRow->addStretch();
    starRow->addWidget(stars(3.5));
    starRow->addSpacing(32);
    starRow->addWidget(stars(5));
    starRow->addStretch();
    column->addLayout(starRow);
    column->addWidget(new IntroFeatureRow(symbol("keyboard"), colors.learnAccent, QStringLiteral("New keys"),
                                          QStringLiteral("Your fingers learn the next keys of the row one group at a "
                                                         "time, always starting from the home position.")));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch();
    for (const QString& key : {QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("Tab")})
        chips->addWidget(new CelebrationKeycapChip(key));
    chips->addStretch();
    column->addLayout(chips);
    column->addWidget(new StageGoalLine(SpeedUnit::wpm));

    auto* actions = new CelebrationActionRow(
        {[] {}, QStringLiteral("Continue"), [] {}, std::nullopt, QStringLiteral("Practice again"), [] {}});
    new CelebrationScaffold(480, 22, CardTransition::scaleOpacity(0.96), content, actions, p);

    auto* confetti = new CornerConfettiView(p, &effectsTime().scheduler, &random);
    confetti->setParticleCountPerCorner(60);
    auto* burst = new MiniBurstView(p, &effectsTime().scheduler, &random);
    burst->setGeometry(875, 40, 200, 200);
    burst->setParticleCount(18);
    burst->setColors({colors.learnAccent, colors.starCopper, colors.successGreen});
    burst->setSizeRange(4, 9);
    burst->setSpread(16);
    // p = 0.3 when the confetti is at --t (0.6 s by default).
    burst->setDuration(t > 0 ? t / 0.3 : 1);

    ShotView view{std::move(page), QSize(1150, 680), {}};
    view.afterShow = [actions, t] {
        starsTime().scheduler.advance(0);
        starsTime().scheduler.advance(3);
        effectsTime().scheduler.advance(0);
        effectsTime().scheduler.advance(t);
        QApplication::setActiveWindow(actions->window());
        actions->primaryButton()->setFocus(Qt::TabFocusReason);
    };
    return view;
}

const Registrar registrar({
    QStringLiteral("gallery-celebration"),
    QStringLiteral("[--t S] [--seed N] (as: gallery celebration)"),
    celebrationPage,
});

}  // namespace

}  // namespace tavlo::shot
