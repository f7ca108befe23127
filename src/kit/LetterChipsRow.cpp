/*
 * Keeps a horizontal row of chip widgets in step with a list of strings and two colours. Both
 * setters return early when nothing differs, and otherwise store the values and call rebuild(),
 * which deletes the present chips and makes new ones. Pointers taken from chips() therefore die at
 * the next real change.
 */
#include "kit/LetterChipsRow.h"

#include "kit/SessionKeyChip.h"

#include <QHBoxLayout>

namespace tavlo {

LetterChipsRow::LetterChipsRow(QStringList letters, QColor borderColor, QColor labelColor, qreal fontSize,
                               QWidget* parent)
    : QWidget(parent),
      letters_(std::move(letters)),
      borderColor_(borderColor),
      labelColor_(labelColor),
      fontSize_(fontSize)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild();
}

void LetterChipsRow::setLetters(const QStringList& letters)
{
    if (letters == letters_)
        return;
    letters_ = letters;
    rebuild();
}

void LetterChipsRow::setColors(const QColor& borderColor, const QColor& labelColor)
{
    if (borderColor == borderColor_ && labelColor == labelColor_)
        return;
    borderColor_ = borderColor;
    labelColor_ = labelColor;
    rebuild();
}

QList<SessionKeyChip*> LetterChipsRow::chips() const
{
    return findChildren<SessionKeyChip*>(QString(), Qt::FindDirectChildrenOnly);
}

void LetterChipsRow::rebuild()
{
    // chips() hands back its own list, so deleting children does not disturb the loop; a deleted
    // widget also drops out of the layout.
    for (SessionKeyChip* chip : chips())
        delete chip;
    for (const QString& letter : letters_)
        layout()->addWidget(new SessionKeyChip(letter, borderColor_, labelColor_, fontSize_, 4, 1, this));
    updateGeometry();
}

}  // namespace tavlo
