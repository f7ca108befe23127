/*
 * Draws the graduation screen and runs its one-time celebration. The constructor builds the grade
 * cards, choice cards and action row into a CelebrationScaffold, and the first show event starts
 * the sound, announcement and confetti. selection_ is the state the parts share: clicks reach it
 * through select and the caller's changes through setSelection, and both end in showSelection,
 * which copies it to the cards and the primary button's title. confirmChoice reads it to pick the
 * callback to run.
 */
#include "learn/views/GraduationCompletionView.h"

#include "kit/Accent.h"
#include "kit/CelebrationActionRow.h"
#include "kit/CelebrationMath.h"
#include "kit/CelebrationScaffold.h"
#include "kit/CornerConfettiView.h"
#include "kit/KitAccessibility.h"
#include "kit/KitStyle.h"
#include "kit/KitText.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "learn/views/CelebrationChimes.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Random.h"
#include "platform/Scheduler.h"
#include "platform/views/WidgetAnnouncer.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace tavlo {
namespace {

using Graduation::Grade;

constexpr int kChimeOpening = 3;
constexpr int kChimeConfetti = 4;
constexpr double kGraduationCardWidth = 600;
constexpr double kGraduationCardSpacing = 60;

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Rounds to whole pixels because QFont takes an int here, and keeps at least 1 since Qt refuses
// sizes of zero or less. A size of 11 scaled by 0.7 is 7.7 and becomes 8.
QFont withPixelSize(QFont font, double size)
{
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

// One line centred in `rect`, shrinking to `minScale` before it is cut.
void drawFittedLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, qreal minScale)
{
    // The base size is read with pixelSize(), which is -1 for a font set in points, so callers
    // must pass fonts sized in pixels. The text drawn is the one the fit returns, which may be
    // cut.
    const UiFont::Fit fit = UiFont::fitFont(text, font, rect.width(), minScale);
    painter.setFont(withPixelSize(font, font.pixelSize() * fit.scale));
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, fit.text);
}

QColor accent(Grade grade, const ThemeColors& colors)
{
    switch (grade) {
    case Grade::pass:
        return colors.successGreen;
    case Grade::honors:
        return colors.starCopper;
    case Grade::perfect:
        return colors.learnAccent;
    }
    // Reached only for a value outside the enum; the switch has no default label, so compilers can
    // warn when a new grade lacks a case.
    return colors.learnAccent;
}

QString gradeSymbol(Grade grade)
{
    switch (grade) {
    case Grade::pass:
        return symbol("checkmark.seal.fill");
    case Grade::honors:
        return symbol("star.fill");
    case Grade::perfect:
        return symbol("crown.fill");
    }
    return {};
}

