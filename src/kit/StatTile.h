#pragma once

#include "kit/DashboardCard.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <optional>

namespace tavlo {

// One figure on a dashboard card: a bold value (22 or 36 × scale, shrinking
// to 0.6 of its size before it is cut) above a semibold caption (11 × scale,
// tracking 0.5 × scale, shrinking to 0.75), 14 × scale apart, 8 × scale
// above and 10 × scale below; sizes rounded half away from zero. The value
// row is at least one line of its font tall, so tiles of one size line up.
// One accessibility element naming value and caption. GUI thread.
class StatTile final : public DashboardCardFrame {
    Q_OBJECT
public:
    enum class Size { medium, large };

    // A run of a value: unit runs carry the unit font, the others take the
    // tile's value font.
    struct ValueRun {
        QString text;
        std::optional<QFont> font;

        bool operator==(const ValueRun&) const = default;
    };

    // What fits of a value into a width: its scale (down to 0.6) and its
    // text, cut with "…" when even 0.6 is too large.
    struct FittedValue {
        qreal scale = 1;
        QString text;
    };

    StatTile(QString label, QString value, Size size, QColor valueColor, QColor labelColor,
             std::optional<CardInfoContent> info = std::nullopt, qreal scale = 1, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString value() const { return value_; }
    void setValue(const QString& value);
    void setLabel(const QString& label);
    // For a theme change: the tile keeps the colours it is given.
    void setColors(const QColor& valueColor, const QColor& labelColor);
    QColor valueColor() const;
    QColor labelColor() const;
    // Draws `widget` in place of the value text (chips, a badge), at least
    // one line of the value font tall; value() stays what is spoken.
    void setValueWidget(QWidget* widget);
    QWidget* valueWidget() const { return valueWidget_; }

    // "1h 20m": digits, "." and " " stay in the value font, every other
    // character (grapheme) gets the 19 × scale bold unit font.
    static QList<ValueRun> styledValue(const QString& text, qreal scale);
    static QFont valueFont(Size size, qreal scale);
    static QFont unitFont(qreal scale);
    static QFont captionFont(qreal scale);
    static FittedValue fitValue(const QString& text, Size size, qreal scale, qreal width);

    // One line of the bold value font at round(22 or 36 × scale) px, cached
    // per pixel size for the process (GUI thread).
    static int valueMinHeight(Size size, qreal scale);
    // How many sizes have been measured so far (tests).
    static int valueMinHeightMeasurements();

    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

private:
    QString label_;
    QString value_;
    Size size_;
    qreal scale_;
    QWidget* valueRow_;
    QWidget* captionRow_;
    QWidget* valueWidget_ = nullptr;
};

}  // namespace tavlo
