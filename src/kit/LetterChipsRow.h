#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace tavlo {

class SessionKeyChip;

// A row of letter chips, 4 px apart, one per letter (corner radius 4,
// stroke 1). An empty list shows an empty row. GUI thread.
class LetterChipsRow final : public QWidget {
    Q_OBJECT
public:
    LetterChipsRow(QStringList letters, QColor borderColor, QColor labelColor, qreal fontSize,
                   QWidget* parent = nullptr);

    QStringList letters() const { return letters_; }
    void setLetters(const QStringList& letters);
    // The chips take their colours when built: a theme change sets them anew.
    void setColors(const QColor& borderColor, const QColor& labelColor);
    QColor borderColor() const { return borderColor_; }
    QColor labelColor() const { return labelColor_; }
    QList<SessionKeyChip*> chips() const;

private:
    void rebuild();

    QStringList letters_;
    QColor borderColor_;
    QColor labelColor_;
    qreal fontSize_;
};

}  // namespace tavlo
