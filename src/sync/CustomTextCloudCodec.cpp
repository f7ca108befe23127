/*
 * Turns custom texts into cloud records and back, and decides what happens when a local and an
 * incoming version of a text meet. A text travels as two records, one for its content and one for
 * its reading position, whose names differ by prefix. Decoding checks the record's name, schema
 * version and stamps, throws CodecError for what it refuses and gives defaults for lesser faults.
 * The merge functions then compare name, words and position as versions of their own through
 * cloud::winsOver. They return decisions and write nothing; applying them is left to the caller.
 */
#include "sync/CustomTextCloudCodec.h"

#include "customtext/CustomTextBounds.h"
#include "customtext/CustomTextStore.h"
#include "model/JsonFields.h"
#include "model/JsonRecord.h"
#include "model/PayloadCompression.h"
#include "model/ProfileId.h"
#include "model/Unicode.h"
#include "platform/Files.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

namespace tavlo::CustomTextCloudCodec {
namespace {

// The prefixes are swapped, not stacked: the text custom_x has its position under pos_x, and the
// way back gives custom_x again.
const QString kPositionPrefix = QStringLiteral("pos_");
const QString kTextIdPrefix = QStringLiteral("custom_");

// Text serves the first two cases and version the last. A too new version leaves the switch for
// the final return, which also gives the function a value on every path.
QString textCodecDescription(CodecError::Case errorCase, const QString& text, qint64 version)
{
    switch (errorCase) {
    case CodecError::Case::assetMissing:
        return QStringLiteral("Cloud record has no usable asset for ") + text;
    case CodecError::Case::decodeFailed:
        return QStringLiteral("Failed to decode cloud record: ") + text;
    case CodecError::Case::versionTooNew:
        break;
    }
    return QStringLiteral("Record schemaVersion %1 is newer than this app supports").arg(version);
}

// The record the archived system fields describe, when it is the one asked
// for; unreadable bytes are not reported.
cloud::Record baseRecord(const QString& recordType, const cloud::RecordID& recordID,
                         const std::optional<QByteArray>& systemFields)
{
    // An archive for another type or id would address the wrong record, so both have to match;
    // otherwise a fresh record is begun.
    if (systemFields) {
        std::optional<cloud::Record> archived = cloud::Record::fromSystemFields(*systemFields);
        if (archived && archived->recordType == recordType && archived->id == recordID)
            return std::move(*archived);
    }
    return cloud::Record(recordID, recordType);
}

void setOptional(cloud::Record& record, const QString& key, const std::optional<QDateTime>& date)
{
    if (date)
        record.setField(key, *date);
}

// The asset carries a path, not the bytes, so the staged file has to stay in place for as long as
// the record's asset is to be read.
cloud::Asset writeAsset(const QByteArray& bytes, const cloud::AssetStaging& staging)
{
    QString error;
    const std::optional<QString> path = staging.write(tavloCompressed(bytes), &error);
    if (!path)
        throw AssetWriteError(error);
    return cloud::Asset{*path};
}

// A newer record is refused whole rather than read in part: kSchemaVersion itself passes,
// kSchemaVersion + 1 throws.
void checkSchemaVersion(const cloud::Record& record)
{
    // Another type than a number counts as the first version.
    const std::optional<qint64> version = record.int64Value(QStringLiteral("schemaVersion"));
    if (version && *version > kSchemaVersion)
        throw CodecError::versionTooNew(*version);
}

std::optional<QDateTime> validDate(const cloud::Record& record, const QString& key)
{
    // An invalid QDateTime has no usable milliseconds, so it counts as missing.
    const std::optional<QDateTime> date = record.dateValue(key);
    if (!date || !date->isValid())
        return std::nullopt;
    return date;
}

// A stamp no computer of ours writes refuses the record: taken in, every
// later change here would be stamped after it.
[[noreturn]] void refuseStamp(const QString& key)
{
    throw CodecError::decodeFailed(key + QStringLiteral(" is outside the stamps the app writes"));
}

// A stamp's text; none when missing or of another form (a version that does
// not stamp its parts so).
// A time a clock of ours stamps: past the start of 9999 a stamp taken in
// would leave no room for the changes made after it, as at the folder's door.
bool isClockStamp(qint64 ms)
{
    return cloud::isStampTime(ms) && ms <= cloud::kLatestClockStamp;
}

std::optional<cloud::VersionStamp> stampText(const QString& text, const QString& key)
{
    // Asked before parsing, so that a stamp out of range refuses the record. Returned as none, it
    // would pass for an unstamped part and fall back to updatedAt.
    if (cloud::VersionStamp::isOutOfRange(text))
        refuseStamp(key);
    const std::optional<cloud::VersionStamp> stamp = cloud::VersionStamp::fromString(text);
    if (stamp && !isClockStamp(stamp->at))
        refuseStamp(key);
    return stamp;
}

std::optional<cloud::VersionStamp> stampField(const cloud::Record& record, const QString& key)
{
    const std::optional<QString> text = record.stringValue(key);
    return text ? stampText(*text, key) : std::nullopt;
}

// Reads the space-separated stamps in the record's order. A part of another form is skipped and
// does not count towards the limit, while one out of range refuses the record. Reading stops at
// kMaxWordsBasis stamps, so parts after that are not looked at.
QList<cloud::VersionStamp> basisField(const cloud::Record& record)
{
    QList<cloud::VersionStamp> basis;
    const std::optional<QString> text = record.stringValue(QStringLiteral("wordsBasis"));
    if (!text)
        return basis;
    for (const QString& part : text->split(u' ', Qt::SkipEmptyParts)) {
        if (basis.size() == CustomText::kMaxWordsBasis)
            break;
        if (const auto stamp = stampText(part, QStringLiteral("wordsBasis")))
            basis.append(*stamp);
    }
    return basis;
}

// Both parts stamped at updatedAt when the record does not stamp them apart
// (a version before the stamps). Throws CodecError for a stamp out of range.
std::pair<cloud::VersionStamp, cloud::VersionStamp> stampsOf(const cloud::Record& record)
{
    const std::optional<QDateTime> updated = validDate(record, QStringLiteral("updatedAt"));
    // Without a usable updatedAt the record gets the lowest stamp, not the present time, which
    // would put a record of unknown age ahead of real changes.
    const qint64 updatedMs = updated ? updated->toMSecsSinceEpoch() : cloud::kLowestStamp;
    // Checked even when both parts have stamps of their own, so an updatedAt out of range refuses
    // the record either way.
    if (!isClockStamp(updatedMs))
        refuseStamp(QStringLiteral("updatedAt"));
    // The fallback names no device. A record with updatedAt T and a nameStamp alone keeps that
    // stamp for the name and gives the words T.
    const cloud::VersionStamp whole{updatedMs, {}};
    return {stampField(record, QStringLiteral("nameStamp")).value_or(whole),
            stampField(record, QStringLiteral("wordsStamp")).value_or(whole)};
}

// A date that orders versions (the change, the deletion, the reading
// position): a stamp's time.
std::optional<QDateTime> stampDate(const cloud::Record& record, const QString& key)
{
    // A missing date is none, but one out of range throws. Dates that order no versions, such as
    // createdAt and lastUsedAt, go through validDate instead.
    const std::optional<QDateTime> date = validDate(record, key);
    if (date && !isClockStamp(date->toMSecsSinceEpoch()))
        refuseStamp(key);
    return date;
}

// A text's name and its words are versions of their own, ordered apart. Two
// names at one stamp (a kept text named on two computers) go to the greater
// name; two word versions at one stamp to the greater (size, count, digest of
// the words), so they end the same everywhere.
cloud::Version nameVersion(const cloud::VersionStamp& stamp, const QString& name)
{
    // The name itself is the tie-break, as UTF-8 bytes, so that every computer settles equal
    // stamps on the same bytes.
    return cloud::Version{stamp, false, name.toUtf8()};
}
cloud::Version wordsVersion(const cloud::VersionStamp& stamp, qint64 byteSize, qint64 wordCount,
                            const QByteArray& digest)
{
    // The three values form one key, such as 120:20: and then the digest for 120 bytes and 20
    // words. Every computer has to build it alike, or a tie would end differently on each.
    return cloud::Version{stamp, false,
                          QByteArray::number(byteSize) + ':' + QByteArray::number(wordCount) + ':' + digest};
}
cloud::Version nameOf(const CustomText& text)
{
    return nameVersion(text.nameStamp, text.name);
}
cloud::Version nameOf(const InboundContent& text)
{
    return nameVersion(text.nameStamp, text.name);
}
cloud::Version wordsOf(const CustomText& text)
{
    return wordsVersion(text.wordsStamp, text.byteSize, text.wordCount, text.wordsDigest);
}
// The words read count over what the record states of them.
cloud::Version wordsOf(const InboundContent& text)
{
    // When the assets were not read, cleaned is absent and the digest the record states stands in.
    // That one stays unset if the record gave none of the right form.
    return wordsVersion(text.wordsStamp, text.byteSize, text.wordCount,
                        text.cleaned ? CustomText::digestOfWords(*text.cleaned) : text.wordsDigest);
}

// A reading position: its stamp, and its index, which settles two positions
// under one stamp.
cloud::Version positionVersion(const QDateTime& at, const QString& by, qint64 index)
{
    // The padding keeps number order in a comparison of bytes: 9 and 10 become ...09 and ...10,
    // while unpadded 9 would sort after 10. Twenty digits hold any qint64 that is not negative.
    return cloud::Version{{at.toMSecsSinceEpoch(), by}, false, QByteArray::number(index).rightJustified(20, '0')};
}

// A text as a whole: live or deleted, which alone decides between two
// versions when either is a deletion.
cloud::Version wholeVersion(const CustomText& text)
{
    // Stamp and tie-break stay empty on purpose, so the deletion flag is the one thing in which
    // two such versions can differ.
    return cloud::Version{{}, text.isDeleted(), {}};
}

// Takes the stamp of the words that lost and the basis of the words that won. The limit is the one
// basisField reads up to.
bool madeBeside(const cloud::VersionStamp& loser, const QList<cloud::VersionStamp>& basis)
{
    return cloud::madeBeside(loser, basis, CustomText::kMaxWordsBasis);
}

// A missing field, bytes that are no JSON object and options that do not decode all end in the
// default options: a bad cleanup does not cost the text.
CustomTextCleanupOptions recordCleanup(const cloud::Record& record)
{
    const std::optional<QByteArray> bytes = record.bytesValue(QStringLiteral("cleanup"));
    if (!bytes)
        return {};
    const std::optional<QJsonObject> object = json::objectFromBytes(*bytes);
    if (!object)
        return {};
    try {
        return CustomTextCleanupOptions::fromJson(*object, QStringLiteral("cleanup"));
    } catch (const json::DecodeError&) {
        return {};
    }
}

// Tests the form, not whether such a language exists. The ranges are spelled out because QChar's
// own letter test would also accept letters outside ASCII.
bool isLanguageCodeShape(const QString& code)
{
    if (code.isEmpty() || code.size() > kMaxLanguageCodeLength)
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!ascii && u != u'-' && u != u'_')
            return false;
    }
    return true;
}

