#pragma once

#include <QUrl>
#include <optional>

class QMessageBox;
class QWidget;

namespace tavlo {

class ReviewPromptService;

// Our own request for a rating: a small non-modal box, "Rate Tavlo…" and
// "Not Now". Only the click on "Rate Tavlo…" opens `page`; the box itself
// opens nothing. Freed when closed.
QMessageBox* makeReviewPromptDialog(const QUrl& page, QWidget* parent);

// The main window's first show: with a review page, the service's action
// shows the box over `window` (one at a time); without one, no action, so
// the service only keeps its counters. Then the first launch is recorded.
void installReviewPrompt(QWidget* window, ReviewPromptService& service, const std::optional<QUrl>& page);
// The app's service and the build's review page.
void installReviewPrompt(QWidget* window);

}  // namespace tavlo
