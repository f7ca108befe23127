/*
 * Builds the course-complete card and fills it in two passes. The constructor completes the
 * services, lays out the content with zero totals and puts three bursts over the title. The first
 * show then animates the card in, announces it and starts a background read whose result replaces
 * the tile figures. The bursts are children of the view and not of the card, so they are placed
 * again whenever the view resizes or the title block moves.
 */
#include "learn/views/CourseCompleteView.h"

#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationScaffold.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/MiniBurstView.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "learn/views/CelebrationChimes.h"
#include "learn/views/CourseCompleteRules.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/views/WidgetAnnouncer.h"
#include "stats/views/HeatmapLegendView.h"
#include "stats/views/KeyboardHeatmapView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

TAVLO_LOGGING_CATEGORY(lcCourseComplete, "com.tavlo.CourseCompleteView")

namespace tavlo {
namespace {

constexpr double kCardWidth = 660;
constexpr double kCardSpacing = 60;
constexpr int kColumnSpacing = 18;
constexpr int kTitleSpacing = 8;
constexpr int kTileSpacing = 14;
constexpr int kTilesTop = 16;
constexpr int kHeatmapTop = 20;
constexpr int kTileMinWidth = 132;
constexpr int kTileMaxWidth = 152;
constexpr int kTilePadding = 12;
constexpr int kIconSize = 14;
constexpr int kValueSize = 20;
constexpr int kLabelSize = 11;

// One burst over the title: its delay in seconds, its number of particles and its offset from the
// centre of the title block, where a negative y lies higher.
struct Burst {
    double delay;
    int count;
    QPointF offset;
};
// The position in this array is also the chime number and the index into bursts_, so reordering
// the entries changes which chime goes with which burst.
constexpr Burst kBursts[] = {{0.3, 24, {-80, -8}}, {0.55, 24, {80, -8}}, {0.8, 20, {0, -18}}};
constexpr QSize kBurstFrame(400, 140);

// One line that shrinks to `minScale` of its font, then is cut with "…".
class FittedLine final : public QWidget {
public:
    // The colour is a function called at each paint, so a repaint after a theme change picks up
    // the new colour. The font has to be sized in pixels, because pixelSize() returns -1 for one
    // sized in points.
    FittedLine(QString text, QFont font, std::function<QColor()> color, qreal minScale, QWidget* parent = nullptr)
        : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)), minScale_(minScale)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font_);
        return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
    }
    // A minimum width of 0 lets a layout squeeze the line below its natural width, which is what
    // makes the shrinking in paintEvent come into play. The height stays that of the full-size
    // font.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiFont::Fit fit = UiFont::fitFont(text_, font_, width(), minScale_);
        QFont font = font_;
        // Rounding could reach 0 for a tiny font, and Qt rejects pixel sizes of 0 or less, so 1 is
        // the floor.
        font.setPixelSize(std::max(1, int(std::lround(font_.pixelSize() * fit.scale))));
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(color_());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fit.text);
    }

private:
    QString text_;
    QFont font_;
    std::function<QColor()> color_;
    qreal minScale_;
};

