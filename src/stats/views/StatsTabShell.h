#pragma once

#include <QString>
#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tavlo {

class StatsEmptyState;

// The frame of a statistics tab: two pages, one shown at a time. The empty
// page is a large StatsEmptyState centred in the whole tab; the content
// page a scroll area without bars whose content is a column of sections,
// 24 apart, 34 in from the sides, 4 below the top and 20 above the bottom,
// held at the top. The top of the content is the tab's "top". GUI thread.
class StatsTabShell final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 24;
    static constexpr int kSideMargin = 34;
    static constexpr int kTopMargin = 4;
    static constexpr int kBottomMargin = 20;

    StatsTabShell(const QString& emptyIcon, const QString& emptyTitle, const QString& emptyMessage,
                  QWidget* parent = nullptr);

    // Adds a section below those already there.
    void addSection(QWidget* section);
    QVBoxLayout* contentLayout() const { return column_; }
    QWidget* content() const { return content_; }
    QScrollArea* scrollArea() const { return scroll_; }
    StatsEmptyState* emptyState() const { return empty_; }

    // Shows the content page (true) or the empty page (false). The empty
    // page shows until the first call.
    void showContent(bool show);
    bool isContentShown() const { return contentShown_; }
    // Back to the top at once, without animation.
    void scrollToTop();

Q_SIGNALS:
    // The content page became the current one: at its first showing and
    // each time it takes over from the empty page.
    void contentShown();

private:
    QStackedLayout* pages_;
    StatsEmptyState* empty_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    bool contentShown_ = false;
};

}  // namespace tavlo