// The inflated bytes of an asset, or none when the record has no usable one
// (missing, another type, no path, not a regular file, unreadable). Sizes are
// bounded before anything is read: a valid asset file is never larger than
// the text it holds.
std::optional<QByteArray> readAsset(const cloud::Record& record, const QString& key)
{
    const std::optional<cloud::Asset> asset = record.assetValue(key);
    if (!asset || asset->localPath.isEmpty())
        return std::nullopt;
    const QFileInfo info(asset->localPath);
    // A FIFO or a device would block the read.
    if (!info.isFile())
        return std::nullopt;
    const QString exceeds = QStringLiteral("asset %1 exceeds %2 bytes").arg(key).arg(kMaxAssetBytes);
    // The size on disk is checked first, so an oversized file is refused without being read. The
    // capped read below checks again, as the file can grow in between.
    if (info.size() > kMaxAssetBytes)
        throw CodecError::decodeFailed(exceeds);
    Files::CappedRead read = Files::readCapped(asset->localPath, kMaxAssetBytes);
    if (read.error == Files::ReadError::tooLarge)
        throw CodecError::decodeFailed(exceeds);
    // Unreadable is none, unlike too large, which throws. The caller decides: decodeContent
    // refuses a text without cleaned words but accepts one without raw.
    if (!read)
        return std::nullopt;
    // Decoded no further than an asset may hold: one that would is refused
    // before the rest is spent on it.
    bool pastCap = false;
    // The one byte over the limit tells a text of exactly kMaxAssetBytes, which is allowed, from a
    // longer one, which is refused here or by the size check below.
    const QByteArray inflated = tavloDecompressed(*read, kMaxAssetBytes + 1, &pastCap);
    if (pastCap)
        throw CodecError::decodeFailed(exceeds);
    // A marked file that does not inflate comes back as it is; texts are
    // UTF-8, which never starts with the marker, so it is no text.
    const bool marked = read->startsWith("\x1f\x9d");
    // An empty file is a valid empty text and passes. Empty output from a file with content is a
    // failure.
    if ((inflated.isEmpty() && !read->isEmpty()) || (marked && inflated == *read))
        throw CodecError::decodeFailed(QStringLiteral("asset %1 failed to decompress").arg(key));
    if (inflated.size() > kMaxAssetBytes)
        throw CodecError::decodeFailed(exceeds);
    return inflated;
}

}  // namespace

