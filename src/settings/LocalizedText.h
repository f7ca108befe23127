#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <memory>
#include <optional>

namespace tavlo {

// One interface language's texts: key → translation. Immutable once built,
// shared by every copy of the language state.
using StringTable = QHash<QString, QString>;

// The interface language in force, one value for the whole process. It is
// always replaced whole; readers take a copy and work on that, so a lookup on
// any thread sees one consistent language.
struct LangState {
    std::optional<QString> code;               // none until the manager installs a state
    std::shared_ptr<const StringTable> table;  // none: the English defaults
    QLocale locale = QLocale::system();        // formats looked-up texts

    // A copy of the state in force.
    static LangState current();
    // Finds the table of `code` (cached after the first load) and installs
    // (code, table, locale) as the state in force.
    static void install(const std::optional<QString>& code, const QLocale& locale);
};

// The string table of an interface code, loaded from the "strings" resources
// on first use and cached for the process; none when the code has no table
// ("en", or a language we do not translate into).
std::shared_ptr<const StringTable> languageTable(const QString& code);

// Drops from the cache every table nobody else holds (the state in force
// holds its own): the start-up reads every language's table once for the
// menus' titles, and an English user would keep four tables for nothing.
// A dropped table is read again on its next use. Any thread.
void releaseIdleLanguageTables();

// The text of `key` in the interface language in force; a key the table lacks
// gives `defaultValue` (the English text), never the key. Any thread.
// Write key and default as literals at the call site:
//   localizedText("settings.statsOpenBehavior.allHistory", "Trends")
QString localizedText(const QString& key, const QString& defaultValue);

// The string-table code of a language tag: its language part ("de-DE" gives
// "de"), as the interface language follows the system.
QString languageCodeOfTag(const QString& tag);

// The text of `key` in the table of the system's first preferred language,
// whatever the interface language; `defaultValue` when that language has no
// table or the table lacks the key. For the few texts that speak in the
// system's language. Key and default as literals, as with localizedText.
QString localizedInSystemLanguage(const QString& key, const QString& defaultValue);

// A key and its English default kept together, for tables of cases whose
// labels are looked up when shown.
struct LocalizedKey {
    const char* key;
    const char* defaultValue;

    QString text() const { return localizedText(QString::fromUtf8(key), QString::fromUtf8(defaultValue)); }
};

}  // namespace tavlo