// A grade: badge, name and its two requirement lines on a rounded card,
// accent-coloured and marked in the corner when earned. One accessibility
// element reading the grade's spoken label.
class GradeCard final : public QWidget, public AccessibleControl {
public:
    GradeCard(Grade grade, bool earned, SpeedUnit unit, QWidget* parent = nullptr)
        : QWidget(parent), grade_(grade), earned_(earned), unit_(unit)
    {
        // The card takes no clicks; the mouse event goes on to the widget beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Equal shares: the row's stretch, never the texts, decides widths.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    bool isEarned() const { return earned_; }

    QSize sizeHint() const override
    {
        const double height =
            12 + 34 + 6 + QFontMetricsF(nameFont()).height() + 6 + 2 * QFontMetricsF(lineFont()).height() + 1 + 12;
        return {120, int(std::ceil(height))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return Graduation::gradeSpokenLabel(grade_, earned_, unit_); }
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        const QColor tint = accent(grade_, colors);
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF card = QRectF(rect());
        const double border = earned_ ? 1.5 : 1;
        painter.fillPath(rounded(card, 12), earned_ ? kit::withAlpha(tint, 0.1) : colors.cardBackground);
        // A stroke lies half on each side of its path, so the path is inset by half the border and
        // the radius shrinks by as much. For the earned border of 1.5 that is an inset of 0.75 and
        // a radius of 11.25, which keeps the whole line inside the widget.
        painter.strokePath(rounded(card.adjusted(border / 2, border / 2, -border / 2, -border / 2), 12 - border / 2),
                           QPen(earned_ ? kit::withAlpha(tint, 0.55) : kit::withAlpha(colors.cardBorder, 0.6), border));

        double y = 12;
        const QRectF badge(card.center().x() - 17, y, 34, 34);
        painter.setPen(Qt::NoPen);
        painter.setBrush(earned_ ? kit::withAlpha(tint, 0.18) : kit::withAlpha(colors.textUntyped, 0.06));
        painter.drawEllipse(badge);
        SymbolIcons::draw(painter, badge.center(), gradeSymbol(grade_), 15, SymbolWeight::semibold,
                          earned_ ? tint : colors.dashboardLabelDim);
        y += 34 + 6;

        const QRectF inner = card.adjusted(8, 0, -8, 0);
        const double nameHeight = QFontMetricsF(nameFont()).height();
        painter.setPen(earned_ ? colors.textUntyped : colors.dashboardPrimary);
        // A minimum scale of 1.0 rules out shrinking, so the grade names keep one size across the
        // cards; the requirement lines below may shrink to 0.7.
        drawFittedLine(painter, QRectF(inner.left(), y, inner.width(), nameHeight), Graduation::gradeName(grade_),
                       nameFont(), 1.0);
        y += nameHeight + 6;
        const double lineHeight = QFontMetricsF(lineFont()).height();
        painter.setPen(colors.dashboardLabel);
        drawFittedLine(painter, QRectF(inner.left(), y, inner.width(), lineHeight),
                       Graduation::speedLine(grade_, unit_), lineFont(), 0.7);
        drawFittedLine(painter, QRectF(inner.left(), y + lineHeight + 1, inner.width(), lineHeight),
                       Graduation::accuracyLine(grade_), lineFont(), 0.7);

        // The mark's centre is a gap of 5 plus its radius of 9, so 14, in from the top and right
        // edges. It is painted last to lie over the card and its border.
        if (earned_)
            paintCornerMark(painter, QPointF(card.right() - 5 - 9, card.top() + 5 + 9), tint, colors.windowBackground);
    }

private:
    // A filled circle in the accent with the check in the window's colour.
    static void paintCornerMark(QPainter& painter, const QPointF& centre, const QColor& circle, const QColor& check)
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(centre, 9, 9);
        QPainterPath tick;
        tick.moveTo(centre + QPointF(-4, 0.2));
        tick.lineTo(centre + QPointF(-1.2, 3));
        tick.lineTo(centre + QPointF(4.2, -2.8));
        // The brush still holds the circle's colour, and drawPath would fill the open tick as if
        // its ends were joined.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(check, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
    // sizeHint and paintEvent both take their fonts from these two functions, so the measured
    // heights match the drawn ones.
    static QFont nameFont() { return UiFont::system(13, QFont::DemiBold); }
    static QFont lineFont() { return UiFont::system(11, QFont::Medium); }

    Grade grade_;
    bool earned_;
    SpeedUnit unit_;
};

// A way on: icon, title and subtitle on a rounded card that takes the click
// anywhere; highlighted while selected. Checkable, but a click only asks to
// be selected (the screen decides).
class ChoiceCard final : public QAbstractButton, public AccessibleControl {
public:
    ChoiceCard(GraduationChoice choice, QWidget* parent = nullptr) : QAbstractButton(parent), choice_(choice)
    {
        setCheckable(true);
        // Tab can reach the card, but a click does not move the keyboard focus to it.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A narrower card wraps its subtitle onto more lines, so the layout has to ask
        // heightForWidth instead of trusting one fixed height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    GraduationChoice choice() const { return choice_; }

    bool hasHeightForWidth() const override { return true; }
    // The 32 taken off the width is the padding of 16 on both sides, the same inner width
    // paintEvent uses. The fixed parts come to 96, to which one title line and the wrapped
    // subtitle are added; a card 240 wide wraps its subtitle at 208.
    int heightForWidth(int width) const override
    {
        return int(
            std::ceil(16 + 44 + 10 + QFontMetricsF(titleFont()).height() + 10 + subtitleHeight(width - 32) + 16));
    }
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    // Measures at the current width, so the minimum height follows the real wrapping; 240 serves
    // while the width is zero.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 240)}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override
    {
        return Graduation::choiceTitle(choice_) + QStringLiteral(", ") + Graduation::choiceSubtitle(choice_);
    }
    void addAccessibleState(QAccessible::State& state) const override
    {
        state.checkable = true;
        state.checked = isChecked();
    }
    // Goes through click(), so a press from assistive technology emits clicked and reaches the
    // screen's select just as the mouse does.
    bool accessiblePress() override
    {
        click();
        return true;
    }

protected:
    // The screen sets the checked state from its selection.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors colors = kit::colors();
        const bool selected = isChecked();
        const QColor tint = choice_ == GraduationChoice::keepLearning ? colors.learnAccent : practiceAccentColor();
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF card = QRectF(rect());
        const double border = selected ? 2 : 1;
        painter.fillPath(rounded(card, 14),
                         selected ? kit::withAlpha(colors.nextKeyHighlight, 0.12) : colors.cardBackground);
        painter.strokePath(rounded(card.adjusted(border / 2, border / 2, -border / 2, -border / 2), 14 - border / 2),
                           QPen(selected ? colors.nextKeyHighlight : colors.cardBorder, border));

        const QRectF icon(16, 16, 44, 44);
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? kit::withAlpha(tint, 0.22) : kit::withAlpha(colors.textUntyped, 0.08));
        painter.drawEllipse(icon);
        SymbolIcons::draw(painter, icon.center(),
                          choice_ == GraduationChoice::keepLearning ? symbol("graduationcap") : symbol("figure.run"),
                          20, SymbolWeight::medium, selected ? tint : kit::withAlpha(colors.textUntyped, 0.9));

