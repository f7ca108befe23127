#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace tavlo {

// Sets its widgets side by side in order and starts a new row when the next
// would pass the width, like words in a paragraph. A widget marked with
// setHugsPrevious stays on its predecessor's row with no gap, whatever the
// width (a comma never begins a row). Widgets keep their size hints; one
// wider than the width stands alone and overflows. Rows start at the
// leading edge or are centred (trailing behaves as leading); items are
// centred vertically in their row. sizeHint is the single row, minimumSize
// the largest item, and the height follows the width. GUI thread.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    struct Item {
        QSizeF size;
        bool hugs = false;
    };
    struct Row {
        QList<int> items;
        qreal width = 0;
        qreal height = 0;

        bool operator==(const Row&) const = default;
    };

    FlowLayout(qreal horizontalSpacing, qreal verticalSpacing, Qt::Alignment rowAlignment = Qt::AlignLeading,
               QWidget* parent = nullptr);
    ~FlowLayout() override;

    // `widget` (already added) hugs the one before it.
    void setHugsPrevious(QWidget* widget, bool hugs = true);

    // The rows for a maximum width: a non-hugging item moves on when
    // spacing + row width + its width is greater than `maxWidth`.
    static QList<Row> computeRows(const QList<Item>& items, qreal maxWidth, qreal spacing);
    // The size the items need for a proposed width (none: unlimited); the
    // width is clamped to a finite proposal.
    static QSizeF sizeThatFits(const QList<Item>& items, std::optional<qreal> width, qreal horizontalSpacing,
                               qreal verticalSpacing);
    // Each item's rectangle inside `bounds`, the rows built with its width.
    static QList<QRectF> placements(const QList<Item>& items, const QRectF& bounds, qreal horizontalSpacing,
                                    qreal verticalSpacing, bool centred);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<Item> measuredItems() const;
    bool centred() const;

    struct Entry {
        QLayoutItem* item;
        bool hugs;
    };
    QList<Entry> entries_;
    qreal horizontal_;
    qreal vertical_;
    Qt::Alignment rowAlignment_;
};

}  // namespace tavlo