// A journey figure: the symbol and the value over the label, on a rounded
// card 132 to 152 wide. One accessibility element, "Label: value".
class JourneyTileView final : public QWidget, public AccessibleControl {
public:
    explicit JourneyTileView(CourseComplete::JourneyTile tile, QWidget* parent = nullptr)
        : QWidget(parent), tile_(std::move(tile))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumWidth(kTileMinWidth);
        setMaximumWidth(kTileMaxWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The size hint depends on the value and label, so new texts need a fresh layout as well as a
    // repaint.
    void setTile(CourseComplete::JourneyTile tile)
    {
        tile_ = std::move(tile);
        updateGeometry();
        update();
    }
    const CourseComplete::JourneyTile& tile() const { return tile_; }

    QSize sizeHint() const override
    {
        const double content = std::max(rowWidth(), QFontMetricsF(labelFont()).horizontalAdvance(tile_.label));
        // Padding is added before clamping: content 100 wide gives 124 and is raised to 132, while
        // content 140 wide gives 164 and is cut to 152. Beyond that the label has to shrink when
        // painted.
        const int width = std::clamp(int(std::ceil(content)) + 2 * kTilePadding, kTileMinWidth, kTileMaxWidth);
        // The 5 is the gap between the value row and the label; paintEvent uses the same number,
        // and the two have to change together.
        return {width, int(std::ceil(2 * kTilePadding + rowHeight() + 5 + QFontMetricsF(labelFont()).height()))};
    }
    QSize minimumSizeHint() const override { return {kTileMinWidth, sizeHint().height()}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return tile_.spokenLabel(); }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(card, colors.cardBackground);
        QPainterPath border;
        // The path runs half a pixel inside the edge so that the one-pixel stroke falls wholly
        // within the widget. The radius drops by the same half, from 12 to 11.5, to stay parallel
        // to the card's corner.
        border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        painter.strokePath(border, QPen(kit::withAlpha(colors.cardBorder, 0.6), 1));

        const double inner = width() - 2.0 * kTilePadding;
        // A row wider than the space between the paddings is capped, so the centring shift below
        // can't turn negative and push the icon out over the left padding.
        const double row = std::min(rowWidth(), inner);
        const double iconBox = kIconSize * SymbolIcons::kMargin;
        double x = kTilePadding + (inner - row) / 2;
        const double rowMiddle = kTilePadding + rowHeight() / 2;
        SymbolIcons::draw(painter, QPointF(x + iconBox / 2, rowMiddle), tile_.symbol, kIconSize, SymbolWeight::medium,
                          kit::withAlpha(colors.nextKeyHighlight, 0.9));
        x += iconBox + 6;
        painter.setFont(valueFont());
        painter.setPen(colors.textUntyped);
        // The box runs from after the icon to the right padding, so the value has whatever width
        // is left there.
        painter.drawText(QRectF(x, kTilePadding, kTilePadding + inner - x, rowHeight()),
                         Qt::AlignLeft | Qt::AlignVCenter, tile_.value);

        const QFont label = labelFont();
        // The label may shrink to 0.8 of its size, 11 to about 9 pixels. Its box keeps the height
        // of the unscaled font, so a shrunken label stays centred on the same line as those of its
        // neighbours.
        const UiFont::Fit fit = UiFont::fitFont(tile_.label, label, inner, 0.8);
        QFont fitted = label;
        fitted.setPixelSize(std::max(1, int(std::lround(kLabelSize * fit.scale))));
        painter.setFont(fitted);
        painter.setPen(colors.dashboardPrimary);
        painter.drawText(QRectF(kTilePadding, kTilePadding + rowHeight() + 5, inner, QFontMetricsF(label).height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, fit.text);
    }

private:
    static QFont valueFont() { return UiFont::monospaced(kValueSize, QFont::DemiBold); }
    static QFont labelFont() { return UiFont::system(kLabelSize, QFont::DemiBold); }
    // Icon box, a gap of 6 and the value. sizeHint and paintEvent both measure the row here, and
    // the 6 has to match the step paintEvent makes after drawing the icon.
    double rowWidth() const
    {
        return kIconSize * SymbolIcons::kMargin + 6 + QFontMetricsF(valueFont()).horizontalAdvance(tile_.value);
    }
    // The taller of icon box and value line, so that both can be centred on one middle line.
    static double rowHeight()
    {
        return std::max(kIconSize * SymbolIcons::kMargin, QFontMetricsF(valueFont()).height());
    }

    CourseComplete::JourneyTile tile_;
};

// Passing the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet. The margins are cleared because Qt's style defaults would add to the spacings given
// here.
QVBoxLayout* column(QWidget* owner, int spacing, int top = 0)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

CourseCompleteView::CourseCompleteView(SessionStore& sessionStore, KeyboardLayoutDefinition heatLayout,
                                       QHash<QString, double> heatData, QHash<QString, qint64> heatCounts,
                                       std::function<void()> onContinue, std::function<void()> onBack,
                                       SpeedUnit speedUnit, std::unique_ptr<CelebrationChimes> chimes,
                                       CelebrationServices services, QWidget* parent)
    : QWidget(parent), store_(&sessionStore), speedUnit_(speedUnit), chimes_(std::move(chimes)), services_(services)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Has to come before the steps below: the job runner is dereferenced next, and the legend, the
    // bursts and appear() use the other services without checking for null.
    services_.fillIn(this, ownAnnouncer_);
    jobs_.setRunner(*services_.tasks);

