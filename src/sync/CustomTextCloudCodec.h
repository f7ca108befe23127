#pragma once

#include "customtext/CustomText.h"
#include "customtext/CustomTextInbound.h"
#include "platform/Clock.h"
#include "platform/cloud/AssetStaging.h"
#include "platform/cloud/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

// The two cloud records of the custom-text library: "CustomText" (a text's
// fields, its cleaned and raw text as compressed file assets, or its
// deletion) and "CustomTextPosition" (its reading position), built from a
// library entry and read into the inbound values of
// `customtext/CustomTextInbound.h`; the conflict rules that decide whether
// an inbound text or position replaces the local one; and the folder where
// outgoing asset files wait. Every value of a fetched record is outside
// input: sizes are bounded before reading, texts and dates are checked.
// Stateless; any thread.
namespace tavlo::CustomTextCloudCodec {

inline constexpr char kContentRecordType[] = "CustomText";
inline constexpr char kPositionRecordType[] = "CustomTextPosition";
inline constexpr char kZoneName[] = "TavloCustomTexts";
inline constexpr qint64 kSchemaVersion = 1;
// 5 MiB and 1,000,000: the largest text an asset may inflate to.
inline constexpr qint64 kMaxAssetBytes = 6'242'880;
inline constexpr qsizetype kMaxLanguageCodeLength = 16;
inline constexpr qsizetype kMaxStartModeLength = 32;

// Why a record could not be made or read. what() is the description.
class CodecError : public std::runtime_error {
public:
    enum class Case { assetMissing, decodeFailed, versionTooNew };

    static CodecError assetMissing(const QString& name);
    static CodecError decodeFailed(const QString& detail);
    static CodecError versionTooNew(qint64 version);

    Case errorCase() const noexcept { return case_; }
    // assetMissing: the asset's name; decodeFailed: the detail; else empty.
    const QString& text() const noexcept { return text_; }
    // versionTooNew: the stored version; else 0.
    qint64 version() const noexcept { return version_; }
    QString localizedDescription() const;

private:
    CodecError(Case errorCase, QString text, qint64 version);

    Case case_;
    QString text_;
    qint64 version_;
};

// An outgoing asset file could not be written here: a fault of this
// computer's place, not of the text, which waits to be sent. `message` is
// what the user is told (AssetStaging::write).
class AssetWriteError : public std::runtime_error {
public:
    explicit AssetWriteError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// What becomes of the library's copy of a text when another version of it
// comes, by the one order over versions (platform/cloud/VersionOrder.h),
// read from the two versions alone. The name and the words are ordered
// apart.
struct ContentMerge {
    // Words that lose, yet were made beside the words that win (neither
    // computer had seen the other's): kept as a text of their own.
    enum class Kept { none, localWords, incomingWords };

    bool takeName = false;   // the incoming name (with its place and profile) wins
    bool takeWords = false;  // the incoming words win
    bool deletes = false;    // the incoming deletion ends the live text here
    // The library's copy holds what the incoming version lacks (a part that
    // wins, or a deletion): it goes up.
    bool sendBack = false;
    Kept kept = Kept::none;

