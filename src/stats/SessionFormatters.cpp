/*
 * Turns the identifiers, dates and durations of stored sessions into display texts. The word-set,
 * stage and layout functions are the base, and the SessionSummary labels and learnStageLabel are
 * put together from them. Name lookups run from the specific to the general: a known name first,
 * then a rule or ICU, then often the identifier itself. learnStageTitle differs in that it can
 * return an empty text, which its callers have to expect. Custom text names come from the shared
 * CustomTextStore, so their labels depend on what it holds at the time of the call.
 */
#include "stats/SessionFormatters.h"

#include "customtext/CustomTextStore.h"
#include "keyboard/LayoutDisplayNames.h"
#include "model/Curriculum.h"
#include "model/Language.h"
#include "model/SessionSummary.h"
#include "model/SharedValues.h"
#include "model/Unicode.h"
#include "model/WordSet.h"
#include "platform/LocalizedFormat.h"
#include "platform/Numeric.h"
#include "platform/TimeOfDay.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <limits>

namespace tavlo {
namespace {

QString learnLabel()
{
    return localized(QStringLiteral("mode.learn"), QStringLiteral("Learn"));
}

QString capitalizedFirstLetter(const QString& text)
{
    const char32_t first = text::firstScalar(text);
    if (first == 0)
        return text;
    // A character above U+FFFF takes two UTF-16 units; skipping only one would leave half a
    // surrogate pair in the text.
    const qsizetype width = first > 0xFFFF ? 2 : 1;
    return QString::fromUcs4(&first, 1).toUpper() + text.mid(width);
}

// The name of a language the typing languages lack, in the system's language.
QString systemLanguageName(const QString& code)
{
    const std::optional<QString> name = platformLanguageName(code, QLocale::system());
    return name ? capitalizedFirstLetter(*name) : code.toUpper();
}

// A history row's language: only the first letter capitalised.
QString summaryLanguageName(const QString& code)
{
    // The typing languages are tried first, so their own names win over ICU's.
    if (const auto language = Language::fromRawValue(code))
        return language->displayName();
    return systemLanguageName(code);
}

}  // namespace

std::optional<QString> platformLanguageName(const QString& code, const QLocale& locale)
{
    const icu::Locale language(code.toUtf8().constData());
    const icu::Locale in(locale.name().toUtf8().constData());
    icu::UnicodeString name;
    language.getDisplayLanguage(in, name);
    // The length is passed because ICU's buffer need not end in a null. QString copies the
    // characters, so the text outlives the ICU string.
    const QString text(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
    // ICU hands back the code itself when it knows no name.
    if (text.isEmpty() || text.compare(code, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return text;
}

SessionDateFormatter::SessionDateFormatter(const QString& format) : locale_(QLocale::system()), format_(format) {}

QString SessionDateFormatter::string(const QDateTime& date) const
{
    // The conversion to local time decides the day shown: at UTC+2, 23:30 UTC on March 7 reads as
    // March 8.
    return locale_.toString(date.toLocalTime(), format_);
}

QString sessionDateTimeText(const QDateTime& date)
{
    static const SessionDateFormatter day(QStringLiteral("MMM d"));
    return day.string(date) + QStringLiteral(", ") + TimeOfDay::text(date);
}

const SessionDateFormatter& sessionDateFormatter()
{
    // A function-local static is initialised once even when threads race to it, and the returned
    // reference stays valid after the call.
    static const SessionDateFormatter formatter(QStringLiteral("MMM d, yyyy"));
    return formatter;
}

QString wordSetShortLabel(const QString& wordSetId)
{
    if (wordSetId == QLatin1String("learn"))
        return learnLabel();
    // Handled before the id is split, so a custom id never reaches the variant tests below.
    if (wordSetId.startsWith(QLatin1String("custom_"))) {
        CustomTextStore& library = CustomTextStore::shared();
        // The load is requested ahead of the lookup. A name the library cannot give at this moment
        // yields the fallback, so the label of one id can differ between calls.
        library.loadInBackground();
        if (const auto name = library.textName(wordSetId))
            return *name;
        return localized(QStringLiteral("wordset.customFallback"), QStringLiteral("Custom Text (unavailable)"));
    }
    const auto parts = splitWordSetId(wordSetId);
    if (!parts)
        return wordSetId;
    // The named variants have to be tested before the general case, which would otherwise label
    // quotes as "Top QUOTES". A size such as "1k" becomes "Top 1K".
    const QString& variant = parts->second;
    if (variant == QLatin1String("misspelled"))
        return localized(QStringLiteral("wordset.misspelled"), QStringLiteral("Misspelled"));
    if (variant == QLatin1String("quotes"))
        return localized(QStringLiteral("wordset.quotes.short"), QStringLiteral("Quotes"));
    if (variant == QLatin1String("book_quotes"))
        return localized(QStringLiteral("wordset.books.short"), QStringLiteral("Books"));
    return localizedFormat(QStringLiteral("wordset.topTier"), QStringLiteral("Top %@"), {variant.toUpper()});
}

// The index counts from 0. The order of the tests matters: the final test and the phases have
// titles in any language, so they are answered before the check against the language's letter
// groups.
QString learnStageTitle(qint64 index, const QString& languageCode)
{
    if (index >= Curriculum::finalTestStage)
        return localized(QStringLiteral("learn.finalTest"), QStringLiteral("Final Test"));
    if (const auto phase = Curriculum::phaseName(index))
        return *phase;
    // Keeps groupLetters within the groups that exist; the empty title tells learnStageLabel to
    // show the number alone.
    if (index < 0 || index >= Curriculum::letterGroups(languageCode).size())
        return {};
    return Curriculum::groupLetters(index, languageCode).join(QLatin1Char(' '));
}

QString SessionSummary::contentLabel() const
{
    if (wordSetId != QLatin1String("learn"))
        return wordSetShortLabel(wordSetId);
    // A learn session stored without a stage falls back to the plain mode name.
    if (!learnGroupIndex)
        return learnLabel();
    return learnStageTitle(*learnGroupIndex, language);
}

QString SessionSummary::languageLayoutLabel() const
{
    return summaryLanguageName(language) + QStringLiteral(" \u00B7 ") + layoutDisplayName(layoutId);
}

QString layoutDisplayName(const QString& layoutId)
{
    const QString registered = LayoutDisplayNames::name(layoutId);
    if (!registered.isEmpty())
        return registered;
    // Empty parts are dropped, so doubled or trailing underscores leave no extra blanks.
    QStringList parts = layoutId.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.toUpper();
    return parts.join(QLatin1Char(' '));
}

// For 7265 seconds m is 121, h is 2 and r is 1, giving "2h 1m". Seconds are dropped, not rounded,
// so 3659 gives "1h" and 3599 gives "59m".
QString formatStatsDuration(double seconds)
{
    const qint64 s = saturatedInt64(seconds);
    const qint64 m = s / 60;
    if (s > 3599) {
        const qint64 h = m / 60;
        const qint64 r = m - 60 * h;
        if (r != 0)
            return localizedFormat(QStringLiteral("stats.duration.hoursMinutes"), QStringLiteral("%lldh %lldm"),
                                   {h, r});
        return localizedFormat(QStringLiteral("stats.duration.hours"), QStringLiteral("%lldh"), {h});
    }
    return localizedFormat(QStringLiteral("stats.duration.minutes"), QStringLiteral("%lldm"), {m});
}

QString formatStatsDurationShort(double seconds)
{
    if (seconds <= 0)
        return localized(QStringLiteral("stats.duration.zero"), QStringLiteral("0m"));
    // Caught here because formatStatsDuration would cut 45 seconds down to "0m", which reads as no
    // practice. Zero and negative times have already returned.
    if (seconds < 60)
        return localized(QStringLiteral("stats.duration.subMinute"), QStringLiteral("<1m"));
    return formatStatsDuration(seconds);
}

QString learnStageLabel(const QString& key, const QString& languageCode)
{
    // Tested before parsing, since the word is not a number and would come back as it is.
    if (key == QLatin1String("unknown"))
        return localized(QStringLiteral("stats.filter.olderSessions"), QStringLiteral("Older Sessions"));
    const auto index = parseDecimalInteger(key);
    // The largest integer has no stage number to show.
    if (!index || *index == std::numeric_limits<qint64>::max())
        return key;
    // Keys count from 0 and labels from 1, so "3" reads as stage 4. The check above keeps this
    // addition from overflowing.
    const qint64 stage = *index + 1;
    const QString title = learnStageTitle(*index, languageCode);
    if (!title.isEmpty())
        return localizedFormat(QStringLiteral("learn.stage.numberWithLetters"), QStringLiteral("Stage %lld — %@"),
                               {stage, title});
    return localizedFormat(QStringLiteral("learn.stage.number"), QStringLiteral("Stage %lld"), {stage});
}

QString capitalizedWords(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Starts true so that the first letter counts as a word start without a separator before it.
    bool wordStart = true;
    for (const QChar c : text) {
        // Only spaces and hyphens start a new word: "bas-allemand" becomes "Bas-Allemand", but
        // "n'ko" becomes "N'ko".
        if (c.isSpace() || c == QLatin1Char('-')) {
            wordStart = true;
            out += c;
            continue;
        }
        // Surrogates pass unchanged: no letter outside the BMP has a case
        // that a language name would need.
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

// Unlike the history row's label, this capitalises each word of an ICU name: "Bas Allemand" here,
// "Bas allemand" there.
QString languageName(const QString& code, const QLocale& locale)
{
    if (const auto language = Language::fromRawValue(code))
        return language->displayName();
    if (const std::optional<QString> name = platformLanguageName(code, locale))
        return capitalizedWords(*name);
    return code.toUpper();
}

}  // namespace tavlo
