#pragma once

#include "kit/KitControl.h"
#include "model/WordSet.h"
#include "settings/SpeedUnit.h"
#include "stats/WordSetLibraryRows.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace tavlo {

class PracticeStatsTabViewModel;
class ShakeHost;

// One painted row of the word-set list: marker, title, figures and count,
// with the fill and outline of its state. The title may use the row up to
// the figures as drawn (the figures column keeps its right edge), and is
// cut at its end only when it does not fit there. All Practice
// draws a dot; the others their symbol. A button for assistive
// technologies, named by its visible texts. GUI thread.
class LibraryRowControl final : public KitControl {
    Q_OBJECT
public:
    static constexpr int kMarkerWidth = 20;
    static constexpr int kFiguresWidth = 96;
    static constexpr int kCountWidth = 44;
    static constexpr int kColumnGap = 8;
    static constexpr int kMinGap = 4;
    static constexpr int kPadX = 10;
    static constexpr int kPadY = 5;

    explicit LibraryRowControl(bool allPractice, QWidget* parent = nullptr);

    bool isAllPractice() const { return allPractice_; }
    const WordSetRowModel& model() const { return model_; }
    // Word-set and custom-text rows.
    void setModel(WordSetRowModel model, SpeedUnit unit, QColor accent);
    // All Practice.
    void setTotals(bool selected, qint64 sessions, qint64 bestWpm, double avgAccuracy, SpeedUnit unit, QColor accent);

    const LibraryFigureTexts& figures() const { return figures_; }
    qint64 count() const { return count_; }
    QString shownTitle() const;
    // Where the title may be drawn: from after the marker to the minimum gap
    // before the figures' drawn text.
    QRectF titleRect() const;
    // The colours of the state now; fill and outline part of the way while
    // the selection fades.
    LibraryRowColors colors() const;
    // 0 unselected … 1 selected, as now drawn.
    qreal selectionProgress() const { return shownSelection_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

Q_SIGNALS:
    void clicked();

protected:
    void activate() override { Q_EMIT clicked(); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString titleText() const;
    // The figures' texts as drawn, right-aligned in their column.
    qreal figuresTextWidth() const;
    // Fades the fill and outline over 0.15 s (at once under reduce motion or
    // while hidden).
    void setSelected(bool selected);

    bool allPractice_;
    WordSetRowModel model_;
    LibraryFigureTexts figures_;
    qint64 count_ = 0;
    bool selected_ = false;
    qreal shownSelection_ = 0;
    QVariantAnimation* fade_;
    QColor accent_;
};

// The practice tab's list of what practice draws from: All Practice, the
// `catalog` of word sets and, under CUSTOM TEXTS, the custom texts (live
// ones, then dimmed ones that keep statistics), each with its figures, on a
// 310 px wide rounded scroll area. A click on a row with statistics sets the
// practice model's `selectedWordSetId` (All Practice: none); one without
// shakes. Rows are updated in place when figures, selection, unit or
// library change; the structure is rebuilt only when the rows' ids or
// groups change. The library is asked to load when the list is built and
// each time it is shown. GUI thread.
class WordSetLibraryListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 310;

    // `library` null: the app's custom-text store.
    WordSetLibraryListView(PracticeStatsTabViewModel& viewModel, QList<WordSet> catalog, SpeedUnit speedUnit,
                           QColor accent, QWidget* parent = nullptr,
                           std::shared_ptr<CustomLibrarySource> library = nullptr);

    PracticeStatsTabViewModel& viewModel() const { return viewModel_; }
    const QList<WordSet>& catalog() const { return catalog_; }
    void setCatalog(const QList<WordSet>& catalog);
    SpeedUnit speedUnit() const { return speedUnit_; }
    void setSpeedUnit(SpeedUnit unit);
    QColor accent() const { return accent_; }

    // The library's entries changed.
    void libraryChanged();

    LibraryRowControl* allPracticeRow() const { return allPractice_; }
    // Word-set rows, then custom-text rows, in list order.
    QList<LibraryRowControl*> rows() const { return rows_; }
    LibraryRowControl* row(const QString& id) const;
    ShakeHost* shakeHost(const QString& id) const { return shakes_.value(id); }
    int dividerCount() const { return dividers_; }
    QWidget* libraryHeader() const { return header_; }
    QWidget* emptyState() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // How many times the rows were made anew.
    int structureBuilds() const { return builds_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuild(const QList<WordSetRowModel>& wordRows, const QList<WordSetRowModel>& customRows);
    void rowClicked(const QString& id);

    PracticeStatsTabViewModel& viewModel_;
    QList<WordSet> catalog_;
    SpeedUnit speedUnit_;
    QColor accent_;
    std::shared_ptr<CustomLibrarySource> library_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    LibraryRowControl* allPractice_ = nullptr;
    QList<LibraryRowControl*> rows_;
    QHash<QString, ShakeHost*> shakes_;
    QWidget* header_ = nullptr;
    QWidget* empty_ = nullptr;
    int dividers_ = 0;
    // The ids of each group as last built.
    QStringList builtWordIds_;
    QStringList builtCustomIds_;
    bool built_ = false;
    int builds_ = 0;
};

}  // namespace tavlo