    auto* actions = new CelebrationActionRow(
        {std::move(onBack),
         localized(QStringLiteral("learn.courseComplete.continueButton"), QStringLiteral("Continue to Final Test")),
         std::move(onContinue),
         std::nullopt,
         std::nullopt,
         {}});
    // buildContent runs as an argument here and sets titleBlock_, which buildBursts needs, so the
    // bursts have to be built after the scaffold.
    scaffold_ = new CelebrationScaffold(kCardWidth, kCardSpacing, CardTransition::scaleOpacity(0.96),
                                        buildContent(heatLayout, heatData, heatCounts), actions, this);
    buildBursts();
}

// Defined here, where the chime and announcer types held by unique_ptr are complete; the header
// only declares them.
CourseCompleteView::~CourseCompleteView() = default;

// Returns a widget without a parent for the scaffold to take in. The widgets made inside get their
// parents from the layouts they are added to.
QWidget* CourseCompleteView::buildContent(const KeyboardLayoutDefinition& heatLayout,
                                          const QHash<QString, double>& heatData,
                                          const QHash<QString, qint64>& heatCounts)
{
    auto* content = new QWidget;
    QVBoxLayout* main = column(content, kColumnSpacing);

    titleBlock_ = new QWidget;
    QVBoxLayout* title = column(titleBlock_, kTitleSpacing);
    const auto textColor = [] { return kit::colors().textUntyped; };
    title->addWidget(new KitText({{CourseComplete::title(), UiFont::system(28, QFont::DemiBold), textColor}},
                                 QAccessible::Heading, Qt::AlignHCenter));
    title->addWidget(new KitText({{CourseComplete::subtitle(), UiFont::system(17), textColor}}, QAccessible::StaticText,
                                 Qt::AlignHCenter));
    // The title block can move inside the card while the view keeps its size, and resizeEvent
    // would miss that. The filter catches it.
    titleBlock_->installEventFilter(this);
    main->addWidget(titleBlock_);

    auto* tileRow = new QWidget;
    auto* tiles = new QHBoxLayout(tileRow);
    tiles->setContentsMargins(0, kTilesTop, 0, 0);
    tiles->setSpacing(kTileSpacing);
    tiles->addStretch();
    // stats_ still holds its defaults, so these tiles show zeros. tiles_ takes the order of
    // journeyTiles, which applyStats relies on. The stretches on either side keep the row centred.
    for (const CourseComplete::JourneyTile& tile : CourseComplete::journeyTiles(stats_, speedUnit_)) {
        auto* view = new JourneyTileView(tile);
        tiles_.append(view);
        tiles->addWidget(view, 0, Qt::AlignVCenter);
    }
    tiles->addStretch();
    main->addWidget(tileRow);

    // Without heat data the whole section is left out and heatmap_ stays null, so its users have
    // to check it.
    if (!heatData.isEmpty()) {
        auto* section = new QWidget;
        QVBoxLayout* heat = column(section, 8, kHeatmapTop);
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        // With stretch 1 the heading takes the width the legend leaves. A long translation shrinks
        // to 0.75 of the font before it is cut.
        header->addWidget(new FittedLine(
                              localized(QStringLiteral("learn.courseComplete.heatmapTitle"),
                                        QStringLiteral("Your overall accuracy on every key across all "
                                                       "completed lessons")),
                              UiFont::system(12, QFont::DemiBold), [] { return kit::colors().dashboardPrimary; }, 0.75),
                          1);
        header->addWidget(new HeatmapLegendView(services_.prefs), 0, Qt::AlignVCenter);
        heat->addLayout(header);
        heatmap_ = new KeyboardHeatmapView(heatLayout, heatData, std::nullopt, heatCounts, std::nullopt,
                                           HeatmapMode::accuracy, {});
        heat->addWidget(heatmap_);
        main->addWidget(section);
    }
    return content;
}

