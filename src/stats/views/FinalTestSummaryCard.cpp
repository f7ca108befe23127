/*
 * Paints the Final Test's status and requirements in one box below a header with an info button.
 * readStatus works out the tier, at the end of the constructor and again on either of two learn
 * model signals, and then asks the box to repaint. The box stores no texts or colours: it pulls
 * them from the card while painting, so a changed tier or speed unit needs only an update. The
 * info button is handed finished text instead, so it gets new content when the theme or language
 * changes.
 */
#include "stats/views/FinalTestSummaryCard.h"

#include "kit/CardInfoButton.h"
#include "kit/KitStyle.h"
#include "kit/StatsSection.h"
#include "kit/UiFont.h"
#include "learn/LearnGoals.h"
#include "platform/Localized.h"
#include "settings/LocalizationManager.h"
#include "settings/ThemeManager.h"
#include "stats/CourseDetailRules.h"
#include "stats/models/ProfileViewModel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kSummaryPadding = 16;
// A fixed column for the tier names keeps the three thresholds aligned in each language; a name
// wider than this is cut with "…".
constexpr qreal kSummaryTierNameWidth = 60;

struct SummaryTier {
    qint64 wpm;
    double accuracy;
};
// Lowest tier first. summaryTierName and summaryTierColor go by the same positions and paintEvent
// loops over exactly three, so a change here has to be made in all of them. Perfect has no speed
// of its own: it asks for the Honors speed at an accuracy of 100.
constexpr SummaryTier kSummaryTiers[] = {{learn_goals::kPassWpm, learn_goals::kPassAccuracy},
                                         {learn_goals::kHonorsWpm, learn_goals::kHonorsAccuracy},
                                         {learn_goals::kHonorsWpm, 100}};

// Takes a position in `kSummaryTiers`. Anything other than 0 or 1 is named Perfect, so a further
// tier would need its own case.
QString summaryTierName(int i)
{
    switch (i) {
    case 0:
        return localized(QStringLiteral("profile.finalTest.tier.pass"), QStringLiteral("Pass"));
    case 1:
        return localized(QStringLiteral("profile.finalTest.tier.honors"), QStringLiteral("Honors"));
    default:
        return localized(QStringLiteral("profile.finalTest.tier.perfect"), QStringLiteral("Perfect"));
    }
}

// Kept apart from statusColor, whose opacities differ: green is 0.9 here and full there, and the
// Perfect colour is 0.85 here and 0.9 there. Changing one does not change the other.
QColor summaryTierColor(int i)
{
    const ThemeColors colors = kit::colors();
    switch (i) {
    case 0:
        return kit::withAlpha(colors.completedGreen, 0.9);
    case 1:
        return colors.learnAccent;
    default:
        return kit::withAlpha(colors.textError, 0.85);
    }
}

QFont summaryCaptionFont()
{
    return UiFont::tracked(UiFont::system(11, QFont::DemiBold), 0.5);
}

QFont summaryStatusFont()
{
    return UiFont::system(18, QFont::Bold);
}

QFont summaryTierFont()
{
    return UiFont::system(11, QFont::DemiBold);
}

QFont summaryThresholdFont()
{
    return UiFont::monospaced(11);
}

// Rounded up so that lines stacked by adding these heights and the whole-number gaps start on
// whole pixels.
qreal summaryLineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

// The painted box; its owner gives the texts and colours.
class SummaryBox final : public QWidget {
public:
    explicit SummaryBox(const FinalTestSummaryCard& card) : card_(card)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize minimumSizeHint() const override
    {
        // Follows the painted column downwards: caption, 4, status, 16, caption, 8, then three
        // tier rows with two gaps of 6. With captions and tier rows 14 high and the status 22,
        // that is 14 + 4 + 22 + 16 + 14 + 8 + 42 + 12 = 132, and 164 with the padding. A gap
        // changed in paintEvent must be changed here as well.
        const qreal content = summaryLineHeight(summaryCaptionFont()) + 4 + summaryLineHeight(summaryStatusFont()) + 16
                              + summaryLineHeight(summaryCaptionFont()) + 8 + 3 * summaryLineHeight(summaryTierFont())
                              + 2 * 6;
        return {0, static_cast<int>(std::ceil(content + 2 * kSummaryPadding))};
    }
    QSize sizeHint() const override { return {260, minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        kit::fillRounded(painter, rect(), 12, kit::withAlpha(colors.keyLabel, 0.06));
        const qreal left = kSummaryPadding;
        // Held at 0 for a box narrower than its two paddings, so no text rectangle gets a negative
        // width.
        const qreal width = std::max(0.0, static_cast<qreal>(this->width()) - 2 * kSummaryPadding);
        qreal y = kSummaryPadding;
        // Draws one line at the current `y`, captured by reference, and returns its height without
        // moving `y`. The caller adds the height and the gap, which lets two calls share a row.
        const auto line = [&](const QString& text, const QFont& font, const QColor& color, qreal x, qreal w) {
            painter.setFont(font);
            painter.setPen(color);
            const qreal h = summaryLineHeight(font);
            painter.drawText(QRectF(x, y, w, h), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(font).elidedText(text, Qt::ElideRight, w));
            return h;
        };
        y += line(localized(QStringLiteral("profile.finalTest.statusLabel"), QStringLiteral("STATUS")),
                  summaryCaptionFont(), colors.dashboardLabelDim, left, width)
             + 4;
        y += line(card_.statusText(), summaryStatusFont(), card_.statusColor(), left, width) + 16;
        y += line(localized(QStringLiteral("profile.finalTest.requirementsLabel"), QStringLiteral("REQUIREMENTS")),
                  summaryCaptionFont(), colors.dashboardLabelDim, left, width)
             + 8;
        const QStringList thresholds = card_.thresholdTexts();
        for (int i = 0; i < 3; ++i) {
            // The returned height is dropped on purpose: `y` stays put, so the threshold lands
            // beside the name and only that second call moves down.
            line(summaryTierName(i), summaryTierFont(), summaryTierColor(i), left, kSummaryTierNameWidth);
            // In a box 260 wide the inner width is 228: the threshold starts at 16 + 60 + 8 = 84
            // and has 228 - 60 - 8 = 160, ending at 244, just short of the right padding.
            y += line(thresholds.at(i), summaryThresholdFont(), kit::withAlpha(colors.dashboardPrimary, 0.8),
                      left + kSummaryTierNameWidth + 8, std::max(0.0, width - kSummaryTierNameWidth - 8))
                 + 6;
        }
    }

private:
    // The card's layout makes the box a child of the card, so the card is there whenever the box
    // paints.
    const FinalTestSummaryCard& card_;
};

}  // namespace

