#pragma once

#include "keyboard/KeyboardLayoutDefinition.h"
#include "kit/AccessibleItems.h"
#include "stats/HeatRamp.h"
#include "stats/views/HeatmapTooltipView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

namespace tavlo {

// The user's keyboard with every key that has heat filled with its ramp
// colour, the focused keys outlined in white, and a card with the key's
// figures while the pointer rests on a key with heat. Full width, 246 px
// tall; the keys lie where the unlock picture puts them for that width,
// 8 px down. The card lives in the content of the nearest scroll area (else
// the window), so it may overlap neighbouring sections and scrolls with
// the heatmap. Every input change rebuilds the key heat and the focused
// codes; a theme change also takes a fresh ramp. For assistive
// technologies: a container with one element per drawn key. GUI thread.
class KeyboardHeatmapView final : public QWidget, public AccessibleItemsHost {
    Q_OBJECT
public:
    using KeyHeat = tavlo::KeyHeat;

    static constexpr int kBoxHeight = 246;
    static constexpr double kPanelTop = 8;

    KeyboardHeatmapView(KeyboardLayoutDefinition layout, QHash<QString, double> heatData,
                        std::optional<QHash<QString, double>> globalHeatData,
                        std::optional<QHash<QString, qint64>> sampleCounts,
                        std::optional<QHash<QString, qint64>> globalSampleCounts, HeatmapMode mode,
                        QSet<QString> focusedKeys, QWidget* parent = nullptr);
    ~KeyboardHeatmapView() override;

    void setKeyboardLayout(KeyboardLayoutDefinition layout);
    void setHeatData(QHash<QString, double> heatData);
    void setGlobalHeatData(std::optional<QHash<QString, double>> globalHeatData);
    void setSampleCounts(std::optional<QHash<QString, qint64>> sampleCounts);
    void setGlobalSampleCounts(std::optional<QHash<QString, qint64>> globalSampleCounts);
    void setMode(HeatmapMode mode);
    void setFocusedKeys(QSet<QString> focusedKeys);

    HeatmapMode mode() const { return mode_; }
    const QHash<QString, double>& heatData() const { return heatData_; }
    const std::optional<QHash<QString, double>>& globalHeatData() const { return globalHeatData_; }
    const std::optional<QHash<QString, qint64>>& sampleCounts() const { return sampleCounts_; }
    const std::optional<QHash<QString, qint64>>& globalSampleCounts() const { return globalSampleCounts_; }
    const KeyHeatMap& keyHeatMap() const { return keyHeat_; }
    const QSet<quint16>& focusedKeyCodes() const { return focusedCodes_; }
    // The scale the keys are drawn at (0: too narrow, nothing drawn).
    double keyScale() const;
    // The panel behind the keys and a drawn key's rectangle (empty when not drawn).
    QRectF panelRect() const;
    QRectF keyRect(quint16 keyCode) const;

    // The fill of a key: its heat colour, else keyBackground.
    QColor keyFill(quint16 keyCode) const;
    // The key under a point, if any.
    std::optional<quint16> keyAt(const QPointF& point) const;
    // The first value text of the card the key under a point shows; empty
    // without heat.
    QString tooltipText(const QPointF& point) const;
    // The card shown now, if any.
    HeatmapTooltipView* tooltip() const { return tooltip_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, kBoxHeight}; }

    QString accessibleItemsName() const override;
    int accessibleItemCount() const override;
    QString accessibleItemText(int index) const override;
    QRect accessibleItemRect(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct PlacedKey {
        KeyDefinition key;
        QRectF rect;
    };

    void rebuildCaches();
    void takeRamp();
    // Lays the keys out for the current width when it changed (a hidden
    // widget gets its resize event only when shown).
    void arrangeKeys() const;
    void handleHover(std::optional<QPointF> point);
    void clearHover();
    void showTooltip();
    void dropTooltip(bool fade);
    QWidget* tooltipHost() const;
    QColor heatColor(double value) const;

    KeyboardLayoutDefinition layout_;
    QHash<QString, double> heatData_;
    std::optional<QHash<QString, double>> globalHeatData_;
    std::optional<QHash<QString, qint64>> sampleCounts_;
    std::optional<QHash<QString, qint64>> globalSampleCounts_;
    HeatmapMode mode_;
    QSet<QString> focusedKeys_;

    KeyHeatMap keyHeat_;
    QSet<quint16> focusedCodes_;
    HeatRamp ramp_;
    mutable int arrangedWidth_ = -1;
    mutable double scale_ = 0;
    mutable QRectF panel_;
    mutable QList<PlacedKey> keys_;
    std::optional<quint16> hoveredKey_;
    std::optional<quint16> displayedKey_;
    QPointF hoverLocation_;
    QPointer<HeatmapTooltipView> tooltip_;
};

}  // namespace tavlo
