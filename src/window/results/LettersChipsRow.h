#pragma once

#include "kit/KitAccessibility.h"
#include "window/results/ResultsTiles.h"

#include <QStringList>
#include <QWidget>

namespace tavlo {

// The letters of a results tile as chips, round(4 s) apart and centred:
// with differentiate without colour a marker symbol first ("plus.circle.fill"
// for new letters, "target" for drilled ones). New letters have a blue
// border, drilled ones the error colour, both at 0.55. Shrinks to 0.6 of
// its size to stay on one line. One accessibility element: "3 drilled
// letters: a, e, r". Colours of the theme in force at each paint. GUI thread.
class LettersChipsRow final : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    LettersChipsRow(QStringList letters, LetterChipKind kind, double scale, bool differentiate,
                    QWidget* parent = nullptr);

    const QStringList& letters() const { return letters_; }
    LetterChipKind kind() const { return kind_; }
    bool showsMarker() const { return differentiate_; }
    // The marker's symbol and colour, and a chip's border colour.
    QString markerSymbol() const;
    QColor markerColor() const;
    QColor borderColor() const;
    // The scale the row is drawn at in its width (0.6 to 1).
    qreal fitScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;
    bool accessibleLeaf() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;

    QStringList letters_;
    LetterChipKind kind_;
    double scale_;
    bool differentiate_;
};

}  // namespace tavlo
