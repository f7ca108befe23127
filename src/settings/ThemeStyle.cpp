#include "settings/ThemeStyle.h"

#include "settings/ThemeManager.h"

#include <QFontDatabase>

namespace tavlo {
namespace {

ThemeColors colorsInForce()
{
    return ThemeManager::shared().effectiveThemeId().colors();
}

QColor lightOrDark(QRgb light, QRgb dark)
{
    return QColor::fromRgb(colorsInForce().isLight ? light : dark);
}

// The shared fonts are never destroyed: a QFont must not outlive the font
// cache it points into, which goes with the application object.
QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

QColor accuracyBandColor(double accuracy)
{
    const ThemeColors colors = colorsInForce();
    // NaN fails both comparisons and lands in the low band.
    if (accuracy >= 95)
        return colors.accuracyGood;
    if (accuracy >= 85)
        return colors.accuracyMedium;
    return colors.accuracyLow;
}

QColor onboardingAccentColor()
{
    return lightOrDark(qRgb(154, 110, 0), qRgb(255, 224, 120));
}

QColor onboardingCardFill()
{
    return lightOrDark(qRgb(229, 229, 228), qRgb(41, 40, 39));
}

QColor onboardingCardStroke()
{
    return lightOrDark(qRgb(223, 223, 222), qRgb(59, 58, 58));
}

const QFont& keyCapLabelFont()
{
    static const QFont* font = new QFont(systemFont(14, QFont::Medium));
    return *font;
}

const QFont& keyCapSecondaryFont()
{
    static const QFont* font = new QFont(systemFont(11, QFont::Medium));
    return *font;
}

const QFont& keyCapCaptionFont()
{
    static const QFont* font = new QFont(systemFont(10, QFont::Normal));
    return *font;
}

const QFont& controlLabelFont()
{
    static const QFont* font = new QFont(systemFont(14, QFont::Normal));
    return *font;
}

}  // namespace tavlo