// The description is built before text is moved into text_, because the base class is initialised
// ahead of the members.
CodecError::CodecError(Case errorCase, QString text, qint64 version)
    : std::runtime_error(textCodecDescription(errorCase, text, version).toStdString()),
      case_(errorCase),
      text_(std::move(text)),
      version_(version)
{
}

CodecError CodecError::assetMissing(const QString& name)
{
    return CodecError(Case::assetMissing, name, 0);
}

CodecError CodecError::decodeFailed(const QString& detail)
{
    return CodecError(Case::decodeFailed, detail, 0);
}

CodecError CodecError::versionTooNew(qint64 version)
{
    return CodecError(Case::versionTooNew, {}, version);
}

QString CodecError::localizedDescription() const
{
    return textCodecDescription(case_, text_, version_);
}

// Builds the content record for a live or a deleted text. Throws CodecError when a live text comes
// without its cleaned words, and AssetWriteError when an asset cannot be staged. Raw words are
// optional.
cloud::Record encodeContent(const CustomText& text, const std::optional<QByteArray>& cleaned,
                            const std::optional<QByteArray>& raw, const cloud::RecordID& recordID,
                            const std::optional<QByteArray>& systemFields, const cloud::AssetStaging& staging)
{
    cloud::Record record = baseRecord(QString::fromLatin1(kContentRecordType), recordID, systemFields);
    record.setField(QStringLiteral("name"), text.name);
    if (text.languageCode)
        record.setField(QStringLiteral("languageCode"), *text.languageCode);
    record.setField(QStringLiteral("createdAt"), text.createdAt);
    record.setField(QStringLiteral("updatedAt"), text.updatedAt);
    record.setField(QStringLiteral("order"), text.order);
    record.setField(QStringLiteral("wordCount"), text.wordCount);
    record.setField(QStringLiteral("byteSize"), text.byteSize);
    record.setField(QStringLiteral("cleanup"), QJsonDocument(text.cleanup.toJson()).toJson(QJsonDocument::Compact));
    record.setField(QStringLiteral("schemaVersion"), kSchemaVersion);
    record.setField(QStringLiteral("profileID"), text.profileId);
    record.setField(QStringLiteral("isSample"), qint64(text.isSample ? 1 : 0));
    // Versions before these stamps read updatedAt alone, and ignore them.
    record.setField(QStringLiteral("nameStamp"), text.nameStamp.toString());
    record.setField(QStringLiteral("wordsStamp"), text.wordsStamp.toString());
    QStringList basis;
    // Joined by spaces, which is how basisField splits them, so a stamp's text must not contain
    // one.
    for (const cloud::VersionStamp& stamp : text.wordsBasis)
        basis.append(stamp.toString());
    record.setField(QStringLiteral("wordsBasis"), basis.join(u' '));
    if (text.deletedAt) {
        // A deletion ends here without digest or assets. The cleaned words may be gone by now, and
        // decodeContent does not ask a deletion for them.
        record.setField(QStringLiteral("deletedAt"), *text.deletedAt);
        return record;
    }
    if (!cleaned)
        throw CodecError::assetMissing(QStringLiteral("cleaned"));
    // Of the words sent, whatever the library's index says.
    record.setField(QStringLiteral("wordsDigest"), QString::fromLatin1(CustomText::digestOfWords(*cleaned)));
    // The file is compressed, but the digest above is of the plain words. That matches the digest
    // wordsOf takes of the inflated asset on the receiving side.
    record.setField(QStringLiteral("cleanedAsset"), writeAsset(*cleaned, staging));
    if (raw)
        record.setField(QStringLiteral("rawAsset"), writeAsset(*raw, staging));
    return record;
}

