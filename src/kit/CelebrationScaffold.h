#pragma once

#include "kit/Tween.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tavlo {

struct ThemeColors;

// How the card enters and leaves: a fade, or a fade with a scale from
// `fromScale` about the card's centre.
struct CardTransition {
    enum class Kind { opacity, scaleOpacity };
    Kind kind = Kind::opacity;
    double fromScale = 1;

    static CardTransition opacity() { return {}; }
    static CardTransition scaleOpacity(double fromScale) { return {Kind::scaleOpacity, fromScale}; }
};

// The dimming behind a celebration dialog: black at 0.12 in a light theme,
// 0.28 in a dark one.
namespace CelebrationBackdrop {
QColor color(const ThemeColors& colors);
}

// The card's look: a soft shadow, then three rounded rectangles of radius 20
// (windowBackground, nextKeyHighlight at 0.06, a 1 px inside border in
// keyBorder at 0.55 light or 0.30 dark). The shadow is a blurred image of
// the card's shape made at the device size of the painter's device and kept
// until the size, the theme's lightness or the ratio changes.
class CelebrationCardBackground {
public:
    static constexpr qreal kRadius = 20;
    static constexpr qreal kShadowRadius = 28;
    static constexpr qreal kShadowOffsetY = 12;

    void paintShadow(QPainter& painter, const QRectF& card);
    static void paintLayers(QPainter& painter, const QRectF& card);
    static qreal borderAlpha(const ThemeColors& colors);
    static qreal shadowAlpha(const ThemeColors& colors);

    // The cached shadow (tests).
    const QImage& shadowImage() const { return shadow_; }

private:
    QImage shadow_;
    QSizeF shadowCardSize_;
    bool shadowLight_ = false;
};

// The frame of every celebration and introduction dialog: an overlay over
// its whole host with a dimming backdrop and a card centred 25 px above the
// middle, holding `content` above `actions` (`contentSpacing` apart). The
// content column is at most `maxWidth` wide, with 28 px inside the card on
// the sides and top, 21 at the bottom, and 28 px of margin to the host's
// sides. animateIn and animateOut fade the backdrop and run the card's
// transition on the caller's curve; meanwhile the card is drawn from a
// snapshot. Takes no focus. GUI thread.
class CelebrationScaffold final : public QWidget {
    Q_OBJECT
public:
    CelebrationScaffold(qreal maxWidth, qreal contentSpacing, CardTransition transition, QWidget* content,
                        QWidget* actions, QWidget* host = nullptr);
    ~CelebrationScaffold() override;

    void animateIn(const Motion& curve);
    // `done` runs once the card and the backdrop are gone (at once for an
    // immediate motion).
    void animateOut(const Motion& curve, std::function<void()> done = {});

    QWidget* card() const { return card_; }
    QRect cardGeometry() const;
    // 0 hidden to 1 shown: the backdrop's fade and the card's transition.
    double presence() const { return presence_.value(); }
    bool isTransitioning() const { return transitioning_; }
    const CelebrationCardBackground& cardBackground() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCard();
    void runTransition(double target, const Motion& curve, std::function<void()> done);
    void finishTransition();

    qreal maxWidth_;
    CardTransition transition_;
    QWidget* card_;
    CelebrationCardBackground background_;
    Tween presence_{1};
    bool transitioning_ = false;
    QImage snapshot_;
    std::function<void()> done_;
};

}  // namespace tavlo
