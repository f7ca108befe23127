#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tavlo {

// The standard windows' empty state: a symbol, a title, a description and
// optional buttons in one centred column, 8 px apart, the buttons 12 px
// below the texts. The symbol is 36 px in PlaceholderText, the title 17 px
// semibold in WindowText, the description 13 px in PlaceholderText wrapped
// within 360 px, or within the view's width where that is less (a narrow
// sidebar column). Colours come from the palette (the themed panels use
// StatsEmptyState). Each text is one accessibility element; the symbol is
// none. GUI thread.
class ContentUnavailableView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kSymbolSize = 36;
    static constexpr int kTitleSize = 17;
    static constexpr int kDescriptionSize = 13;
    static constexpr int kDescriptionWidth = 360;
    static constexpr int kButtonsGap = 12;

    // An empty description shows none.
    ContentUnavailableView(const QString& symbolName, const QString& title, const QString& description,
                           QWidget* parent = nullptr);

    // What a search that found nothing shows: the magnifying glass, "No
    // Results for “query”" and a hint to check the spelling.
    static ContentUnavailableView* search(const QString& query, QWidget* parent = nullptr);

    // Adds a button after the others; a prominent one is filled with the
    // accent colour.
    QPushButton* addButton(const QString& text, bool prominent = false);

    QString title() const;
    QString description() const;
    QString symbolName() const { return symbolName_; }

    // As narrow as its longest word: the texts wrap to what the view gets.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTexts(int available);

    QString symbolName_;
    QLabel* title_;
    QLabel* description_;
    QWidget* buttonRow_;
    QHBoxLayout* buttons_;
};

}  // namespace tavlo