cloud::Record encodePosition(const CustomText& text, const cloud::RecordID& recordID,
                             const std::optional<QByteArray>& systemFields)
{
    cloud::Record record = baseRecord(QString::fromLatin1(kPositionRecordType), recordID, systemFields);
    // Written even when cursorUpdatedAt is missing. A position without that date does not win in
    // positionWins, so it cannot replace one on another computer.
    record.setField(QStringLiteral("cursorIndex"), text.syncedPosition());
    setOptional(record, QStringLiteral("cursorUpdatedAt"), text.cursorUpdatedAt);
    record.setField(QStringLiteral("rememberPosition"), qint64(text.rememberPosition ? 1 : 0));
    if (text.startModeRaw)
        record.setField(QStringLiteral("startMode"), *text.startModeRaw);
    setOptional(record, QStringLiteral("lastUsedAt"), text.lastUsedAt);
    // An empty device is left out, and decodePosition reads a missing one as empty, so the stamp
    // comes back the same.
    if (!text.cursorBy.isEmpty())
        record.setField(QStringLiteral("cursorBy"), text.cursorBy);
    record.setField(QStringLiteral("schemaVersion"), kSchemaVersion);
    return record;
}

// Throws CodecError for a newer schema, a wrong record name, a missing name, a stamp out of range
// or a missing cleaned asset. Other unusable fields get defaults. With readAssets false, cleaned
// and raw stay unset and no file is opened.
InboundContent decodeContent(const cloud::Record& record, const Clock& clock, bool readAssets)
{
    checkSchemaVersion(record);
    const QString& recordName = record.id.recordName;
    const std::optional<QString> textId = textIdFromRecordName(recordName);
    // The prefix needs a check of its own because textIdFromRecordName accepts both kinds: pos_x
    // would otherwise be taken as the content of custom_x.
    if (!textId || recordName.startsWith(kPositionPrefix))
        throw CodecError::decodeFailed(QStringLiteral("bad content recordName ") + recordName);
    const std::optional<QString> name = record.stringValue(QStringLiteral("name"));
    if (!name)
        throw CodecError::decodeFailed(QStringLiteral("missing name"));

    const QDateTime now = clock.nowDate();
    InboundContent c;
    c.textId = *textId;
    // Brought to the stored form before any merge, so the comparison with the local name uses the
    // name as it would be kept.
    c.name = CustomTextBounds::storedName(*name);
    c.cleanup = recordCleanup(record);
    const std::optional<QString> language = record.stringValue(QStringLiteral("languageCode"));
    if (language && isLanguageCodeShape(*language))
        c.languageCode = language;
    // The creation date takes no part in the merge, so the present time will do when it is
    // missing. For updatedAt below the present time would look like a new change, hence the lowest
    // stamp.
    c.createdAt = validDate(record, QStringLiteral("createdAt")).value_or(now);
    c.updatedAt = stampDate(record, QStringLiteral("updatedAt"))
                      .value_or(QDateTime::fromMSecsSinceEpoch(cloud::kLowestStamp, Qt::UTC));
    std::tie(c.nameStamp, c.wordsStamp) = stampsOf(record);
    c.wordsBasis = basisField(record);
    c.order = record.int64Value(QStringLiteral("order")).value_or(0);
    // Negative counts become 0, so a stated -5 reads as 0. Both counts also enter the tie-break of
    // the words.
    c.wordCount = std::max<qint64>(0, record.int64Value(QStringLiteral("wordCount")).value_or(0));
    c.byteSize = std::max<qint64>(0, record.int64Value(QStringLiteral("byteSize")).value_or(0));
    c.deletedAt = stampDate(record, QStringLiteral("deletedAt"));
    const std::optional<QString> profile = record.stringValue(QStringLiteral("profileID"));
    // A profile id of the wrong form moves the text to the default profile instead of refusing it.
    c.profileId = profile && isValidProfileId(*profile) ? *profile : kDefaultProfileId;
    c.isSample = record.boolValue(QStringLiteral("isSample")).value_or(false);
    if (const std::optional<QString> digest = record.stringValue(QStringLiteral("wordsDigest"));
        digest && CustomText::isWordsDigest(digest->toLatin1()))
        c.wordsDigest = digest->toLatin1();
    // Deletions are sent without assets, so looking for them here would end in assetMissing and
    // the deletion would be lost.
    if (c.isDeletion() || !readAssets)
        return c;
    c.cleaned = readAsset(record, QStringLiteral("cleanedAsset"));
    if (!c.cleaned)
        throw CodecError::assetMissing(QStringLiteral("cleanedAsset"));
    // No raw asset is no error, but one that is too large or does not decompress still refuses the
    // whole record.
    c.raw = readAsset(record, QStringLiteral("rawAsset"));
    return c;
}