        const double inner = width() - 32.0;
        double y = 16 + 44 + 10;
        const double titleHeight = QFontMetricsF(titleFont()).height();
        painter.setFont(titleFont());
        painter.setPen(colors.textUntyped);
        // The title is cut to one line because heightForWidth counts a single title line; only the
        // subtitle may wrap.
        const QString title =
            QFontMetricsF(titleFont()).elidedText(Graduation::choiceTitle(choice_), Qt::ElideRight, inner);
        painter.drawText(QRectF(16, y, inner, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
        y += titleHeight + 10;
        painter.setFont(subtitleFont());
        painter.setPen(colors.dashboardLabelDim);
        painter.drawText(QRectF(16, y, inner, subtitleHeight(inner)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         Graduation::choiceSubtitle(choice_));
    }

private:
    static QFont titleFont() { return UiFont::system(16, QFont::DemiBold); }
    static QFont subtitleFont() { return UiFont::system(13); }
    // Measures the wrapped subtitle in a box 1e6 high, so only the width limits it. The width is
    // held at 1 or more because the caller's width - 32 is zero or negative for a card 32 wide or
    // less.
    double subtitleHeight(double width) const
    {
        return QFontMetricsF(subtitleFont())
            .boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::AlignLeft | Qt::TextWordWrap,
                          Graduation::choiceSubtitle(choice_))
            .height();
    }

    GraduationChoice choice_;
};

// The 1 pt line between the grades and the choices, 4 pt in from the sides.
class Divider final : public QWidget {
public:
    Divider()
    {
        // 8 above and 8 below the line make 17 in all, which is why paintEvent puts the line at y
        // 8.
        setFixedHeight(1 + 2 * 8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(4, 8, width() - 8, 1), kit::withAlpha(kit::colors().cardBorder, 0.7));
    }
};

// Makes a row without a parent; adding it to the content column gives it and its cards their
// owner. The equal split comes from the stretch of 1 each card is added with and from the cards'
// Ignored width policy.
QHBoxLayout* equalRow(int spacing, int top)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, top, 0, 0);
    row->setSpacing(spacing);
    return row;
}

}  // namespace

