#pragma once

#include "platform/cloud/VersionOrder.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace tavlo {

class Clock;

// Where a session in a custom text starts. Stored as its raw value.
class CustomTextStartMode {
public:
    enum Case { resume, beginning, random };

    constexpr CustomTextStartMode(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // Exactly "resume", "beginning" or "random"; any other text is no mode.
    static std::optional<CustomTextStartMode> fromRawValue(const QString& rawValue);
    static const QList<CustomTextStartMode>& allCases();
    QString rawValue() const;

private:
    Case case_;
};

// The cleanup choices a text was stored with. Only removeHeadings and
// maxWords change what the cleanup does; the other two are recorded and
// carried like the rest.
struct CustomTextCleanupOptions {
    bool straightenTypography = true;
    bool removeHeadings = false;
    bool transliterateUntypeable = true;
    std::optional<qint64> maxWords;

    // All three flags; maxWords only when present.
    QJsonObject toJson() const;
    // Every key optional: missing or null gives the default. Throws
    // json::DecodeError for a value of the wrong kind.
    static CustomTextCleanupOptions fromJson(const QJsonObject& object, const QString& path = {});

    friend bool operator==(const CustomTextCleanupOptions&, const CustomTextCleanupOptions&) = default;
};

// One entry of the custom text library's index: everything kept about one
// text but the text itself. A deletion (deletedAt present) is kept for good,
// so stale content never brings the text back, and keeps only its id, its
// date, the name it had here and whether it still goes up (asDeletion).
struct CustomText {
    QString id;  // "custom_" + UUID; also names the text's files
    QString name;
    std::optional<QString> languageCode;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 order = 0;
    qint64 wordCount = 0;
    qint64 byteSize = 0;
    qint64 cursorIndex = 0;  // next word token to type
    bool rememberPosition = true;
    std::optional<QString> startModeRaw;
    CustomTextCleanupOptions cleanup;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> deletedAt;
    QString profileId = QStringLiteral("default");
    bool isSample = false;
    std::optional<QDateTime> cursorUpdatedAt;
    bool needsContentUpload = true;
    bool needsPositionUpload = true;
    bool userModified = false;
    // The name (with the place in the list, the profile and the sample
    // mark) and the words (with their counts, language and cleanup) are
    // ordered apart, so a rename and an edit of the words that cross both
    // stay. updatedAt is the later of the two, as versions before these
    // stamps read it.
    cloud::VersionStamp nameStamp;
    cloud::VersionStamp wordsStamp;
    // The words versions these words were made on, newest first, at most
    // kMaxWordsBasis: a losing version not among them was made beside these
    // words, and is kept as a text of its own.
    QList<cloud::VersionStamp> wordsBasis;
    // The device of cursorUpdatedAt: equal position stamps go to the greater.
    QString cursorBy;
    // The reading position as its version carries it, where the words held
    // here are fewer (cursorIndex is it cut to them); none: cursorIndex.
    // What this computer sends and compares, so a cut never makes a second
    // position under one stamp.
    std::optional<qint64> positionIndex;
    // The words' digest (wordsDigest below); empty when not known (an index
    // written before it). Settles two word versions under one stamp.
    QByteArray wordsDigest;

    static constexpr qsizetype kMaxWordsBasis = 16;

    bool isDeleted() const { return deletedAt.has_value(); }
    // The reading position's own index: positionIndex, else cursorIndex.
    qint64 syncedPosition() const { return positionIndex.value_or(cursorIndex); }
    // The reading position at `index` as its version carries it: cursorIndex
    // is it cut to the words held (never below 0); positionIndex keeps it
    // only while the two differ.
    void placePosition(qint64 index);
    // Hex SHA-256 of the cleaned words' UTF-8: the same words give the same
    // digest on every computer.
    static QByteArray digestOfWords(const QByteArray& cleanedUtf8);
    // 64 lower-case hex digits, as digestOfWords gives.
    static bool isWordsDigest(const QByteArray& text);
    // What a deletion keeps of this entry at `at`: the id, the name, the
    // upload flag and the date, which stamps it whole (createdAt, updatedAt
    // and both stamps); every other field at its default.
    CustomText asDeletion(const QDateTime& at) const;
    // The later stamp of the name and the words, as a date.
    QDateTime latestChange() const;
    // Both stamps at `stamp` (a new text, or one the app ships), updatedAt
    // with them.
    void stampWhole(const cloud::VersionStamp& stamp);

    // The mode whose raw value is startModeRaw exactly; otherwise resume when
    // rememberPosition is set, beginning when not.
    CustomTextStartMode startMode() const;

    // "custom_" + the first 16 bytes of SHA-256 of the seed's UTF-8, as
    // upper-case hex in 8-4-4-4-12 groups: the same seed gives the same id
    // on every device.
    static QString deterministicId(const QString& seed);

    // Dates as UTC ISO 8601. The optional keys are left out when absent; a
    // deletion writes only what it keeps: "id", "name", "deletedAt", and
    // "needsContentUpload" while set. Throws json::EncodeError for an
    // invalid date.
    QJsonObject toJson() const;
    // "id" and "name" must be strings (a deletion's name may be missing);
    // any other key may be missing or null (its default; the two dates take
    // the clock's "now", read separately; a deletion's upload flags, off).
    // A deletion reads as asDeletion, whatever else an older index wrote
    // beside it. Throws json::DecodeError for a missing required key or a
    // value of the wrong kind, including a date without a zone.
    static CustomText fromJson(const QJsonObject& object, const Clock& clock, const QString& path = {});

    friend bool operator==(const CustomText&, const CustomText&) = default;
};

}  // namespace tavlo