InboundPosition decodePosition(const cloud::Record& record, const Clock& clock)
{
    checkSchemaVersion(record);
    const QString& recordName = record.id.recordName;
    const std::optional<QString> textId = textIdFromRecordName(recordName);
    // The mirror of the check in decodeContent: a content name also gives a text id, but it does
    // not belong to a position record.
    if (!textId || !recordName.startsWith(kPositionPrefix))
        throw CodecError::decodeFailed(QStringLiteral("bad position recordName ") + recordName);

    InboundPosition p;
    p.textId = *textId;
    const qint64 cursor = record.int64Value(QStringLiteral("cursorIndex")).value_or(0);
    // Anything below 1 is the start: -3 and 0 both give 0, while 1 stays 1.
    p.cursorIndex = cursor < 1 ? 0 : cursor;
    p.cursorUpdatedAt = stampDate(record, QStringLiteral("cursorUpdatedAt"));
    p.cursorBy = record.stringValue(QStringLiteral("cursorBy")).value_or(QString());
    // The device is part of the position's stamp, so one of the wrong form refuses the record just
    // as a time out of range does.
    if (!cloud::isStampDevice(p.cursorBy))
        refuseStamp(QStringLiteral("cursorBy"));
    p.rememberPosition = record.boolValue(QStringLiteral("rememberPosition")).value_or(true);
    const std::optional<QString> startMode = record.stringValue(QStringLiteral("startMode"));
    // A longer mode is dropped, not cut. One that fits is kept as raw text without asking whether
    // this app knows it.
    if (startMode && text::graphemeCount(*startMode) <= kMaxStartModeLength)
        p.startModeRaw = startMode;
    p.lastUsedAt = validDate(record, QStringLiteral("lastUsedAt"));
    return p;
}

