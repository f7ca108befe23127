#pragma once

#include "keyboard/views/HandOverlayDriver.h"
#include "keyboard/views/HandOverlayView.h"
#include "keyboard/views/KeyboardView.h"
#include "kit/Tween.h"

#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tavlo {

class AccessibilityPrefs;
class HandGlyphCache;
class KeyboardViewModel;
class ThemeManager;

// A key of the on-screen keyboard went down or up under the mouse.
using KeyCallback = std::function<void(quint16 keyCode)>;

// What the keyboard views are built with; each missing one is the app's own.
struct KeyboardViewServices {
    AccessibilityPrefs* prefs = nullptr;  // AccessibilityPrefs::shared()
    HandGlyphCache* glyphs = nullptr;     // HandGlyphCache::shared()
    ThemeManager* themes = nullptr;       // ThemeManager::shared()
    // Where the hand glyphs are decoded, so no paint waits for one: the
    // shared pool, ahead of its queue.
    WorkRunner glyphDecoder;
    // The main window's keyboard: its first appearance is the launch's
    // first frame, which shows the finger highlights and the first next-key
    // hint at once instead of fading them in.
    bool highlightsAtOnceOnFirstShow = false;
};

// The animated strengths of one cap (or of the ISO Return key), keyed by
// the key's id in the keyboard. A cap built anew (another layout) starts
// from scratch.
struct KeyCapAnimation {
    // What the layers were last told.
    struct Targets {
        bool isPressed = false;
        bool isSpentStep = false;
        bool isNext = false;
        bool isError = false;
        double hintDimFactor = 0;
        HintAnimSignal signal;
    };
    Targets last;
    bool seen = false;
    Tween pressed{1};
    Tween hintFill;
    Tween hintOutline;
    Tween hintPresence;
    Tween error;
    KeyOutlineStyle outline;

    KeyCapPresentation presentation() const;
};

// The on-screen keyboard with the hand overlay over it, drawn at its design
// size of 813 × 288 and scaled as a whole by 1.0, 1.2 or 1.5 to the width it
// is given. Its height follows the scale one layout pass after a resize.
// The scaled drawing starts 144 × (scale − 1) below its top edge and
// reaches as far below its bottom (overflow()); whoever places it paints
// that band with paintContent().
//
// Draws everything from the keyboard view model and two settings, keeps
// the animations of every cap and of the overlay, turns mouse presses on a
// cap (through the same scale) into key callbacks, hands the Reduce Motion
// preference to the model, and is the keyboard's one accessibility element,
// which announces the next key. Takes no keyboard focus. GUI thread; the
// model is held weakly.
class ScaledKeyboardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDesignWidth = 813;
    static constexpr double kKeyboardHeight = 288;
    static constexpr double kFillFraction = 0.62;
    static constexpr double kHintQuick = 0.3;
    static constexpr double kDimFade = HandOverlayDriver::kDimFade;
    static constexpr double kErrorFade = 0.7;
    // The id under which the ISO Return key keeps its state.
    static inline const QString kISOReturnId = QStringLiteral("iso_return");

    // The scale for an offered width: 1.0, 1.2 or 1.5.
    static double scaleForWidth(double width);

    ScaledKeyboardView(KeyboardViewModel* model, KeyboardViewServices services = {}, QWidget* parent = nullptr);
    ~ScaledKeyboardView() override;

    void setShowFingerHints(bool show);
    void setShowKeyboardHints(bool show);
    bool showFingerHints() const { return showFingerHints_; }
    bool showKeyboardHints() const { return showKeyboardHints_; }
    void setOnKeyDown(KeyCallback callback) { onKeyDown_ = std::move(callback); }
    void setOnKeyUp(KeyCallback callback) { onKeyUp_ = std::move(callback); }

    double scale() const { return scaleForWidth(width()); }
    // The height last reported for the scale: 288 until the first report.
    double computedHeight() const { return computedHeight_; }
    // How far the drawing reaches below the bottom edge.
    double overflow() const { return 144 * (scale() - 1); }
    // From design points to the widget's coordinates.
    QTransform designTransform() const;
    // Draws the keyboard in widget coordinates, also below the bottom edge,
    // limited to `clip` (widget coordinates).
    void paintContent(QPainter& painter, const QRectF& clip);

    // The mouse in widget coordinates; the container forwards its band here.
    void pressAt(const QPointF& position);
    void releaseMouse();
    // The id of the key a press at `position` would hit.
    std::optional<QString> keyIdAt(const QPointF& position) const;

    // State for inspection (tests, shots).
    const KeyCapAnimation* capAnimation(const QString& keyId) const;
    const HandOverlayAnimation& overlayAnimation() const { return overlay_.animation(); }
    const HandGlyphImages& handImages() const { return images_; }
    const KeyboardGeometry& keyboardGeometry() const { return geometry_; }
    // The latest announcement, also the accessibility element's description.
    const QString& announcement() const { return announcement_; }

Q_SIGNALS:
    void computedHeightChanged();
    // A part of the drawing changed (widget coordinates, may lie below the
    // bottom edge).
    void contentChanged(const QRectF& area);
    void announced(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct LayerTargets;

    void refresh();
    void syncLayers(KeyCapAnimation& state, const LayerTargets& targets, const QRectF& designRect);
    void appear();
    void announceNextKey();
    void reportHeight();
    void requestUpdate(const QRectF& designRect);
    // The whole drawing, the band below included.
    void updateAll();
    KeyCapAnimation& capState(const QString& keyId);

    QPointer<KeyboardViewModel> model_;
    AccessibilityPrefs* prefs_;
    HandGlyphCache* glyphs_;
    ThemeManager* themes_;
    bool showFingerHints_ = true;
    bool showKeyboardHints_ = true;
    KeyCallback onKeyDown_;
    KeyCallback onKeyUp_;
    double computedHeight_ = kKeyboardHeight;
    bool heightReportQueued_ = false;
    bool appeared_ = false;
    bool highlightsAtOnce_ = false;
    bool firstHintShown_ = false;

    QString geometryId_;
    KeyboardGeometry geometry_;
    std::unordered_map<QString, std::unique_ptr<KeyCapAnimation>> caps_;
    HandOverlayDriver overlay_;
    HandGlyphImages images_;
    struct MouseDown {
        QString keyId;
        quint16 keyCode;
    };
    std::optional<MouseDown> mouseDown_;
    QString announcement_;
};

}  // namespace tavlo
