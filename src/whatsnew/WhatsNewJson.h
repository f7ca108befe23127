#pragma once

#include "model/JsonFields.h"
#include "whatsnew/ReleaseNotes.h"

#include <QByteArray>
#include <QJsonValue>
#include <variant>

// The JSON form of the release notes. Nothing at run time reads a document
// (the notes are built in code); the form exists so a document can be
// written or read whole. Decoding is strict: a missing required key or a
// value of the wrong kind fails the whole document, naming the key; unknown
// keys are ignored.
namespace tavlo::whatsnewjson {

// Throwing forms (json::DecodeError naming `path`).
LocalizedString decodeLocalizedString(const QJsonValue& value, const QString& path);
ReleaseMedia decodeMedia(const QJsonValue& value, const QString& path);
ReleaseItem decodeItem(const QJsonValue& value, const QString& path);
ReleaseSection decodeSection(const QJsonValue& value, const QString& path);
Release decodeRelease(const QJsonValue& value, const QString& path);
WhatsNewData decodeData(const QJsonValue& value, const QString& path);

// A plain string when the table is exactly {"en": …}, else the object.
QJsonValue encode(const LocalizedString& text);
QJsonValue encode(const ReleaseMedia& media);
QJsonValue encode(const ReleaseItem& item);
QJsonValue encode(const ReleaseSection& section);
QJsonValue encode(const Release& release);
QJsonValue encode(const WhatsNewData& data);

// A whole document from bytes: the document, or the error text.
std::variant<WhatsNewData, QString> decodeDocument(const QByteArray& bytes);
QByteArray encodeDocument(const WhatsNewData& data);

}  // namespace tavlo::whatsnewjson
