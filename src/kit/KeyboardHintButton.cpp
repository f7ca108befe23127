/*
 * Paints a flat button made of a symbol followed by three runs of text: label, dash and accent
 * text. runs() is the single source of the texts, fonts and widths, which sizeHint() adds up and
 * paintEvent() walks from left to right, so both agree on the layout. The runs are measured afresh
 * on each call, so setTexts() has no cached widths to clear.
 */
#include "kit/KeyboardHintButton.h"

#include "kit/KitStyle.h"
#include "kit/SymbolIcons.h"
#include "kit/UiFont.h"
#include "platform/Localized.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace tavlo {
namespace {

constexpr qreal kHintPadX = 8;
constexpr qreal kHintPadY = 4;
constexpr qreal kHintSpacing = 6;
constexpr qreal kSymbolPx = 12;
constexpr qreal kHintRadius = 6;

QString dash()
{
    return localized(QStringLiteral("—"), QStringLiteral("—"));
}

}  // namespace

KeyboardHintButton::KeyboardHintButton(QString symbolName, QString label, QString accentText,
                                       qreal symbolBaselineOffset, std::function<void()> action, QWidget* parent)
    : KitControl(parent),
      symbol_(std::move(symbolName)),
      label_(std::move(label)),
      accentText_(std::move(accentText)),
      symbolBaselineOffset_(symbolBaselineOffset),
      action_(std::move(action))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyboardHintButton::setTexts(const QString& label, const QString& accentText)
{
    label_ = label;
    accentText_ = accentText;
    // The size policy is fixed, so the button gets a new width only if the layout is asked to read
    // the size hint again.
    updateGeometry();
    update();
}

std::vector<KeyboardHintButton::Run> KeyboardHintButton::runs() const
{
    const QFont regular = UiFont::system(14);
    const QFont medium = UiFont::system(14, QFont::Medium);
    std::vector<Run> all;
    // The order matters: paintEvent() picks the accent colour by position, for index 2. Widths are
    // rounded up, so each run starts a whole number of pixels after the one before.
    for (const auto& [text, font] :
         {std::pair{label_, regular}, std::pair{dash(), regular}, std::pair{accentText_, medium}})
        all.push_back({text, font, std::ceil(QFontMetricsF(font).horizontalAdvance(text))});
    return all;
}

QSize KeyboardHintButton::sizeHint() const
{
    // Each run brings its own leading gap, which also separates the symbol from the label. Runs of
    // 50, 14 and 40 give 8 + 12 + (6 + 50) + (6 + 14) + (6 + 40) + 8 = 150. An empty text still
    // costs its gap of 6.
    qreal width = kHintPadX + kSymbolPx;
    for (const Run& run : runs())
        width += kHintSpacing + run.width;
    width += kHintPadX;
    const qreal height = kHintPadY + QFontMetricsF(UiFont::system(14)).height() + kHintPadY;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QString KeyboardHintButton::accessibleText() const
{
    return QStringList{label_, dash(), accentText_}.join(u' ');
}

void KeyboardHintButton::paintEvent(QPaintEvent*)
{
    const ThemeColors colors = kit::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF all = rect();
    if (isHovered())
        kit::fillRounded(painter, all, kHintRadius, QColor(255, 255, 255, 20));
    qreal x = kHintPadX;
    // The symbol is centred on the button's height and then shifted by the caller's offset, where
    // a positive value moves it down.
    SymbolIcons::draw(painter, QPointF(x + kSymbolPx / 2, all.height() / 2 + symbolBaselineOffset_), symbol_, kSymbolPx,
                      SymbolWeight::regular, colors.menuIconInactive);
    x += kSymbolPx;
    const std::vector<Run> parts = runs();
    for (size_t i = 0; i < parts.size(); ++i) {
        // Advances by the same gap and width that sizeHint() adds up. The extra pixel in the text
        // rectangle is slack for the drawing only and is not carried into x.
        x += kHintSpacing;
        painter.setFont(parts[i].font);
        painter.setPen(i == 2 ? colors.learnAccent : colors.textUntyped);
        painter.drawText(QRectF(x, 0, parts[i].width + 1, all.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         parts[i].text);
        x += parts[i].width;
    }
    if (hasFocus())
        kit::focusRing(painter, all, kHintRadius);
}

void KeyboardHintButton::activate()
{
    if (action_) {
        // Calls a copy, so the callable and what it captured stay alive even if the action deletes
        // this button while it runs. Nothing may touch a member after the call for the same
        // reason.
        const auto action = action_;
        action();
    }
}

}  // namespace tavlo
