#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace tavlo {

class KitText;

// The pieces the two mode introduction cards share. GUI thread.

// One explanatory row of an introduction, its texts already localized.
struct IntroRow {
    QString symbol;  // a symbol name, given as a literal at the call site
    QString title;
    QString text;
};

// The title of an introduction step: 28 px semibold in textUntyped,
// centred, a heading for accessibility.
KitText* introTitle(const QString& text);
// Its subtitle: 17 px regular in textUntyped, centred, every line shown.
KitText* introSubtitle(const QString& text);

// The rows of an introduction, 18 apart, in a column at most 466 wide
// centred in the width it is given, with 6 px below. Its height follows the
// column's width, not the offered one.
class IntroRowsColumn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 466;
    static constexpr int kSpacing = 18;
    static constexpr int kBottomPadding = 6;

    IntroRowsColumn(const QList<IntroRow>& rows, const QColor& accent, QWidget* parent = nullptr);

    // The column the rows sit in.
    QWidget* column() const { return column_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnWidth(int width) const;

    QWidget* column_;
};

// Lays `page` out as an introduction page: the header (title over
// subtitle, 10 apart) at the top, then a flexible space of at least 16, the
// rows, and another flexible space of at least 16; the two spaces share
// what is left, so the rows sit midway below the header.
void layOutIntroPage(QWidget* page, const QString& title, const QString& subtitle, const QList<IntroRow>& rows,
                     const QColor& accent);

}  // namespace tavlo
