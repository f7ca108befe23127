/*
 * These tests pin down how a logical keyboard layout is read from JSON, written back, and supplied
 * as the built-in table. The decoding tests run tables of JSON texts through one helper that turns
 * a thrown decoding error into an optional, so accepted and rejected inputs share a loop. The
 * later tests compare decoded fields, repeat the trip through bytes and through a JSON value, and
 * check the order of the encoded text. The last one walks the built-in layout and checks its
 * labels by key code.
 */
#include "keyboard/LogicalKeyboardLayout.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace tavlo;

namespace {

using Error = LayoutDecodingError;

// A layout whose single mapping is `mapping` (JSON text of an object).
QByteArray withMapping(const QByteArray& mapping)
{
    // The text is spliced in unchecked between the array brackets, so two objects joined by a
    // comma make a layout with two mappings. The surrounding fields are all valid, which leaves
    // the mapping as the only possible cause of an error.
    return R"({"id":"t_en","name":"T","layoutFamily":"t","language":"en","compatiblePhysical":["ansi"],"keys":[)"
           + mapping + "]}";
}

// Gives the decoding error as a value, or nothing when decoding succeeds; the decoded layout
// itself is dropped. An exception of another type is not caught here and fails the test.
std::optional<Error> decodeError(const QByteArray& json)
{
    try {
        LogicalKeyboardLayout::decode(json);
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

}  // namespace

TEST(LogicalLayout, MappingChecks)
{
    struct Case {
        QByteArray mapping;
        std::optional<Error::Kind> kind;  // none: decodes
        QString description;              // checked when not empty
    };
    // Key codes fail in two ways. 128 and 300 fit in 16 bits but exceed 127, so they are corrupt
    // data; -1, 70000 and 1.5 are no 16-bit whole number at all, so they are type mismatches. The
    // label limit counts grapheme clusters: ten letters pass, eleven fail, and ten accented
    // letters pass although they hold twenty code points.
    const Case cases[] = {
        {R"({"keyCode":127,"normal":"a"})", std::nullopt, {}},
        {R"({"keyCode":128,"normal":"a"})", Error::dataCorrupted, "keyCode 128 exceeds max 127"},
        {R"({"keyCode":200,"normal":"a"})", Error::dataCorrupted, "keyCode 200 exceeds max 127"},
        {R"({"keyCode":-1,"normal":"a"})", Error::typeMismatch, {}},
        {R"({"keyCode":70000,"normal":"a"})", Error::typeMismatch, {}},
        {R"({"keyCode":1.5,"normal":"a"})", Error::typeMismatch, {}},
        {R"({"keyCode":"1","normal":"a"})", Error::typeMismatch, {}},
        {R"({"normal":"a"})", Error::keyNotFound, {}},
        // The key code is checked before the label.
        {R"({"keyCode":300,"normal":"abcdefghijkl"})", Error::dataCorrupted, "keyCode 300 exceeds max 127"},
        {R"({"keyCode":1})", Error::keyNotFound, {}},
        {R"({"keyCode":1,"normal":5})", Error::typeMismatch, {}},
        {R"({"keyCode":1,"normal":"abcdefghij"})", std::nullopt, {}},
        {R"({"keyCode":1,"normal":"abcdefghijk"})", Error::dataCorrupted, "normal label too long (11)"},
        {R"({"keyCode":1,"normal":""})", std::nullopt, {}},
        // Ten grapheme clusters of two code points each.
        {QStringLiteral("{\"keyCode\":1,\"normal\":\"%1\"}").arg(QString("e\u0301").repeated(10)).toUtf8(),
         std::nullopt,
         {}},
        {R"({"keyCode":1,"normal":"a","shifted":null,"option":null,"optionShift":null})", std::nullopt, {}},
        {R"({"keyCode":1,"normal":"a","shifted":7})", Error::typeMismatch, {}},
        {R"({"keyCode":1,"normal":"a","optionShift":true})", Error::typeMismatch, {}},
        // No limit on the other labels; unknown keys are ignored.
        {R"({"keyCode":1,"normal":"a","shifted":"abcdefghijklmnop","extra":[1]})", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping.toStdString());
        const auto error = decodeError(withMapping(c.mapping));
        // This has to stop the test on a mismatch, because the lines below dereference both the
        // error and the expected kind.
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << (error ? error->what() : "");
        if (!error)
            continue;
        EXPECT_EQ(error->kind(), *c.kind);
        // Only the start of the path is compared, so it may go on to name a field inside the first
        // mapping.
        EXPECT_TRUE(error->codingPath().startsWith("keys[0]")) << error->codingPath().toStdString();
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error->description(), c.description);
        }
    }
}

