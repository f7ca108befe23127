/*
 * Holds one keyboard layout, its rows of physical keys and the labels by key code, and answers
 * lookups on them. The constructor derives the flat key list, the column groups, the finger map
 * and the pixel width from the rows, so these agree with the rows it was given. Label and finger
 * lookups then read hashes, while keyCodes() searches the labels in reverse, from texts to keys.
 */
#include "keyboard/KeyboardLayoutDefinition.h"

#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/LogicalKeyboardLayout.h"

#include <QSet>
#include <algorithm>

namespace tavlo {
namespace {

constexpr double kKeyGap = 4;
constexpr double kEmptyRowPixelWidth = 776;

// Stacked keys share a column and count once, with the width of the first. Columns of 50, 50 and
// 75 give 175 plus two gaps of 4, so 183. An empty row returns 0 early, as the gap term would make
// it -4.
double rowWidth(const QList<KeyDefinition>& row)
{
    QSet<int> columns;
    double sum = 0;
    for (const KeyDefinition& key : row) {
        if (!columns.contains(key.col)) {
            columns.insert(key.col);
            sum += key.width;
        }
    }
    return columns.isEmpty() ? 0 : sum + kKeyGap * (columns.size() - 1);
}

}  // namespace

KeyboardLayoutDefinition::KeyboardLayoutDefinition(QString id, QString name, PhysicalLayout physicalLayout,
                                                   KeyRows rows, KeyLabels labels)
    : id_(std::move(id)),
      name_(std::move(name)),
      physicalLayout_(physicalLayout),
      rows_(std::move(rows)),
      labels_(std::move(labels))
{
    for (const QList<KeyDefinition>& row : rows_) {
        allKeys_ += row;
        groupedRows_.append(groupedKeyRows(row));
    }
    // A key code that occurs twice keeps the finger of its last key, since insert() replaces.
    for (const KeyDefinition& key : allKeys_)
        fingerByKeyCode_.insert(key.keyCode, key.finger);

    if (rows_.isEmpty()) {
        rowPixelWidth_ = kEmptyRowPixelWidth;
    } else {
        for (const QList<KeyDefinition>& row : rows_)
            rowPixelWidth_ = std::max(rowPixelWidth_, rowWidth(row));
    }
}

// Compares each key only with the one before it, so keys of one column must be adjacent: columns
// 0, 1, 1, 2 give groups of one, two and one.
QList<QList<KeyDefinition>> groupedKeyRows(const QList<KeyDefinition>& row)
{
    QList<QList<KeyDefinition>> groups;
    for (const KeyDefinition& key : row) {
        if (!groups.isEmpty() && groups.last().last().col == key.col)
            groups.last().append(key);
        else
            groups.append({key});
    }
    return groups;
}

const KeyboardLayoutDefinition& KeyboardLayoutDefinition::builtInDefault()
{
    static const KeyboardLayoutDefinition definition =
        KeyboardLayoutProvider::makeDefinition(PhysicalLayout::ansi, LogicalKeyboardLayout::builtIn());
    return definition;
}

const KeyLabel& KeyboardLayoutDefinition::label(quint16 keyCode) const
{
    const auto it = labels_.constFind(keyCode);
    return it == labels_.constEnd() ? KeyLabel::empty() : it.value();
}

// Collects the keys that carry a wanted text on some layer, then adds the modifiers needed. If "Q"
// is only the shifted label of code 12, asking for it gives 12, 56 and 60.
QSet<quint16> KeyboardLayoutDefinition::keyCodes(const QSet<QString>& texts) const
{
    QSet<quint16> codes;
    if (texts.isEmpty())
        return codes;
    QSet<QString> normal, shifted, option, optionShift;
    for (auto it = labels_.constBegin(); it != labels_.constEnd(); ++it) {
        const KeyLabel& label = it.value();
        bool types = false;
        // Gathers the texts of each layer across all labels, wanted or not, for the modifier step
        // below. Empty labels are skipped, so an empty wanted text matches no key.
        const auto collect = [&](const QString& text, QSet<QString>& set) {
            if (text.isEmpty())
                return;
            set.insert(text);
            types = types || texts.contains(text);
        };
        collect(label.normal, normal);
        collect(label.shifted, shifted);
        collect(label.option, option);
        collect(label.optionShift, optionShift);
        if (types)
            codes.insert(it.key());
    }
    bool needsShift = false;
    bool needsOption = false;
    for (const QString& text : texts) {
        // A text that some key types plainly asks for no modifier, even if other keys carry it on
        // another layer.
        if (normal.contains(text))
            continue;
        if (shifted.contains(text)) {
            needsShift = needsShift || !option.contains(text);
        } else if (optionShift.contains(text)) {
            needsOption = true;
            // Shift is added to Option only when Option alone does not type the text on some key.
            needsShift = needsShift || !option.contains(text);
        } else if (option.contains(text)) {
            needsOption = true;
        }
    }
    if (needsShift)
        codes.unite({56, 60});
    if (needsOption)
        codes.insert(61);  // AltGr
    return codes;
}

std::optional<Finger> KeyboardLayoutDefinition::finger(quint16 keyCode) const
{
    const auto it = fingerByKeyCode_.constFind(keyCode);
    if (it == fingerByKeyCode_.constEnd())
        return std::nullopt;
    return it.value();
}

}  // namespace tavlo
