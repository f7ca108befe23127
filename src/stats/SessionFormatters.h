#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

// Short texts for stored sessions: dates, word sets, learn stages, layouts
// and durations, as the history tables, statistics, export and results show
// them. The labels of a single row are SessionSummary::contentLabel and
// SessionSummary::languageLayoutLabel (defined with these).
namespace tavlo {

// A fixed date format in the system's locale and time zone (not the in-app
// interface language). Immutable; any thread.
class SessionDateFormatter {
public:
    explicit SessionDateFormatter(const QString& format);
    QString string(const QDateTime& date) const;
    const QString& format() const { return format_; }
    const QLocale& locale() const { return locale_; }

private:
    QLocale locale_;
    QString format_;
};

// ICU's name of a language code in `locale`'s language, as ICU writes it
// ("bas allemand" for nds in French); none when ICU knows no name.
std::optional<QString> platformLanguageName(const QString& code, const QLocale& locale);

// One of the 21 typing languages by its own name; another code by ICU's name
// in `locale`'s language with every word capitalised; else the code in
// capitals.
QString languageName(const QString& code, const QLocale& locale = QLocale::system());
// The first letter of every word upper-cased, the rest lower-cased; words
// are split at spaces and hyphens.
QString capitalizedWords(const QString& text);

// A history row's date: "MMM d" in the system's locale, a comma and the
// time of day as the desktop writes it ("Mar 7, 21:18", "Mar 7, 9:18 PM").
QString sessionDateTimeText(const QDateTime& date);
// "MMM d, yyyy"; made once, on first use.
const SessionDateFormatter& sessionDateFormatter();

// The short label of a text source: Learn, a custom text's name, Top 1K, …
// A custom text's first use starts the library's load. GUI thread.
QString wordSetShortLabel(const QString& wordSetId);
// The title of a learn stage; empty for a letter group the language lacks.
QString learnStageTitle(qint64 index, const QString& languageCode);
// The registered name of a layout, else its identifier's parts upper-cased
// ("qwerty_en" gives QWERTY EN). GUI thread.
QString layoutDisplayName(const QString& layoutId);
// "2h 1m", "1h", "59m": seconds truncated to whole minutes.
QString formatStatsDuration(double seconds);
// As formatStatsDuration, with "0m" for no time and "<1m" under a minute.
QString formatStatsDurationShort(double seconds);
// The label of a learn-stage filter key ("3", "unknown"); a key that is not
// a whole number comes back unchanged.
QString learnStageLabel(const QString& key, const QString& languageCode);

}  // namespace tavlo