TEST(LogicalLayout, LayoutChecks)
{
    struct Case {
        const char* json;
        std::optional<Error::Kind> kind;
    };
    // Empty lists, an unknown language code and an unknown key are all accepted. A missing field
    // and a null one differ: leaving out layoutFamily is keyNotFound, while a null id is a
    // typeMismatch, unlike the optional labels, where null means absent. The array [1,2] is
    // well-formed JSON, yet it counts as invalidJson because the top level must be an object.
    const Case cases[] = {
        {R"({"id":"x","name":"X","layoutFamily":"f","language":"zz","compatiblePhysical":[],"keys":[],"more":1})",
         std::nullopt},
        {R"({"id":"x","name":"X","language":"en","compatiblePhysical":["ansi"],"keys":[]})", Error::keyNotFound},
        {R"({"id":"x","name":"X","layoutFamily":"f","language":"en","compatiblePhysical":"ansi","keys":[]})",
         Error::typeMismatch},
        {R"({"id":"x","name":"X","layoutFamily":"f","language":"en","compatiblePhysical":[1],"keys":[]})",
         Error::typeMismatch},
        {R"({"id":"x","name":"X","layoutFamily":"f","language":"en","compatiblePhysical":[],"keys":[3]})",
         Error::typeMismatch},
        {R"({"id":null,"name":"X","layoutFamily":"f","language":"en","compatiblePhysical":[],"keys":[]})",
         Error::typeMismatch},
        {R"([1,2])", Error::invalidJson},
        {R"({"id":)", Error::invalidJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto error = decodeError(QByteArray(c.json));
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << (error ? error->what() : "");
        if (error) {
            EXPECT_EQ(error->kind(), *c.kind);
        }
    }
}

TEST(LogicalLayout, DecodedFieldsAndRoundTrip)
{
    // Both mappings use key code 12, and the first has an explicit null label, so one input covers
    // duplicates and null.
    const auto layout = LogicalKeyboardLayout::decode(withMapping(
        R"({"keyCode":12,"normal":"q","shifted":null},{"keyCode":12,"normal":"é","option":"œ","optionShift":"Œ"})"));
    EXPECT_EQ(layout.id, "t_en");
    EXPECT_EQ(layout.compatiblePhysical, QStringList{"ansi"});
    // Asserted rather than expected, since the next lines index both entries.
    ASSERT_EQ(layout.keys.size(), 2);  // duplicates of a code are kept
    EXPECT_EQ(layout.keys[0].shifted, std::nullopt);
    EXPECT_EQ(layout.keys[1].normal, QStringLiteral("\u00E9"));
    EXPECT_EQ(layout.keys[1].option, QStringLiteral("\u0153"));

    // Equality covers the whole layout. The null label decodes to an absent one, is left out when
    // encoded, and comes back absent, so the trip changes nothing.
    EXPECT_EQ(LogicalKeyboardLayout::decode(layout.encode()), layout);
    EXPECT_EQ(LogicalKeyboardLayout::fromJson(layout.toJson()), layout);
    EXPECT_EQ(LogicalKeyboardLayout::decode(LogicalKeyboardLayout::builtIn().encode()),
              LogicalKeyboardLayout::builtIn());
}

TEST(LogicalLayout, EncodingLeavesOutAbsentLabelsAndKeepsKeyOrder)
{
    LogicalKeyboardLayout::KeyMapping mapping;
    mapping.keyCode = 12;
    mapping.normal = QStringLiteral("q");
    EXPECT_EQ(mapping.toJson().keys(), (QStringList{"keyCode", "normal"}));

    LogicalKeyboardLayout layout;
    // The quotation mark inside the id must be escaped on writing; the last line of the test
    // decodes it back to the same three characters.
    layout.id = QStringLiteral("a\"b");
    layout.keys = {mapping};
    const QByteArray encoded = layout.encode();
    EXPECT_TRUE(encoded.contains(R"({"keyCode": 12, "normal": "q"})")) << encoded.toStdString();
    // The order is checked on the bytes themselves, because a QJsonObject sorts its keys and would
    // hide the order in which they were written.
    const QList<qsizetype> positions{encoded.indexOf("\"id\""),
                                     encoded.indexOf("\"name\""),
                                     encoded.indexOf("\"layoutFamily\""),
                                     encoded.indexOf("\"language\""),
                                     encoded.indexOf("\"compatiblePhysical\""),
                                     encoded.indexOf("\"keys\"")};
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(LogicalKeyboardLayout::decode(encoded).id, "a\"b");
}

TEST(LogicalLayout, BuiltInQwerty)
{
    const LogicalKeyboardLayout& builtIn = LogicalKeyboardLayout::builtIn();
    EXPECT_EQ(builtIn.id, "qwerty_en");
    EXPECT_EQ(builtIn.name, "QWERTY (US)");
    EXPECT_EQ(builtIn.layoutFamily, "qwerty");
    EXPECT_EQ(builtIn.language, "en");
    EXPECT_EQ(builtIn.compatiblePhysical, (QStringList{"ansi", "iso"}));
    // 26 letters and 22 other keys, which the loop below tells apart.
    ASSERT_EQ(builtIn.keys.size(), 48);

    QHash<quint16, LogicalKeyboardLayout::KeyMapping> byCode;
    int letters = 0;
    for (const auto& mapping : builtIn.keys) {
        // Each code may occur once; otherwise the insert would replace the earlier mapping and the
        // lookups after the loop would see only the last.
        EXPECT_FALSE(byCode.contains(mapping.keyCode)) << mapping.keyCode;
        byCode.insert(mapping.keyCode, mapping);
        EXPECT_EQ(mapping.option, std::nullopt);
        EXPECT_EQ(mapping.optionShift, std::nullopt);
        const bool letter = mapping.normal.size() == 1 && mapping.normal[0].isLetter();
        letters += letter ? 1 : 0;
        // A letter must leave its shifted label absent, and every other key must have one: "a" has
        // none, while "`" has "~".
        EXPECT_EQ(mapping.shifted.has_value(), !letter) << mapping.normal.toStdString();
    }
    EXPECT_EQ(letters, 26);
    // For a missing code, value() returns a default mapping with an empty label, so the comparison
    // fails without a crash.
    EXPECT_EQ(byCode.value(10).normal, "<");
    EXPECT_EQ(byCode.value(10).shifted, ">");
    EXPECT_EQ(byCode.value(50).normal, "`");
    EXPECT_EQ(byCode.value(50).shifted, "~");
    EXPECT_EQ(byCode.value(42).shifted, "|");
    EXPECT_EQ(byCode.value(39).shifted, "\"");
    EXPECT_EQ(byCode.value(0).normal, "a");
    EXPECT_EQ(byCode.value(46).normal, "m");
}