GraduationCompletionView::GraduationCompletionView(GraduationState state, GraduationActions actions,
                                                   GraduationChoice selection, SpeedUnit speedUnit,
                                                   std::unique_ptr<CelebrationChimes> chimes,
                                                   CelebrationServices services, QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      actions_(std::move(actions)),
      selection_(selection),
      chimes_(std::move(chimes)),
      services_(services)
{
    kit::ensureInstalled();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // Has to run before the next statement, which dereferences the scheduler; beginCelebration
    // later does the same with the prefs and the announcer.
    services_.fillIn(this, ownAnnouncer_);
    confettiTask_ = std::make_unique<ScheduledItem>(*services_.scheduler);

    // The primary button's closure calls confirmChoice instead of holding one way on, so it acts
    // on the selection at the moment of the press.
    auto* row = new CelebrationActionRow({actions_.onBack,
                                          Graduation::choiceTitle(selection_),
                                          [this] { confirmChoice(); },
                                          std::nullopt,
                                          std::nullopt,
                                          {}});
    primary_ = row->primaryButton();
    scaffold_ = new CelebrationScaffold(kGraduationCardWidth, kGraduationCardSpacing,
                                        CardTransition::scaleOpacity(0.96), buildContent(speedUnit), row, this);
    // Needs both primary_ and the choice cards, which buildContent creates while the scaffold's
    // arguments are evaluated, so it comes last.
    showSelection();
}

// The scheduled confetti closure captures this, so it is cancelled before the members it uses are
// destroyed.
GraduationCompletionView::~GraduationCompletionView()
{
    endCelebration();
}

QWidget* GraduationCompletionView::buildContent(SpeedUnit speedUnit)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    const auto textColor = [] { return kit::colors().textUntyped; };
    header->addWidget(new KitText({{Graduation::titleText(state_), UiFont::system(28, QFont::DemiBold), textColor}},
                                  QAccessible::Heading, Qt::AlignHCenter));
    header->addWidget(new KitText({{Graduation::subtitleText(state_), UiFont::system(17), textColor}},
                                  QAccessible::StaticText, Qt::AlignHCenter));
    column->addLayout(header);

    QHBoxLayout* grades = equalRow(10, 14);
    // Cards are appended in the order of allGrades, which is also the order of the enum's values.
    // gradeCard depends on that, as it uses the grade's number as the index: honors is 1 and finds
    // the second card.
    for (Grade grade : Graduation::allGrades) {
        auto* card = new GradeCard(grade, Graduation::isEarned(grade, state_.finalTest), speedUnit);
        gradeCards_.append(card);
        grades->addWidget(card, 1, Qt::AlignTop);
    }
    column->addLayout(grades);
    column->addWidget(new Divider);

    QHBoxLayout* choices = equalRow(14, 0);
    // allChoices starts with keepLearning, and choiceCard relies on it when it maps that choice to
    // index 0 and the other to 1.
    for (GraduationChoice choice : Graduation::allChoices) {
        auto* card = new ChoiceCard(choice);
        // Clicks go to select and not to setSelection, because a user's choice must also be
        // reported to the caller.
        connect(card, &QAbstractButton::clicked, this, [this, choice] { select(choice); });
        choiceCards_.append(card);
        choices->addWidget(card, 1, Qt::AlignTop);
    }
    column->addLayout(choices);
    return content;
}

