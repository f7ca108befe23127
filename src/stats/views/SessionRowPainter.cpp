/*
 * Measures and paints the cells of a session row, one column kind at a time. paintCell() fills the
 * background, removes the column's padding and hands the rest to the drawing for that kind, while
 * cellWidth() adds the same padding to the content's size. Both sides share the text, label, badge
 * and chip helpers, so a change in one of these moves measurement and drawing together. A new
 * column kind needs a look at every switch here. The painter keeps no row state; callers pass the
 * summary and the SessionRowState.
 */
#include "stats/views/SessionRowPainter.h"

#include "kit/Accent.h"
#include "kit/KitStyle.h"
#include "kit/SessionKeyChip.h"
#include "kit/StarRatingView.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "learn/LearnEngine.h"
#include "model/SessionSummary.h"
#include "platform/Localized.h"
#include "stats/PracticeRowText.h"
#include "stats/SessionFormatters.h"
#include "stats/SessionRowText.h"
#include "stats/views/LessonLabelChips.h"
#include "stats/views/SessionModifierIcons.h"
#include "stats/views/SessionTableCells.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlo::SessionRowPainter {
namespace {

constexpr qreal kCellPadX = 10;
constexpr qreal kCellPadY = 5;
constexpr qreal kBadgePadX = 5;
constexpr qreal kBadgePadY = 1;
constexpr qreal kBadgeRadius = 4;
constexpr qreal kRowStarSize = 7;
constexpr qreal kRowStarSpacing = 1;
constexpr qreal kChevronSize = 9;
// Used for both the measured size and the drawing; different limits would make the column too
// narrow or too wide.
constexpr int kDrillMaxChips = 3;

QFont badgeFont()
{
    return UiFont::system(10, QFont::Medium);
}

QString badgeText(const SessionSummary& session)
{
    return isLearnRow(session) ? localized(QStringLiteral("mode.learn"), QStringLiteral("Learn"))
                               : localized(QStringLiteral("mode.practice"), QStringLiteral("Practice"));
}

// Gives contentSize() the column width and paintBadge() the rectangle to fill, so the text has 5
// of padding on each side in both.
QSizeF badgeSize(const SessionSummary& session)
{
    const QFontMetricsF fm(badgeFont());
    return {fm.horizontalAdvance(badgeText(session)) + 2 * kBadgePadX, fm.height() + 2 * kBadgePadY};
}

LessonLabelChips::Look sessionCellLook(const SessionSummary& session, const ThemeColors& colors)
{
    return {kit::withAlpha(practiceAccentColor(), 0.55), colors.keyLabel, sessionTextColor(session),
            SessionTableCells::cellFont()};
}

// Resolves the label for measuring and painting alike, so the column is sized for the same chips
// or text that are drawn.
SessionRowText::LessonLabel sessionLabel(const SessionSummary& session)
{
    // Practice rows pass no stage, so they never show chips.
    return SessionRowText::resolveLessonLabel(isLearnRow(session) ? session.learnGroupIndex : std::nullopt,
                                              session.language, session.contentLabel());
}

}  // namespace

// Returns the text of the kinds that are drawn as plain text. Badges, chips, stars and symbols
// give an empty string and have their own sizes in contentSize(). The unit affects the speed text
// and is also passed on for the duration cell.
QString cellText(SessionColumn column, const SessionSummary& session, SpeedUnit unit)
{
    switch (column) {
    case SessionColumn::date:
        return sessionDateTimeText(session.date);
    case SessionColumn::language:
        return session.languageLayoutLabel();
    case SessionColumn::speed:
        return SessionRowText::speed(session.wpm, unit);
    case SessionColumn::accuracy:
        return SessionRowText::accuracy(session);
    case SessionColumn::typos:
        // The cast makes the argument match %lld, and the number gets no group separators.
        return QString::asprintf("%lld", static_cast<long long>(session.incorrectChars));
    case SessionColumn::consistency:
        return SessionRowText::consistency(session.consistency);
    case SessionColumn::wordSet:
        return wordSetShortLabel(session.wordSetId);
    case SessionColumn::duration:
        return practiceRowCells(session, unit).duration;
    default:
        return {};
    }
}

