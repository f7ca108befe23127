#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace tavlo {

// The 21 typing languages. Stored everywhere as the two-letter raw value
// (Greek is "gr", Ukrainian "ua").
class Language {
public:
    enum Case {
        en,
        es,
        pt,
        fr,
        de,
        nl,
        sv,
        no,
        da,
        fi,
        it,
        gr,
        tr,
        cs,
        sk,
        hu,
        ro,
        bg,
        pl,
        ua,
        ru,
    };

    struct RegionGroup {
        QString name;
        QList<Language> languages;
    };

    struct BigramWeight {
        QString bigram;
        int weight;
        friend bool operator==(const BigramWeight&, const BigramWeight&) = default;
    };

    constexpr Language(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exact, case-sensitive match of a raw value.
    static std::optional<Language> fromRawValue(const QString& rawValue);
    static const QList<Language>& allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // Looked up in the interface language in force at the moment of the call.
    QString displayName() const;
    // Two regional-indicator symbols, e.g. the US flag for English.
    QString flag() const;

    // The six sections of the language picker, titles localized per call.
    static QList<RegionGroup> regionGroups();

    // The 50 weighted letter pairs of a language code; an unknown code gets
    // those of "en".
    static const QList<BigramWeight>& commonBigrams(const QString& languageCode);
    // The pairs of commonBigrams whose every character (grapheme, compared in
    // NFC) is in `characters`, in the list's order.
    static QList<BigramWeight> availableBigrams(const QSet<QString>& characters, const QString& languageCode);

private:
    Case case_;
};

inline size_t qHash(Language language, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(static_cast<Language::Case>(language)), seed);
}

// German words always written in a fixed form ("afd" → "AfD").
const QHash<QString, QString>& germanAbbreviations();
// Words that the noun-suffix capitalisation rule leaves alone.
const QSet<QString>& germanSuffixExceptions();

}  // namespace tavlo
