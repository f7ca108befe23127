#pragma once

#include <QHash>
#include <QString>

namespace tavlo {

// The process-wide names of keyboard layouts by identifier, written by every
// layout provider when it loads its list and read wherever a layout is named
// (history rows, statistics). Entries are added or replaced, never removed.
// GUI thread only.
class LayoutDisplayNames {
public:
    // Adds or replaces the name of one layout.
    static void registerName(const QString& layoutId, const QString& name);
    // Adds or replaces several names at once.
    static void registerNames(const QHash<QString, QString>& names);
    // The registered name; empty when none was registered.
    static QString name(const QString& layoutId);
    static bool contains(const QString& layoutId);

private:
    static QHash<QString, QString>& table();
};

}  // namespace tavlo
