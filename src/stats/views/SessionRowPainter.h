#pragma once

#include "settings/SpeedUnit.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace tavlo {

struct SessionSummary;

// The cells of the session history rows: the twelve of the All history and
// learn rows in column order, then the practice row's own.
enum class SessionColumn {
    date,
    mode,
    session,
    drill,
    language,
    stars,
    speed,
    accuracy,
    typos,
    consistency,
    topTypos,
    chevron,
    wordSet,    // practice: the word set's short label
    modifiers,  // practice: SessionModifierIcons
    duration,   // practice: "∞" or "30s"
};

// What a row looks like beyond its session.
struct SessionRowState {
    bool showMode = true;
    bool isLoading = false;
    bool isStriped = false;
    bool isHovered = false;
    SpeedUnit speedUnit = SpeedUnit::wpm;
};

// Paints one session row cell by cell, reading the theme at each paint.
// Every cell pads its content by 10 horizontally and 5 vertically (the
// chevron 2 leading, 6 trailing, 5 vertically) and aligns it as its
// column does. GUI thread.
namespace SessionRowPainter {

// The one height of every row: a chip cell's, the tallest kind.
int rowHeight();
// The column's alignment in the table: leading up to LANG, centred stars,
// trailing figures.
Qt::Alignment alignment(SessionColumn column);
// The padding of a column's cells and header cells.
QMarginsF padding(SessionColumn column);
// The text of a plain text cell (date, language, figures, word set, duration);
// empty for the others.
QString cellText(SessionColumn column, const SessionSummary& session, SpeedUnit unit);
// The natural width of a cell, padding included. The language cell is
// elided, so a table gives it the spare width instead.
qreal cellWidth(SessionColumn column, const SessionSummary& session, SpeedUnit unit);
// Behind every cell: rowActive at 85 % while hovered, else at 30 % when
// striped, else nothing.
std::optional<QColor> backgroundColor(const SessionRowState& state);
// One cell, its background included. The mode cell paints only its
// background when the row does not show the mode.
void paintCell(QPainter& painter, const QRectF& rect, SessionColumn column, const SessionSummary& session,
               const SessionRowState& state);
// The chevron's colour: dashboardLabel at 90 % while loading, 30 % else.
QColor chevronColor(bool isLoading);
// The session cell's fallback text colour: learnAccent for learn rows,
// dashboardPrimary at 90 % else.
QColor sessionTextColor(const SessionSummary& session);
bool isLearnRow(const SessionSummary& session);

}  // namespace SessionRowPainter

}  // namespace tavlo