namespace {

// Gives the size without padding. A kind not listed is measured as its cellText() in the cell
// font, so a new graphic kind needs its own case or it would count as having no width.
QSizeF contentSize(SessionColumn column, const SessionSummary& session, SpeedUnit unit)
{
    switch (column) {
    // The badge is measured even when the row state hides it, because no state reaches this
    // function; the column keeps its width either way.
    case SessionColumn::mode:
        return badgeSize(session);
    case SessionColumn::session:
        return LessonLabelChips::size(sessionLabel(session), SessionTableCells::cellFont());
    case SessionColumn::drill:
        return SessionDrillChips::size(session.drilledLetters, kDrillMaxChips);
    case SessionColumn::stars:
        return StarRatingView::sizeFor(kRowStarSize, kRowStarSpacing);
    case SessionColumn::topTypos:
        return TypoKeysCell::size(session.topTypoChips);
    case SessionColumn::chevron:
        return {kChevronSize, kChevronSize};
    case SessionColumn::modifiers:
        return SessionModifierIcons::size();
    default: {
        const QFontMetricsF fm(SessionTableCells::cellFont());
        return {fm.horizontalAdvance(cellText(column, session, unit)), fm.height()};
    }
    }
}

// `flags`: the column's alignment, and Qt::TextDontClip for a text that
// keeps its natural width.
void paintText(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color, int flags)
{
    painter.setFont(SessionTableCells::cellFont());
    painter.setPen(color);
    painter.drawText(rect, flags | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void paintBadge(QPainter& painter, const QRectF& rect, const SessionSummary& session, const ThemeColors& colors)
{
    const QColor tint = isLearnRow(session) ? colors.learnAccent : colors.accentActive;
    // The rectangle may be larger than the badge, so the badge is placed in it by the mode
    // column's alignment and keeps its natural size.
    const QRectF badge = SessionTableCells::placed(rect, badgeSize(session), alignment(SessionColumn::mode));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::withAlpha(tint, 0.15));
    painter.drawRoundedRect(badge, kBadgeRadius, kBadgeRadius);
    painter.setFont(badgeFont());
    painter.setPen(tint);
    painter.drawText(badge, Qt::AlignCenter | Qt::TextDontClip, badgeText(session));
}

}  // namespace

// The comparison is exact and case-sensitive. It decides the badge's text and tint, the session
// text colour and whether a lesson stage is passed on for chips.
bool isLearnRow(const SessionSummary& session)
{
    return session.wordSetId == QLatin1String("learn");
}

QColor sessionTextColor(const SessionSummary& session)
{
    const ThemeColors colors = kit::colors();
    return isLearnRow(session) ? colors.learnAccent : kit::withAlpha(colors.dashboardPrimary, 0.9);
}

// A loading row shows its chevron at 0.9 alpha instead of 0.3, so it stands out while the session
// is being fetched.
QColor chevronColor(bool isLoading)
{
    return kit::withAlpha(kit::colors().dashboardLabel, isLoading ? 0.9 : 0.3);
}

// Every row gets this one height, whatever it contains. It is computed on the first call and then
// kept, so later font changes do not alter it, and the first call needs a running GUI application
// for its font metrics.
int rowHeight()
{
    static const int height = [] {
        const QFontMetricsF text(SessionTableCells::cellFont());
        const QFontMetricsF badge(badgeFont());
        // Takes the tallest of a letter chip, the space chip, plain text and the badge; both chips
        // are measured because the space word uses another font size. A tallest content of 18
        // gives a row of 18 + 2 * 5 = 28.
        const qreal content = std::max({qreal(SessionKeyChip::sizeFor(QStringLiteral("W"), 11).height()),
                                        qreal(SessionKeyChip::sizeFor(QStringLiteral(" "), 11).height()), text.height(),
                                        badge.height() + 2 * kBadgePadY});
        return static_cast<int>(std::ceil(content + 2 * kCellPadY));
    }();
    return height;
}

Qt::Alignment alignment(SessionColumn column)
{
    switch (column) {
    case SessionColumn::stars:
        return Qt::AlignHCenter;
    case SessionColumn::speed:
    case SessionColumn::accuracy:
    case SessionColumn::typos:
    case SessionColumn::consistency:
    case SessionColumn::topTypos:
    case SessionColumn::duration:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The chevron has narrower side margins: its column comes to 2 + 9 + 6 = 17 wide, where the usual
// padding would give 29.
QMarginsF padding(SessionColumn column)
{
    if (column == SessionColumn::chevron)
        return {2, kCellPadY, 6, kCellPadY};
    return {kCellPadX, kCellPadY, kCellPadX, kCellPadY};
}

qreal cellWidth(SessionColumn column, const SessionSummary& session, SpeedUnit unit)
{
    const QMarginsF pad = padding(column);
    // Rounding up keeps a fraction of a pixel from being cut off: 41.3 of text plus 20 of padding
    // gives 62, not 61.
    return std::ceil(contentSize(column, session, unit).width() + pad.left() + pad.right());
}

// Hover is tested first, so a hovered striped row gets the 0.85 tint alone and not both layers. An
// empty result leaves what is already behind the cell.
std::optional<QColor> backgroundColor(const SessionRowState& state)
{
    if (state.isHovered)
        return kit::withAlpha(kit::colors().rowActive, 0.85);
    if (state.isStriped)
        return kit::withAlpha(kit::colors().rowActive, 0.3);
    return std::nullopt;
}

void paintCell(QPainter& painter, const QRectF& rect, SessionColumn column, const SessionSummary& session,
               const SessionRowState& state)
{
    painter.save();
    // The fill covers the full cell, before padding is removed, so neighbouring cells form one
    // unbroken band across the row.
    if (const auto background = backgroundColor(state))
        painter.fillRect(rect, *background);
    const ThemeColors colors = kit::colors();
    const QRectF inner = rect.marginsRemoved(padding(column));
    const Qt::Alignment align = alignment(column);
    const QColor textColor = kit::withAlpha(colors.dashboardPrimary, 0.8);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // There is no default case: a kind without a case here would show only its background.
    switch (column) {
    case SessionColumn::date:
        // The date keeps its natural width: never elided.
        paintText(painter, inner, cellText(column, session, state.speedUnit), textColor, int(align) | Qt::TextDontClip);
        break;
    case SessionColumn::mode:
        // With the mode hidden the cell stays in place and shows just the background.
        if (state.showMode)
            paintBadge(painter, inner, session, colors);
        break;
    case SessionColumn::session:
        LessonLabelChips::paint(painter, inner, sessionLabel(session), sessionCellLook(session, colors), align);
        break;
    case SessionColumn::drill:
        SessionDrillChips::paint(painter, inner, session.drilledLetters, kDrillMaxChips, align);
        break;
    case SessionColumn::language: {
        const QFontMetricsF fm(SessionTableCells::cellFont());
        // This text is shortened with an ellipsis to fit the width inside the padding, so a narrow
        // column does not cut through a letter.
        const QString text = fm.elidedText(session.languageLayoutLabel(), Qt::ElideRight, inner.width());
        paintText(painter, inner, text, colors.dashboardLabelDim, int(align));
        break;
    }
    case SessionColumn::stars: {
        const QRectF box =
            SessionTableCells::placed(inner, StarRatingView::sizeFor(kRowStarSize, kRowStarSpacing), align);
        // The rating is worked out at each paint from the stored wpm and accuracy, so the
        // displayed speed unit has no effect on it.
        StarRatingView::paint(painter, box.topLeft(), LearnEngine::stars(session.wpm, session.accuracy), kRowStarSize,
                              kRowStarSpacing, 0.35, colors.textUntyped);
        break;
    }
    case SessionColumn::typos:
        paintText(painter, inner, cellText(column, session, state.speedUnit),
                  SessionRowText::typoColor(session.incorrectChars, colors), int(align));
        break;
    case SessionColumn::speed:
    case SessionColumn::accuracy:
    case SessionColumn::consistency:
    case SessionColumn::duration:
        paintText(painter, inner, cellText(column, session, state.speedUnit), textColor, int(align));
        break;
    case SessionColumn::wordSet:
        // A custom text's name, drawn as plain text at its full width.
        paintText(painter, inner, cellText(column, session, state.speedUnit), kit::withAlpha(colors.accentActive, 0.9),
                  int(align) | Qt::TextDontClip);
        break;
    case SessionColumn::modifiers:
        SessionModifierIcons::paint(painter, inner, session, align);
        break;
    case SessionColumn::topTypos:
        TypoKeysCell::paint(painter, inner, session.topTypoChips, align);
        break;
    case SessionColumn::chevron: {
        // Centring is set here directly, since alignment() answers left for this column. At the
        // measured width of 17 the inner area is exactly 9 and both agree; in a wider column the
        // chevron sits in the middle.
        const QRectF box = SessionTableCells::placed(inner, QSizeF(kChevronSize, kChevronSize), Qt::AlignHCenter);
        SymbolIcons::draw(painter, box.center(), symbol("chevron.right"), kChevronSize, SymbolWeight::medium,
                          chevronColor(state.isLoading));
        break;
    }
    }
    // Undoes the pen, font, brush and render hints, so one cell's settings do not carry over to
    // the next cell drawn with this painter.
    painter.restore();
}

}  // namespace tavlo::SessionRowPainter