// Decides name and words apart, so one merge can both take and send back: with the newer name here
// and the newer words incoming, takeWords and sendBack are both set. Deletions are settled first,
// as they win whatever the stamps say.
ContentMerge mergeContent(const std::optional<CustomText>& local, const InboundContent& incoming)
{
    if (incoming.isDeletion())
        return mergeDeletion(local);
    ContentMerge merge;
    if (local && local->isDeleted()) {
        // The incoming version is live: this computer's deletion goes up.
        merge.sendBack = cloud::winsOver(wholeVersion(*local), cloud::Version{});
        return merge;
    }
    if (!local) {
        merge.takeName = true;
        merge.takeWords = true;
        return merge;
    }
    merge.takeName = cloud::winsOver(nameOf(incoming), nameOf(*local));
    // Asked on its own rather than as the opposite of takeName, which would count two equal names
    // as a local win and send back what the folder already holds.
    const bool localNameWins = cloud::winsOver(nameOf(*local), nameOf(incoming));
    merge.takeWords = cloud::winsOver(wordsOf(incoming), wordsOf(*local));
    const bool localWordsWin = cloud::winsOver(wordsOf(*local), wordsOf(incoming));
    merge.sendBack = localNameWins || localWordsWin;
    // The stamp of the losing words is held against the basis of the winning ones, and kept names
    // the side that lost. A losing name is not kept.
    if (merge.takeWords && madeBeside(local->wordsStamp, incoming.wordsBasis))
        merge.kept = ContentMerge::Kept::localWords;
    else if (localWordsWin && madeBeside(incoming.wordsStamp, local->wordsBasis))
        merge.kept = ContentMerge::Kept::incomingWords;
    return merge;
}

