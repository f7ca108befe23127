#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

namespace tavlo {

// Why a layout file did not decode. Never shown to the user: the provider
// drops such a file. `codingPath` names the offending key ("keys[3].normal").
class LayoutDecodingError : public std::exception {
public:
    enum Kind {
        invalidJson,    // not JSON, or not an object where one belongs
        keyNotFound,    // a required key is missing
        typeMismatch,   // a value of another JSON type, or a keyCode that is
                        // no whole number from 0 to 65535
        dataCorrupted,  // keyCode above 127, normal longer than 10 characters
    };

    LayoutDecodingError(Kind kind, QString codingPath, QString description);
    Kind kind() const { return kind_; }
    const QString& codingPath() const { return codingPath_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString codingPath_;
    QString description_;
    QByteArray what_;
};

// The characters of a keyboard layout: what each key types plainly, with
// Shift, with Option and with both, for one typing language, and the shapes
// it may be drawn on. Read from the "Layouts" resources as JSON
// ({"id", "name", "layoutFamily", "language", "compatiblePhysical",
// "keys": [{"keyCode", "normal", "shifted"?, "option"?, "optionShift"?}]}).
// A plain value; any thread.
struct LogicalKeyboardLayout {
    struct KeyMapping {
        quint16 keyCode = 0;  // platform key code, at most kMaxKeyCode
        QString normal;       // at most kMaxNormalLength grapheme clusters
        // Absent (or null in JSON): `shifted` means `normal` upper-cased,
        // `option` and `optionShift` mean the key types nothing there.
        std::optional<QString> shifted;
        std::optional<QString> option;
        std::optional<QString> optionShift;

        static constexpr quint16 kMaxKeyCode = 127;
        static constexpr qsizetype kMaxNormalLength = 10;

        // Throws LayoutDecodingError; `path` prefixes the coding path.
        static KeyMapping fromJson(const QJsonValue& value, const QString& path = {});
        // Absent labels are left out.
        QJsonObject toJson() const;

        friend bool operator==(const KeyMapping&, const KeyMapping&) = default;
    };

    QString id;                      // also the file's base name: "qwerty_en"
    QString name;                    // display name: "QWERTY (US)"
    QString layoutFamily;            // "qwerty"
    QString language;                // a typing-language code
    QStringList compatiblePhysical;  // raw values of PhysicalLayout; others never match
    QList<KeyMapping> keys;          // file order; duplicates kept, a later one wins for labels

    // Decodes the JSON form. Keys are read in the order above; the first
    // failure throws. Unknown keys are ignored; nothing beyond the two limits
    // of KeyMapping is checked (empty lists, an id unlike the file name and
    // an unknown language are all accepted).
    static LogicalKeyboardLayout decode(const QByteArray& json);
    static LogicalKeyboardLayout fromJson(const QJsonObject& object);
    // decode() without the reason.
    static std::optional<LogicalKeyboardLayout> tryDecode(const QByteArray& json);

    QJsonObject toJson() const;
    QByteArray encode() const;

    // "qwerty_en", the US layout built into the program (48 mappings, both
    // shapes). Stands in where no layout file could be had; never part of a
    // provider's list. Built once.
    static const LogicalKeyboardLayout& builtIn();

    friend bool operator==(const LogicalKeyboardLayout&, const LogicalKeyboardLayout&) = default;
};

}  // namespace tavlo
