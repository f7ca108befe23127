#pragma once

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// A direct reader for the payload shapes the statistics and the learn
// track's rebuild read most: a compact object of texts to integers or to
// numbers, and a compact array of texts, as the
// write path stores them. It builds the values without a QJsonDocument in
// between. Anything outside the plain form (white space, escapes, a
// fraction or exponent, a duplicate key, a byte that is not strict UTF-8)
// gives none, and the caller reads the text through the general JSON path,
// so the result never differs from that path's. Short texts are shared
// copies (SharedText). Any thread.
namespace tavlo::PayloadJson {

std::optional<QMap<QString, qint64>> readCountsObject(QByteArrayView json);
std::optional<QMap<QString, double>> readTimesObject(QByteArrayView json);
// The same objects as their entries in key order, for a reader that only
// walks them: no map to build.
std::optional<QList<std::pair<QString, qint64>>> readCountEntries(QByteArrayView json);
std::optional<QList<std::pair<QString, double>>> readTimeEntries(QByteArrayView json);
// The same entries with their keys as UTF-8 bytes, views into `json`, in
// the text's order, into `entries` (cleared first: its storage serves again):
// false where the readers above give none. No text is made.
bool readCountEntryBytes(QByteArrayView json, QList<std::pair<QByteArrayView, qint64>>& entries);
bool readTimeEntryBytes(QByteArrayView json, QList<std::pair<QByteArrayView, double>>& entries);
std::optional<QStringList> readTextArray(QByteArrayView json);

}  // namespace tavlo::PayloadJson
