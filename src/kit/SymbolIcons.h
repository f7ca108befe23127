#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;

namespace tavlo {

// A symbol name as the interface names it ("chevron.down"). Call sites write
// it as a literal through this function, so a test can find every name used
// in the sources and check that the icon table has it.
inline QString symbol(const char* name)
{
    return QString::fromLatin1(name);
}

enum class SymbolWeight { regular, medium, semibold, bold };

// The interface's symbols: SVGs of the "icons" resources named by the table
// "symbols.json" (symbol name → file, filled or not), rendered at the size,
// weight, colour and device pixel ratio asked. Up to medium the regular
// file, semibold and bold the bold one; a filled row has one file. An
// unknown name draws a small rounded square and warns once. GUI thread.
namespace SymbolIcons {

// The drawing covers a square of px × kMargin logical pixels: the glyph
// itself is about px high, the rest is the icon set's own margin.
inline constexpr qreal kMargin = 1.15;

// ceil(px × kMargin × dpr) device pixels square, with that ratio set; cached
// by all five arguments.
QPixmap pixmap(const QString& name, qreal px, SymbolWeight weight, const QColor& color, qreal dpr);
// Draws the symbol centred on `centre` at the ratio of the painter's device.
void draw(QPainter& painter, const QPointF& centre, const QString& name, qreal px, SymbolWeight weight,
          const QColor& color);
// An icon that renders at whatever size and scale it is asked for.
QIcon icon(const QString& name, SymbolWeight weight, const QColor& color);

bool has(const QString& name);
QStringList names();
// The resource files a name draws from (one for a filled row, else the
// regular and the bold one); empty for an unknown name.
QStringList files(const QString& name);

// The device pixel ratios at which `name` has been drawn so far (tests).
QList<qreal> drawnRatios(const QString& name);
// Tests: forgets the table and the cached images (after the resource root
// changed).
void resetForTests();

}  // namespace SymbolIcons

}  // namespace tavlo