void CourseCompleteView::buildBursts()
{
    const ThemeColors colors = kit::colors();
    // Read once while building, so the bursts keep the colours of the theme in force at that
    // moment.
    const std::vector<QColor> palette{colors.learnAccent, colors.nextKeyHighlight, colors.starCopper,
                                      colors.successGreen, QColor(Qt::white)};
    int note = 0;
    for (const Burst& b : kBursts) {
        auto* burst = new MiniBurstView(this, services_.scheduler, services_.random, services_.prefs);
        burst->setDelay(b.delay);
        burst->setParticleCount(b.count);
        burst->setColors(palette);
        burst->setSizeRange(4, 9);
        burst->setSpread(320);
        burst->setDuration(3.0);
        // The note is captured by value, giving each burst its own number: the first plays chime
        // 0, the last chime 2. Without a chime player the bursts run silently.
        burst->setOnEmit([this, note] {
            if (chimes_)
                chimes_->play(note);
        });
        ++note;
        bursts_.append(burst);
    }
    placeBursts();
}

// Maps the title's centre into the view's coordinates, since that is where the bursts live; mapTo
// needs the title block to be a descendant of the view by then. With the centre at (330, 100), the
// first burst is centred at (250, 92).
void CourseCompleteView::placeBursts()
{
    // Centred on the title block, wherever the card puts it.
    const QPoint centre = titleBlock_->mapTo(this, titleBlock_->rect().center());
    for (int i = 0; i < bursts_.size(); ++i) {
        QRect frame(QPoint(0, 0), kBurstFrame);
        frame.moveCenter(centre + kBursts[i].offset.toPoint());
        bursts_[i]->setGeometry(frame);
        // Keeps the burst in front of the card, which would otherwise cover it.
        bursts_[i]->raise();
    }
}

void CourseCompleteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBursts();
}

// Watches without consuming: the event goes on to the base class, so the title block still handles
// its own move or resize.
bool CourseCompleteView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleBlock_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBursts();
    return QWidget::eventFilter(watched, event);
}

void CourseCompleteView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt shows again after a minimise; the steps run once per screen.
    if (!appeared_)
        appear();
}

void CourseCompleteView::appear()
{
    // Set before the other steps, so a show event arriving during them can't start them a second
    // time.
    appeared_ = true;
    // With reduced motion on, the card appears at once instead of easing in over 0.3 s.
    scaffold_->animateIn(services_.prefs->reduceMotion() ? Motion::immediate() : Motion::easeOut(0.3));
    services_.announcer->announce(CourseComplete::announcement());
    loadStats();
}

// Needs a store owned by a shared_ptr; shared_from_this throws otherwise, and that call lies
// outside the try below.
void CourseCompleteView::loadStats()
{
    // Off the GUI thread: asking for the database waits for its opening at
    // launch, and this can be the first screen.
    // Held by the read: the store is the coordinator's, which may go first.
    const std::shared_ptr<const SessionStore> store = store_->shared_from_this();
    jobs_.start(
        QStringLiteral("journey"), {},
        [store]() -> std::optional<SessionStore::LearnJourneyStats> {
            // The work uses its own hold on the store and doesn't touch the view. A standard
            // exception is logged and becomes an empty result, so it doesn't leave the job.
            try {
                return store->dbProvider()()->read([store](Connection& c) { return store->fetchLearnJourneyStats(c); });
            } catch (const std::exception& error) {
                qCWarning(lcCourseComplete) << "Failed to read the learn journey:" << error.what();
                return std::nullopt;
            }
        },
        [this](const std::optional<SessionStore::LearnJourneyStats>& stats) {
            // A failed read lands as default totals, so the tiles go on showing zeros and no error
            // is displayed.
            applyStats(stats.value_or(SessionStore::LearnJourneyStats{}));
        });
}

// Rebuilds all the figures and hands them to the existing tiles by position, so the widgets stay
// in place. For 42 sessions, 5400 s, 2500 characters and 60 WPM the default texts read "42", "1h
// 30m", "2.5k" and "60". The cast holds because buildContent puts nothing but JourneyTileView
// objects into tiles_.
void CourseCompleteView::applyStats(const SessionStore::LearnJourneyStats& stats)
{
    stats_ = stats;
    const QList<CourseComplete::JourneyTile> figures = CourseComplete::journeyTiles(stats_, speedUnit_);
    for (int i = 0; i < tiles_.size() && i < figures.size(); ++i)
        static_cast<JourneyTileView*>(tiles_[i])->setTile(figures[i]);
}

}  // namespace tavlo
