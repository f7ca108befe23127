#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

// The release notes as plain values: a document holds releases, a release
// titled sections, a section entries, an entry an optional screenshot or
// video. Copied freely, read on the GUI thread. The JSON form is in
// WhatsNewJson.h.
namespace tavlo {

// The interface language code the notes are shown in: the language state's
// code; without one the first preferred system language the app carries
// ("en" or a string-table code), its part before "-"; else "en". Used as it
// stands: "en-GB" is not shortened.
QString whatsNewLanguageCode();

// One text in several languages: language code → text.
struct LocalizedString {
    QMap<QString, QString> translations;

    // The text under `code`, then under "ua" for "uk", then "en", then the
    // first entry in key order, else "".
    QString resolvedText() const;
    QString resolvedText(const QString& code) const;

    friend bool operator==(const LocalizedString&, const LocalizedString&) = default;
};

// The media base of the build's endpoint (an absolute https URL with a host)
// with "whatsnew/tavlo/" below it; none when the build names no such
// endpoint. `endpoint` overrides the build's value (tests).
std::optional<QString> configuredWhatsNewMediaBase();
std::optional<QString> whatsNewMediaBaseFor(const QString& endpoint);
// The configured base, or a placeholder under a reserved name that never
// resolves, so every media value still holds an absolute URL.
QString whatsNewMediaBase();

struct ReleaseMedia {
    enum class Kind { image, video };

    QUrl url;
    Kind kind = Kind::image;

    // base + version + "/" + name + ".png"/".mp4", keeping only A-Z, a-z,
    // 0-9, ".", "_" and "-" of version and name; base + "missing" when that
    // is no valid URL. `base` defaults to whatsNewMediaBase().
    static ReleaseMedia forRelease(const QString& version, const QString& name, Kind kind,
                                   const std::optional<QString>& base = std::nullopt);

    friend bool operator==(const ReleaseMedia&, const ReleaseMedia&) = default;
};

inline size_t qHash(const ReleaseMedia& media, size_t seed = 0)
{
    return qHashMulti(seed, media.url, static_cast<int>(media.kind));
}

struct ReleaseItem {
    QUuid id = QUuid::createUuid();  // fresh for every entry made or decoded; never encoded
    LocalizedString titleValue;
    std::optional<LocalizedString> descriptionValue;
    std::optional<ReleaseMedia> media;
    std::optional<QStringList> onlyForLanguages;

    QString title() const { return titleValue.resolvedText(); }
    std::optional<QString> description() const
    {
        return descriptionValue ? std::optional<QString>(descriptionValue->resolvedText()) : std::nullopt;
    }

    // No limit: visible. Otherwise the code must equal a listed code or
    // start with one followed by "-"; an empty list hides it everywhere.
    bool isVisibleInCurrentLanguage() const;
    bool isVisibleInCurrentLanguage(const QString& code) const;
};

struct ReleaseSection {
    QString title;  // English heading, "New", "Improvements", …
    QList<ReleaseItem> items;

    // The symbol of the lower-cased whole title; "circle.fill" for others.
    QString symbolName() const;
    static QString symbolName(const QString& title);
};

struct Release {
    QString version;
    QString build;
    QString date;  // yyyy-MM-dd
    QString title;
    std::optional<QString> subtitle;
    QList<ReleaseSection> sections;
};

struct WhatsNewData {
    QString appName;
    QList<Release> releases;  // newest first
};

}  // namespace tavlo
