#pragma once

#include <QRectF>
#include <QString>
#include <array>

class QPainter;

namespace tavlo {

struct SessionSummary;

// A practice session's text options as three symbols ("abc", "number",
// "exclamationmark.questionmark"), 10 px semibold, each centred in an
// 18 × 14 frame, no gap: accentActive when the session had the option,
// dashboardLabelFaint when not. Each frame has its own hover text. GUI
// thread.
namespace SessionModifierIcons {

QSizeF size();
// The three frames within `rect`, placed by `alignment`, centred vertically.
std::array<QRectF, 3> frames(const QRectF& rect, Qt::Alignment alignment);
void paint(QPainter& painter, const QRectF& rect, const SessionSummary& session, Qt::Alignment alignment);
// The hover text of the frame under `point`; empty outside the frames.
QString toolTipAt(const QRectF& rect, Qt::Alignment alignment, const SessionSummary& session, const QPointF& point);

}  // namespace SessionModifierIcons

}  // namespace tavlo