ContentMerge mergeDeletion(const std::optional<CustomText>& local)
{
    ContentMerge merge;
    // No stamps are compared, so a deletion beats a live text even if that was changed later. A
    // text already deleted here ties with it, and nothing is deleted again.
    merge.deletes = !local || cloud::winsOver(cloud::Version{{}, true, {}}, wholeVersion(*local));
    return merge;
}

// True when the local name, or the local words, win over every version held. With two versions
// held, a name that beats just the first and words that beat just the second give false. A
// deletion among them gives false wherever it stands in the list, and an empty list gives true.
bool folderLacks(const CustomText& local, const QList<InboundContent>& held)
{
    if (held.isEmpty())
        return true;
    bool nameWinsOverAll = true;
    bool wordsWinOverAll = true;
    for (const InboundContent& version : held) {
        if (version.isDeletion())
            return false;
        nameWinsOverAll = nameWinsOverAll && cloud::winsOver(nameOf(local), nameOf(version));
        wordsWinOverAll = wordsWinOverAll && cloud::winsOver(wordsOf(local), wordsOf(version));
    }
    return nameWinsOverAll || wordsWinOverAll;
}

bool folderLacksPosition(const CustomText& local, const QList<InboundPosition>& held)
{
    if (!local.cursorUpdatedAt)
        return false;
    // An empty list gives true, so a dated position the folder does not hold at all counts as
    // lacking.
    return std::all_of(held.cbegin(), held.cend(),
                       [&local](const InboundPosition& position) { return positionLoses(position, local); });
}

// A position without a date cannot win, and any dated one wins over a local one without.
bool positionWins(const InboundPosition& incoming, const CustomText& local)
{
    if (!incoming.cursorUpdatedAt)
        return false;
    if (!local.cursorUpdatedAt)
        return true;
    return cloud::winsOver(positionVersion(*incoming.cursorUpdatedAt, incoming.cursorBy, incoming.cursorIndex),
                           positionVersion(*local.cursorUpdatedAt, local.cursorBy, local.syncedPosition()));
}

