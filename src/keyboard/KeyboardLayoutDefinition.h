#pragma once

#include "keyboard/PhysicalKeySet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

// A resolved keyboard: one physical shape's rows joined with the labels of
// one logical layout. A plain value, copied freely and read from any thread;
// the derived members are computed once by the constructor.
class KeyboardLayoutDefinition {
public:
    using GroupedRows = QList<QList<QList<KeyDefinition>>>;

    // The only way to make one. `id` is the logical layout's identifier plus
    // "_ansi" or "_iso" ("fallback_ansi" for the fallback keyboard).
    KeyboardLayoutDefinition(QString id, QString name, PhysicalLayout physicalLayout, KeyRows rows, KeyLabels labels);

    // The ANSI rows with the built-in "qwerty_en" layout (qwerty_en_ansi),
    // what the keyboard shows before any layout is loaded. Built once.
    static const KeyboardLayoutDefinition& builtInDefault();

    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    PhysicalLayout physicalLayout() const { return physicalLayout_; }
    const KeyRows& rows() const { return rows_; }
    // A key code without an entry shows KeyLabel::empty().
    const KeyLabels& labels() const { return labels_; }
    const KeyLabel& label(quint16 keyCode) const;

    // Every key, row after row.
    const QList<KeyDefinition>& allKeys() const { return allKeys_; }
    // The finger of each key code; a later key of the same code wins.
    const QHash<quint16, Finger>& fingerByKeyCode() const { return fingerByKeyCode_; }
    std::optional<Finger> finger(quint16 keyCode) const;
    // Per row, runs of neighbouring keys with the same column (the stacked
    // arrows form one group of two; every other key is a group of its own).
    const GroupedRows& groupedRows() const { return groupedRows_; }
    // The key codes that type any of `texts` (a label, plain, shifted,
    // with Option or with both, equal to one), plus both Shift keys (56, 60)
    // when a text needs Shift and AltGr (61) when it needs Option. Exact
    // comparison; none for none.
    QSet<quint16> keyCodes(const QSet<QString>& texts) const;
    // The widest row in design points: each column's width once plus 4 per
    // gap between columns; 776 with no rows.
    double rowPixelWidth() const { return rowPixelWidth_; }

    friend bool operator==(const KeyboardLayoutDefinition&, const KeyboardLayoutDefinition&) = default;

private:
    QString id_;
    QString name_;
    PhysicalLayout physicalLayout_;
    KeyRows rows_;
    KeyLabels labels_;
    QList<KeyDefinition> allKeys_;
    QHash<quint16, Finger> fingerByKeyCode_;
    GroupedRows groupedRows_;
    double rowPixelWidth_ = 0;
};

// One row's keys as stacks, order kept: a key joins the stack before it
// when it has the same column as that stack's last key (the stacked arrows),
// else it opens a new one. Columns that meet again later stay apart.
QList<QList<KeyDefinition>> groupedKeyRows(const QList<KeyDefinition>& row);

}  // namespace tavlo
