#pragma once

#include "kit/KitAccessibility.h"
#include "stats/models/PracticeStatsTabViewModel.h"

#include <QList>
#include <QWidget>

namespace tavlo {

// One painted row of the top typo keys: the key as chips, TYPED, the
// accuracy in its band colour (after its band's symbol while
// differentiate-without-colour is on) and TYPOS, in the shared columns.
// One element for assistive technologies, named by the row's figures.
// GUI thread.
class TopTypoKeyRowView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr qreal kChipFontSize = 11;
    static constexpr qreal kChipGap = 3;
    static constexpr int kTextPixels = 11;
    static constexpr int kSymbolPixels = 9;
    static constexpr qreal kSymbolGap = 3;

    explicit TopTypoKeyRowView(PracticeWordSetAggregate::TopTypoKey entry, QWidget* parent = nullptr);

    const PracticeWordSetAggregate::TopTypoKey& entry() const { return entry_; }
    // The accuracy's band symbol now drawn; empty while none is.
    QString accuracySymbol() const;
    // Where a chip is drawn, in order.
    QList<QRectF> chipRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Row; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PracticeWordSetAggregate::TopTypoKey entry_;
};

// The column header of the top typo keys: KEY, TYPED, ACCURACY, TYPOS in
// the rows' columns, 11 px monospaced semibold in dashboardLabel. One
// element for assistive technologies. GUI thread.
class TopTypoKeysHeaderView final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit TopTypoKeysHeaderView(QWidget* parent = nullptr);

    static QStringList texts();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::ColumnHeader; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The keys mistyped most of a word set: one row per entry in the given
// order, 8 apart with 8 below, or, without entries, the compact "no typos"
// state. The header is separate (`columnHeader`) so a host can keep it
// above its own scroll area. GUI thread.
class PracticeTopTypoKeysView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowSpacing = 8;

    explicit PracticeTopTypoKeysView(TopTypoKeyList entries, QWidget* parent = nullptr);

    void setEntries(TopTypoKeyList entries);
    const TopTypoKeyList& entries() const { return entries_; }
    QList<TopTypoKeyRowView*> rows() const;
    // The empty state's row; null while rows show.
    QWidget* emptyState() const { return empty_; }

    // A new header row for a host to place.
    static QWidget* columnHeader(QWidget* parent = nullptr);

private:
    void rebuild();

    TopTypoKeyList entries_;
    QWidget* empty_ = nullptr;
};

}  // namespace tavlo
