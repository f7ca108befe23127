#pragma once

#include "keyboard/KeyboardLayoutDefinition.h"
#include "stats/HeatRamp.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <optional>

namespace tavlo {

// The keyboard with every key filled with the ramp colour of its heat in
// `mode` (keys without heat in keyBackground), laid out as the unlock
// picture lays its keys, as wide as it is given. The ramp comes from the
// theme at each paint. Resting the pointer on a heated key shows its value
// ("97.5% accuracy") as a tooltip. The lifetime figures, the sample counts
// and the focused keys are kept for the full heatmap and not drawn yet.
// GUI thread.
class KeyboardHeatmapView final : public QWidget {
    Q_OBJECT
public:
    KeyboardHeatmapView(KeyboardLayoutDefinition layout, QHash<QString, double> heatData,
                        std::optional<QHash<QString, double>> globalHeatData,
                        std::optional<QHash<QString, int>> sampleCounts,
                        std::optional<QHash<QString, int>> globalSampleCounts, HeatmapMode mode,
                        QSet<QString> focusedKeys, QWidget* parent = nullptr);

    // The fill of a key: its heat colour, else keyBackground.
    QColor keyFill(quint16 keyCode) const;
    // The key under a point, if any.
    std::optional<quint16> keyAt(const QPointF& point) const;
    // The tooltip for the key under a point; empty without heat.
    QString tooltipText(const QPointF& point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KeyboardLayoutDefinition layout_;
    QHash<QString, double> heatData_;
    std::optional<QHash<QString, double>> globalHeatData_;
    std::optional<QHash<QString, int>> sampleCounts_;
    std::optional<QHash<QString, int>> globalSampleCounts_;
    HeatmapMode mode_;
    QSet<QString> focusedKeys_;
    QHash<quint16, double> keyHeat_;
};

} // namespace tavlo