QWidget* GraduationCompletionView::choiceCard(GraduationChoice choice) const
{
    return choiceCards_.value(choice == GraduationChoice::keepLearning ? 0 : 1);
}

QWidget* GraduationCompletionView::gradeCard(Grade grade) const
{
    // value() gives null for an index outside the list instead of failing.
    return gradeCards_.value(int(grade));
}

void GraduationCompletionView::setSelection(GraduationChoice choice)
{
    if (choice == selection_)
        return;
    selection_ = choice;
    showSelection();
}

// Stores and shows the choice before calling onSelect, so a caller that answers with setSelection
// and the same value finds it equal and the exchange stops there. A click on the card already
// selected calls nothing.
void GraduationCompletionView::select(GraduationChoice choice)
{
    const bool changed = choice != selection_;
    selection_ = choice;
    showSelection();
    if (changed && actions_.onSelect)
        actions_.onSelect(choice);
}

void GraduationCompletionView::showSelection()
{
    // The cards are not auto-exclusive and do not check themselves, so this loop is what keeps
    // exactly one of them checked. The cast relies on buildContent putting only ChoiceCard objects
    // in the list.
    for (QWidget* card : choiceCards_) {
        auto* choice = static_cast<ChoiceCard*>(card);
        choice->setChecked(choice->choice() == selection_);
        choice->update();
    }
    primary_->setTitle(Graduation::choiceTitle(selection_));
}

void GraduationCompletionView::confirmChoice()
{
    // Either callback may be empty, in which case confirming does nothing.
    const auto& action = selection_ == GraduationChoice::practice ? actions_.onGoToPractice : actions_.onKeepLearning;
    if (action)
        action();
}

void GraduationCompletionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt shows again after a minimise; the steps run once per screen.
    if (!appeared_)
        beginCelebration();
}

void GraduationCompletionView::beginCelebration()
{
    // Set before anything else, so a show event that arrives while the steps below run does not
    // start them again.
    appeared_ = true;
    const bool reduceMotion = services_.prefs->reduceMotion();
    scaffold_->animateIn(reduceMotion ? Motion::immediate() : Motion::easeOut(0.3));
    // Start Practicing every time, whatever the caller held; the caller hears
    // of it even when its value was practice already.
    selection_ = GraduationChoice::practice;
    showSelection();
    if (actions_.onSelect)
        actions_.onSelect(selection_);
    if (chimes_)
        chimes_->play(kChimeOpening);
    // Spoken as one text, headline and subtitle together, so a listener also hears the grade named
    // in an upgrade's subtitle.
    services_.announcer->announce(Graduation::announcement(state_));
    // Under Reduce Motion the card appears without an entrance, so there is nothing to wait for.
    // Otherwise the delay of 0.26 lets the confetti start just before the card's ease-out of 0.3
    // ends.
    if (reduceMotion)
        activateConfetti();
    else
        confettiTask_->schedule(kConfettiDelay, [this] { activateConfetti(); });
}

// Stops only a burst that is still waiting; confetti already on screen keeps running, since
// confetti_ is not touched. The test allows for a task that was never made.
void GraduationCompletionView::endCelebration()
{
    if (confettiTask_)
        confettiTask_->cancel();
}

void GraduationCompletionView::activateConfetti()
{
    // An existing confetti view makes a further call do nothing, so the burst and its chime are
    // not doubled.
    if (confetti_)
        return;
    // The chime is passed along as a callback, so the confetti view decides when it sounds, not
    // this method.
    confetti_ = showCornerConfetti(this, services_.scheduler, services_.random, services_.prefs, kConfettiPerCorner, 0,
                                   [this] { playConfettiChime(); });
}

void GraduationCompletionView::playConfettiChime()
{
    // The chimes are optional; without them the celebration runs silently.
    if (chimes_)
        chimes_->play(kChimeConfetti);
}

}  // namespace tavlo