// Not the opposite of positionWins: for two undated or two equal positions both are false, and
// neither side has anything to send or take.
bool positionLoses(const InboundPosition& incoming, const CustomText& local)
{
    if (!local.cursorUpdatedAt)
        return false;
    if (!incoming.cursorUpdatedAt)
        return true;
    return cloud::winsOver(positionVersion(*local.cursorUpdatedAt, local.cursorBy, local.syncedPosition()),
                           positionVersion(*incoming.cursorUpdatedAt, incoming.cursorBy, incoming.cursorIndex));
}

bool shouldApplyPosition(const std::optional<QDateTime>& local, const QString& localBy,
                         const std::optional<QDateTime>& incoming, const QString& incomingBy)
{
    if (!incoming)
        return false;
    if (!local)
        return true;
    // The tie-break is empty because no index is passed in: the same time from the same device is
    // not applied again.
    return cloud::winsOver(cloud::Version{{incoming->toMSecsSinceEpoch(), incomingBy}, false, {}},
                           cloud::Version{{local->toMSecsSinceEpoch(), localBy}, false, {}});
}

std::pair<cloud::VersionStamp, cloud::VersionStamp> recordStamps(const cloud::Record& record)
{
    // For callers that need an answer for any record. One bad stamp lowers both parts, even if the
    // other could be read.
    try {
        return stampsOf(record);
    } catch (const CodecError&) {
        const cloud::VersionStamp lowest{cloud::kLowestStamp, {}};
        return {lowest, lowest};
    }
}

// Names the losing words after their opening and the time of their stamp. The same words and stamp
// give the same name on every computer.
QString keptName(const QByteArray& cleaned, const cloud::VersionStamp& wordsStamp)
{
    // Counted in UTF-16 units, as QString::size does, not in characters.
    constexpr qsizetype kOpening = 32;
    // The words' paragraph marks and whatever else shows as nothing are no
    // part of a name.
    const QString text = CustomTextBounds::withoutControls(QString::fromUtf8(cleaned.left(4 * 1024))).simplified();
    QString opening;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the space between words: after 28 units a word of 3 fits, making 32, and a word
        // of 4 does not. The first word skips this test and is cut below if it is too long.
        if (!opening.isEmpty() && opening.size() + 1 + word.size() > kOpening)
            break;
        opening += (opening.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        if (opening.size() >= kOpening)
            break;
    }
    // A first word longer than the opening is cut where a character ends.
    if (opening.size() > kOpening) {
        // Position 32 may fall inside a surrogate pair or between a letter and its accent, so the
        // cut moves back to the boundary before it.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, opening);
        graphemes.setPosition(kOpening);
        if (!graphemes.isAtBoundary())
            graphemes.toPreviousBoundary();
        opening = opening.left(graphemes.position());
    }
    if (opening.size() < text.size())
        opening += QStringLiteral("…");
    // In UTC, as local time would name the same version differently in each time zone.
    const QString when =
        QDateTime::fromMSecsSinceEpoch(wordsStamp.at, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The opening is still empty here when the words show nothing at all, and the ellipsis then
    // stands for them.
    return CustomTextBounds::storedName(
        QStringLiteral("%1 (other version %2)").arg(opening.isEmpty() ? QStringLiteral("…") : opening, when));
}

std::optional<QString> textIdFromRecordName(const QString& recordName)
{
    QString id;
    if (recordName.startsWith(kTextIdPrefix))
        id = recordName;
    else if (recordName.startsWith(kPositionPrefix))
        id = kTextIdPrefix + recordName.mid(kPositionPrefix.size());
    else
        return std::nullopt;
    // Checked after the prefix is swapped, so content and position names pass the same test.
    if (!CustomTextStore::isValidTextId(id))
        return std::nullopt;
    return id;
}

QString positionRecordName(const QString& textId)
{
    // Expects an id that starts with custom_: seven characters are cut off without looking at
    // them.
    return kPositionPrefix + textId.mid(kTextIdPrefix.size());
}

std::optional<QDateTime> recordDate(const cloud::Record& record, const QString& key)
{
    // A date outside the stamp range comes back as it stands, where stampDate would throw.
    return validDate(record, key);
}

}  // namespace tavlo::CustomTextCloudCodec