FinalTestSummaryCard::FinalTestSummaryCard(ProfileViewModel& viewModel, SpeedUnit speedUnit, int cardHeight,
                                           int headerHeight, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), speedUnit_(speedUnit)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 0, 0);
    headerRow->setSpacing(4);
    headerRow->addWidget(new StatsHeaderText(LocalizedKey{"profile.finalTest.header", "FINAL TEST"}, 1.0, header), 0,
                         Qt::AlignVCenter);
    headerRow->addStretch(1);
    info_ = new CardInfoButton(finalTestInfo(), true, nullptr, header);
    headerRow->addWidget(info_, 0, Qt::AlignVCenter);
    column->addWidget(header);
    // The card is still under construction here; the box only stores the reference, and the
    // minimumSizeHint call below uses fonts alone.
    box_ = new SummaryBox(*this);
    // The content wins over a smaller `cardHeight`: if it needs 164, a `cardHeight` of 140 gives
    // 164 and one of 200 gives 200.
    box_->setMinimumHeight(std::max(cardHeight, box_->minimumSizeHint().height()));
    column->addWidget(box_, 1);

    LearnProgressTabViewModel& learn = viewModel_.learn();
    // The tier depends on the filtered history's status and on the stored mission, and each has
    // its own signal, so both lead to readStatus.
    connect(&learn, &LearnProgressTabViewModel::finalTestStatusChanged, this, &FinalTestSummaryCard::readStatus);
    connect(&learn, &LearnProgressTabViewModel::selectedLanguageProgressChanged, this,
            &FinalTestSummaryCard::readStatus);
    connect(&ThemeManager::shared(), &ThemeManager::effectiveThemeIdChanged, this,
            [this] { info_->setInfo(finalTestInfo()); });
    // The info text is looked up when finalTestInfo runs, so a new language needs the content
    // built again.
    connect(&LocalizationManager::shared(), &LocalizationManager::updateCounterChanged, this,
            [this] { info_->setInfo(finalTestInfo()); });
    // The signals report later changes only, so the tier is read once here for the first paint.
    readStatus();
}

CardInfoContent FinalTestSummaryCard::finalTestInfo()
{
    CardInfoContent info;
    info.title = localized(QStringLiteral("profile.info.finalTest.title"), QStringLiteral("Final Test"));
    info.description = localized(QStringLiteral("profile.info.finalTest.description"),
                                 QStringLiteral("A timed test that covers every letter, capital, symbol, and number "
                                                "you’ve unlocked. Pass it to graduate from Learn mode."));
    info.footer = localized(
        QStringLiteral("profile.info.finalTest.footer"),
        QStringLiteral("Best speed and accuracy come from your top Final Test attempt for this language and layout."));
    return info;
}

void FinalTestSummaryCard::setSpeedUnit(SpeedUnit unit)
{
    if (unit == speedUnit_)
        return;
    // The tier does not depend on the unit, so it is not read again; thresholdTexts uses the new
    // unit at the next paint.
    speedUnit_ = unit;
    box_->update();
}

QString FinalTestSummaryCard::statusText() const
{
    return summaryStatusText(tier_);
}

QColor FinalTestSummaryCard::statusColor() const
{
    const ThemeColors colors = kit::colors();
    switch (tier_) {
    case FinalTestTier::perfect:
        return kit::withAlpha(colors.textError, 0.9);
    case FinalTestTier::honors:
        return colors.learnAccent;
    case FinalTestTier::passed:
        return colors.completedGreen;
    case FinalTestTier::none:
        break;
    }
    return kit::withAlpha(colors.dashboardLabel, 0.55);
}

// Gives one text per entry of `kSummaryTiers`, in that order; paintEvent reads positions 0 to 2,
// so there must be at least three.
QStringList FinalTestSummaryCard::thresholdTexts() const
{
    QStringList texts;
    for (const SummaryTier& tier : kSummaryTiers)
        texts << tierThresholdText(tier.wpm, tier.accuracy, speedUnit_);
    return texts;
}

void FinalTestSummaryCard::readStatus()
{
    const OptionalLanguageProgress progress = viewModel_.learn().selectedLanguageProgress();
    // `progress` is tested before it is dereferenced. A language without progress and one without
    // a graduation state both leave `stored` empty, and the tier is then worked out from the
    // history's status with no mission.
    const std::optional<GraduationMission> stored =
        progress && progress->graduation ? std::optional(progress->graduation->finalTest) : std::nullopt;
    tier_ = finalTestTier(viewModel_.learn().finalTestStatus(), stored);
    box_->update();
}

}  // namespace tavlo
