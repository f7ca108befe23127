#pragma once

#include "kit/AccessibleItems.h"
#include "kit/KitAccessibility.h"
#include "stats/LetterMasteryRows.h"

#include <QColor>
#include <QWidget>

namespace tavlo {

// The letter mastery table of one learn stage: one painted row per listed
// character, weakest first, 8 apart with 8 below the last, in the columns
// of `LetterMasteryColumns`: the key as chips, the accuracy in its band
// colour (after the band's symbol while differentiate-without-colour is
// on), the speed, the keystrokes and the drills. Each row is one element
// for assistive technologies, named by its figures. Rows are worked out
// when the inputs or the interface language change; colours and the
// symbols are read at paint, so a theme or the setting repaints at once.
// GUI thread.
class StageDetailView final : public QWidget, public AccessibleItemsHost {
    Q_OBJECT
public:
    static constexpr int kRowSpacing = 8;
    static constexpr int kBottomPadding = 8;
    static constexpr qreal kChipFontSize = 11;
    static constexpr qreal kChipGap = 3;
    static constexpr int kTextPixels = 11;
    static constexpr int kSymbolPixels = 9;
    static constexpr qreal kSymbolGap = 3;

    explicit StageDetailView(LetterMasteryInputs inputs, QWidget* parent = nullptr);

    void setInputs(LetterMasteryInputs inputs);
    const LetterMasteryInputs& inputs() const { return inputs_; }
    const QList<LetterMasteryRow>& rows() const { return rows_; }

    int rowHeight() const { return rowHeight_; }
    QRect rowRect(int index) const;
    // The five cells of a row, in the table's coordinates.
    std::array<QRectF, 5> cellRects(int index) const;
    // Where each of a row's chips is drawn, in order.
    QList<QRectF> chipRects(int index) const;
    // The band symbol drawn before a row's accuracy; empty while none is.
    QString tierSymbol(int index) const;
    QColor accuracyColor(int index) const;

    // "checkmark.seal.fill" from 95, "minus.circle.fill" from 85, else
    // "exclamationmark.triangle.fill".
    static QString tierSymbolFor(double accuracy);
    // A new column header line for a host to place above its scroll area.
    static QWidget* columnHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QString accessibleItemsName() const override;
    int accessibleItemCount() const override { return int(rows_.size()); }
    QString accessibleItemText(int index) const override;
    QRect accessibleItemRect(int index) const override { return rowRect(index); }
    QAccessible::Role accessibleItemRole() const override { return QAccessible::Row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    LetterMasteryInputs inputs_;
    QList<LetterMasteryRow> rows_;
    int rowHeight_ = 0;
};

// The table's column header: KEY, ACCURACY, SPEED, TYPED, DRILLS in the
// rows' columns, 11 px monospaced semibold in dashboardLabel, looked up at
// each paint. One element for assistive technologies. GUI thread.
class LetterMasteryHeaderView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit LetterMasteryHeaderView(QWidget* parent = nullptr);

    static QStringList texts();
    // The five cells in the contents rectangle (a host may hold back a
    // scroll bar's width on the right).
    std::array<QRectF, 5> cellRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::ColumnHeader; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavlo
