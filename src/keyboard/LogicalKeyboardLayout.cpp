/*
 * Turns layout JSON into LogicalKeyboardLayout values and back, and builds the fallback layout.
 * Decoding goes from decode() through fromJson() to KeyMapping::fromJson(), with small helpers
 * that fetch a value, check its type and throw LayoutDecodingError; each level passes its path
 * down so the error can name the exact spot. Encoding has two routes: toJson() gives a Qt object,
 * while encode() writes the text by hand to control order and line breaks. Optional labels that
 * are absent stay absent on both routes, so their meaning survives a round trip.
 */
#include "keyboard/LogicalKeyboardLayout.h"

#include "model/JsonCoding.h"
#include "model/Unicode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tavlo {
namespace {

using Error = LayoutDecodingError;

// At the top level the path is empty and the key stands alone, giving "name"; inside a mapping
// "keys[3]" and "normal" give "keys[3].normal".
QString childPath(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

// The article is part of the result because mismatch() puts it straight into its sentence, as in
// "expected a string but found a number".
QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a bool");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Only a missing key throws here. A JSON null counts as present and is returned, so it fails later
// in the caller's type check as a typeMismatch, not as keyNotFound.
QJsonValue required(const QJsonObject& object, const QString& key, const QString& path)
{
    QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw Error(Error::keyNotFound, childPath(path, key), QStringLiteral("no value for key ") + key);
    return value;
}

// Marked noreturn because callers go straight on to convert the value after the check and rely on
// never getting there with a wrong type.
[[noreturn]] void mismatch(const QString& path, const QString& expected, const QJsonValue& found)
{
    throw Error(Error::typeMismatch, path, QStringLiteral("expected %1 but found %2").arg(expected, typeName(found)));
}

QString requiredString(const QJsonObject& object, const QString& key, const QString& path)
{
    const QJsonValue value = required(object, key, path);
    if (!value.isString())
        mismatch(childPath(path, key), QStringLiteral("a string"), value);
    return value.toString();
}

// Absent and null are both "no value".
std::optional<QString> optionalString(const QJsonObject& object, const QString& key, const QString& path)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Being optional does not excuse a wrong type: a number under "shifted" still fails the whole
    // decode.
    if (!value.isString())
        mismatch(childPath(path, key), QStringLiteral("a string"), value);
    return value.toString();
}

QJsonArray requiredArray(const QJsonObject& object, const QString& key, const QString& path)
{
    const QJsonValue value = required(object, key, path);
    if (!value.isArray())
        mismatch(childPath(path, key), QStringLiteral("an array"), value);
    return value.toArray();
}

QByteArray jsonString(const QString& text)
{
    // QJsonDocument holds only an array or an object at the top, so the text is wrapped in a
    // one-element array to get Qt's escaping, and the two brackets are cut off again. The text a"b
    // becomes ["a\"b"], 8 bytes, of which the middle 6 are kept, quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Writes the pairs in the given order (QJsonDocument would sort the keys).
QByteArray orderedObject(const QList<std::pair<const char*, QByteArray>>& members)
{
    // Names go out unescaped, so they must be plain literals, and each value must already be valid
    // JSON text. Two members give {"keyCode": 12, "normal": "q"}.
    QByteArray out = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += '"';
        out += members[i].first;
        out += "\": ";
        out += members[i].second;
    }
    out += '}';
    return out;
}

QByteArray encodeMapping(const LogicalKeyboardLayout::KeyMapping& mapping)
{
    QList<std::pair<const char*, QByteArray>> members{
        {"keyCode", QByteArray::number(mapping.keyCode)},
        {"normal", jsonString(mapping.normal)},
    };
    // Tests for presence, not for content: an empty but present label is written as "" and reads
    // back as present.
    if (mapping.shifted)
        members.append({"shifted", jsonString(*mapping.shifted)});
    if (mapping.option)
        members.append({"option", jsonString(*mapping.option)});
    if (mapping.optionShift)
        members.append({"optionShift", jsonString(*mapping.optionShift)});
    return orderedObject(members);
}

}  // namespace

// The parameters are moved from by the time what_ is built, so it reads the members instead. That
// works because members are initialised in the order of their declaration, and what_ is declared
// last. Keeping the UTF-8 bytes in the object lets what() return a pointer that lives as long as
// the exception.
LayoutDecodingError::LayoutDecodingError(Kind kind, QString codingPath, QString description)
    : kind_(kind),
      codingPath_(std::move(codingPath)),
      description_(std::move(description)),
      what_((codingPath_ + QStringLiteral(": ") + description_).toUtf8())
{
}

LogicalKeyboardLayout::KeyMapping LogicalKeyboardLayout::KeyMapping::fromJson(const QJsonValue& value,
                                                                              const QString& path)
{
    if (!value.isObject())
        mismatch(path, QStringLiteral("an object"), value);
    const QJsonObject object = value.toObject();
    KeyMapping mapping;

    const QString codePath = childPath(path, QStringLiteral("keyCode"));
    const QJsonValue codeValue = required(object, QStringLiteral("keyCode"), path);
    if (!codeValue.isDouble())
        mismatch(codePath, QStringLiteral("a number"), codeValue);
    // Two limits with different error kinds: 70000 or -1 is no 16-bit code and gives typeMismatch,
    // while 200 fits the type but exceeds kMaxKeyCode and gives dataCorrupted. 127 is the last
    // code accepted.
    const std::optional<qint64> code = json::integerIf(codeValue);
    if (!code || *code < 0 || *code > 65535)
        throw Error(Error::typeMismatch, codePath,
                    QStringLiteral("number %1 does not fit an unsigned 16-bit integer").arg(codeValue.toDouble()));
    if (*code > kMaxKeyCode)
        throw Error(Error::dataCorrupted, codePath,
                    QStringLiteral("keyCode %1 exceeds max %2").arg(*code).arg(kMaxKeyCode));
    // The checks above leave 0 to 127, so the narrowing cast cannot lose anything.
    mapping.keyCode = static_cast<quint16>(*code);

    mapping.normal = requiredString(object, QStringLiteral("normal"), path);
    // Counts grapheme clusters instead of UTF-16 units, so a letter with combining marks counts
    // once. Ten pass, eleven throw, and an empty label is accepted.
    const qsizetype length = text::graphemeCount(mapping.normal);
    if (length > kMaxNormalLength)
        throw Error(Error::dataCorrupted, childPath(path, QStringLiteral("normal")),
                    QStringLiteral("normal label too long (%1)").arg(length));

    // These three have no length limit; it applies to the normal label only.
    mapping.shifted = optionalString(object, QStringLiteral("shifted"), path);
    mapping.option = optionalString(object, QStringLiteral("option"), path);
    mapping.optionShift = optionalString(object, QStringLiteral("optionShift"), path);
    return mapping;
}

// An absent shifted label is left out, not filled in with the capital of the normal one, so
// decoding the result gives an equal mapping.
QJsonObject LogicalKeyboardLayout::KeyMapping::toJson() const
{
    QJsonObject object{{QStringLiteral("keyCode"), keyCode}, {QStringLiteral("normal"), normal}};
    if (shifted)
        object.insert(QStringLiteral("shifted"), *shifted);
    if (option)
        object.insert(QStringLiteral("option"), *option);
    if (optionShift)
        object.insert(QStringLiteral("optionShift"), *optionShift);
    return object;
}

LogicalKeyboardLayout LogicalKeyboardLayout::decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Both failures in this function concern the document as a whole, so their coding path is
    // empty.
    if (parseError.error != QJsonParseError::NoError)
        throw Error(Error::invalidJson, QString(), parseError.errorString());
    if (!document.isObject())
        throw Error(Error::invalidJson, QString(), QStringLiteral("the top level is not an object"));
    return fromJson(document.object());
}

// The order of the reads decides which error is reported when several keys are bad: a missing "id"
// hides a broken mapping further down.
LogicalKeyboardLayout LogicalKeyboardLayout::fromJson(const QJsonObject& object)
{
    LogicalKeyboardLayout layout;
    layout.id = requiredString(object, QStringLiteral("id"), {});
    layout.name = requiredString(object, QStringLiteral("name"), {});
    layout.layoutFamily = requiredString(object, QStringLiteral("layoutFamily"), {});
    layout.language = requiredString(object, QStringLiteral("language"), {});

    const QJsonArray physical = requiredArray(object, QStringLiteral("compatiblePhysical"), {});
    for (qsizetype i = 0; i < physical.size(); ++i) {
        // The index goes into the path, so a number in second place is reported at
        // "compatiblePhysical[1]".
        if (!physical[i].isString())
            mismatch(QStringLiteral("compatiblePhysical[%1]").arg(i), QStringLiteral("a string"), physical[i]);
        layout.compatiblePhysical.append(physical[i].toString());
    }

    const QJsonArray keys = requiredArray(object, QStringLiteral("keys"), {});
    layout.keys.reserve(keys.size());
    // One bad mapping throws out of the loop and the partly filled layout is discarded, so a
    // caller gets either the complete layout or an exception.
    for (qsizetype i = 0; i < keys.size(); ++i)
        layout.keys.append(KeyMapping::fromJson(keys[i], QStringLiteral("keys[%1]").arg(i)));
    return layout;
}

// Only decoding errors become an empty result; any other exception passes through to the caller.
std::optional<LogicalKeyboardLayout> LogicalKeyboardLayout::tryDecode(const QByteArray& json)
{
    try {
        return decode(json);
    } catch (const LayoutDecodingError&) {
        return std::nullopt;
    }
}

QJsonObject LogicalKeyboardLayout::toJson() const
{
    QJsonArray mappings;
    for (const KeyMapping& mapping : keys)
        mappings.append(mapping.toJson());
    // The order written here does not survive, since QJsonObject keeps its keys sorted. Use
    // encode() where the order matters.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("layoutFamily"), layoutFamily},
        {QStringLiteral("language"), language},
        {QStringLiteral("compatiblePhysical"), QJsonArray::fromStringList(compatiblePhysical)},
        {QStringLiteral("keys"), mappings},
    };
}

// The keys in their documented order, one mapping per line, so generated
// files read and diff well.
QByteArray LogicalKeyboardLayout::encode() const
{
    // Built by hand to stay on one line, with each string escaped by jsonString().
    QByteArray physical = "[";
    for (qsizetype i = 0; i < compatiblePhysical.size(); ++i) {
        if (i > 0)
            physical += ", ";
        physical += jsonString(compatiblePhysical[i]);
    }
    physical += ']';

    QByteArray out = "{\n";
    out += "    \"id\": " + jsonString(id) + ",\n";
    out += "    \"name\": " + jsonString(name) + ",\n";
    out += "    \"layoutFamily\": " + jsonString(layoutFamily) + ",\n";
    out += "    \"language\": " + jsonString(language) + ",\n";
    out += "    \"compatiblePhysical\": " + physical + ",\n";
    out += "    \"keys\": [";
    // The separator comes before each mapping, so no comma trails after the last one, which JSON
    // would not allow.
    for (qsizetype i = 0; i < keys.size(); ++i)
        out += (i > 0 ? ",\n        " : "\n        ") + encodeMapping(keys[i]);
    // With no mappings the bracket closes on the same line and gives "keys": []; otherwise it goes
    // on a line of its own below the last mapping.
    out += keys.isEmpty() ? "]\n}\n" : "\n    ]\n}\n";
    return out;
}

const LogicalKeyboardLayout& LogicalKeyboardLayout::builtIn()
{
    // The lambda fills a local layout that becomes the const static, so later calls return the
    // same object and the reference stays valid. The language makes this first initialisation safe
    // when threads race for it.
    static const LogicalKeyboardLayout layout = [] {
        // Key code, normal, shifted (none: the letter's capital). Key 10,
        // beside the left Shift of a Tall keyboard, types what XKB's US
        // keymap (pc105) puts there.
        const struct {
            // Letters carry nullptr because upper-casing already gives their Shift character.
            // Digits and signs must name theirs: the capital of "1" is still "1", not "!".
            quint16 keyCode;
            const char* normal;
            const char* shifted;
        } rows[] = {
            {50, "`", "~"},     {18, "1", "!"},     {19, "2", "@"},     {20, "3", "#"},     {21, "4", "$"},
            {23, "5", "%"},     {22, "6", "^"},     {26, "7", "&"},     {28, "8", "*"},     {25, "9", "("},
            {29, "0", ")"},     {27, "-", "_"},     {24, "=", "+"},     {12, "q", nullptr}, {13, "w", nullptr},
            {14, "e", nullptr}, {15, "r", nullptr}, {17, "t", nullptr}, {16, "y", nullptr}, {32, "u", nullptr},
            {34, "i", nullptr}, {31, "o", nullptr}, {35, "p", nullptr}, {33, "[", "{"},     {30, "]", "}"},
            {42, "\\", "|"},    {0, "a", nullptr},  {1, "s", nullptr},  {2, "d", nullptr},  {3, "f", nullptr},
            {5, "g", nullptr},  {4, "h", nullptr},  {38, "j", nullptr}, {40, "k", nullptr}, {37, "l", nullptr},
            {41, ";", ":"},     {39, "'", "\""},    {10, "<", ">"},     {6, "z", nullptr},  {7, "x", nullptr},
            {8, "c", nullptr},  {9, "v", nullptr},  {11, "b", nullptr}, {45, "n", nullptr}, {46, "m", nullptr},
            {43, ",", "<"},     {47, ".", ">"},     {44, "/", "?"},
        };
        LogicalKeyboardLayout l;
        l.id = QStringLiteral("qwerty_en");
        l.name = QStringLiteral("QWERTY (US)");
        l.layoutFamily = QStringLiteral("qwerty");
        l.language = QStringLiteral("en");
        l.compatiblePhysical = {QStringLiteral("ansi"), QStringLiteral("iso")};
        for (const auto& row : rows) {
            KeyMapping mapping;
            mapping.keyCode = row.keyCode;
            mapping.normal = QString::fromUtf8(row.normal);
            // Assigning only when there is text keeps the optional empty for letters, so "q" has
            // no shifted label and readers fall back to "Q".
            if (row.shifted)
                mapping.shifted = QString::fromUtf8(row.shifted);
            l.keys.append(mapping);
        }
        return l;
    }();
    return layout;
}

}  // namespace tavlo