    // Nothing of the incoming version is taken.
    bool keepsLocal() const { return !takeName && !takeWords && !deletes; }
};

// The "CustomText" record of `text`, on the record the system fields carry
// when they decode to this type and identity, else on a fresh one. A
// deletion sets "deletedAt" and no asset (the bytes are not used); a live
// text needs `cleaned` (else assetMissing("cleaned")) and writes each given
// text as a compressed file in `staging`. Throws CodecError or
// AssetWriteError.
cloud::Record encodeContent(const CustomText& text, const std::optional<QByteArray>& cleaned,
                            const std::optional<QByteArray>& raw, const cloud::RecordID& recordID,
                            const std::optional<QByteArray>& systemFields, const cloud::AssetStaging& staging);
// The "CustomTextPosition" record of `text`; absent values are not set.
cloud::Record encodePosition(const CustomText& text, const cloud::RecordID& recordID,
                             const std::optional<QByteArray>& systemFields);

// A fetched "CustomText" record. Missing or mistyped optional values take
// their defaults (createdAt: now, read once per record; updatedAt: the
// lowest stamp); a deletion reads no asset. Negative counts read 0, a name
// is cut to CustomTextBounds::storedName, a language code or start mode out of shape
// is dropped. Dates are read as they are, however far ahead: a version keeps
// its stamp wherever it travels; but a stamp, or a date that orders versions
// (updatedAt, deletedAt), outside the stamps the app writes
// (cloud::VersionStamp's kind) refuses the record. A record without the
// stamps (a version before them) has both parts stamped at its updatedAt.
// Throws CodecError.
// Without `readAssets`, every field but the words: enough to tell which
// parts of the library's copy win over it.
InboundContent decodeContent(const cloud::Record& record, const Clock& clock = Clock::system(), bool readAssets = true);
// A fetched "CustomTextPosition" record; a cursorUpdatedAt or cursorBy
// outside the stamps the app writes refuses it. Throws CodecError.
InboundPosition decodePosition(const cloud::Record& record, const Clock& clock = Clock::system());

// By the one order (platform/cloud/VersionOrder.h): a deletion wins over
// every live version, for good (a local one goes up when the incoming
// version is live); otherwise each part goes to the greater stamp (equal
// stamps to the greater content, so a tie ends the same everywhere). Words
// that lose are kept when the winner was not made on them, unless they are
// what the app ships.
ContentMerge mergeContent(const std::optional<CustomText>& local, const InboundContent& incoming);
// What an incoming deletion does to the library's copy (none: a text it
// never held, which it then keeps deleted).
ContentMerge mergeDeletion(const std::optional<CustomText>& local);
// Never without an incoming date; always without a local one; else the
// greater (date, device): equal dates go to the greater device.
bool shouldApplyPosition(const std::optional<QDateTime>& local, const QString& localBy,
                         const std::optional<QDateTime>& incoming, const QString& incomingBy);
// Whether the incoming position wins over the library's: as above, and two
// positions under one (date, device) go to the greater index, so a tie ends
// the same everywhere. The library's is its own index (syncedPosition), not
// the one cut to the words held here.
bool positionWins(const InboundPosition& incoming, const CustomText& local);
// Whether the library's position wins over the incoming one, by the same order.
bool positionLoses(const InboundPosition& incoming, const CustomText& local);
// Whether the folder lacks what the library holds of a text, given every
// version of it the folder holds (their fields alone): a name or words
// that win over all of them, or none held. A deletion is the caller's: the
// folder lacks one it holds no removal or tombstone of.
bool folderLacks(const CustomText& local, const QList<InboundContent>& held);
// The same of its reading position: one that wins over every position held.
bool folderLacksPosition(const CustomText& local, const QList<InboundPosition>& held);
// The stamps of a "CustomText" record as decodeContent reads them (both the
// lowest where decodeContent would refuse the record).
std::pair<cloud::VersionStamp, cloud::VersionStamp> recordStamps(const cloud::Record& record);

// The name of the text that keeps words which lost to words made beside
// them, from those words alone, so every computer that keeps them names
// them alike: their opening, then when they were made, in UTC and not in
// the interface language (as a file-sync tool names a conflict copy alike
// everywhere). Copies of a three-way crossing differ in one or the other.
// Within the bounds of a stored name, without controls (CustomTextBounds).
QString keptName(const QByteArray& cleaned, const cloud::VersionStamp& wordsStamp);

// "custom_<uuid>" gives itself, "pos_<uuid>" gives "custom_<uuid>" (case
// kept), when the result is a valid text id; anything else none.
std::optional<QString> textIdFromRecordName(const QString& recordName);
// "pos_" and the id without its "custom_".
QString positionRecordName(const QString& textId);

// A record's date; none when missing, invalid or of another type.
std::optional<QDateTime> recordDate(const cloud::Record& record, const QString& key);

}  // namespace tavlo::CustomTextCloudCodec
