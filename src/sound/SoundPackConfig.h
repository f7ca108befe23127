#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlo {

// The sound file or files of the keys without a sound of their own: one
// name (a JSON string) or a list of names (a JSON array of strings).
class GenericOrArray {
public:
    enum class Case { single, array };

    static GenericOrArray single(QString name) { return GenericOrArray(Case::single, {std::move(name)}); }
    static GenericOrArray array(QStringList names) { return GenericOrArray(Case::array, std::move(names)); }

    Case kind() const { return case_; }
    // The names in order; a single name is a list of one.
    const QStringList& names() const { return names_; }

    friend bool operator==(const GenericOrArray&, const GenericOrArray&) = default;

private:
    GenericOrArray(Case c, QStringList names) : case_(c), names_(std::move(names)) {}

    Case case_ = Case::array;
    QStringList names_;
};

// The sounds of one direction (press or release).
struct SoundPackKeySet {
    GenericOrArray generic = GenericOrArray::array({});
    std::optional<QString> space;
    std::optional<QString> enter;
    std::optional<QString> backspace;

    friend bool operator==(const SoundPackKeySet&, const SoundPackKeySet&) = default;
};

// A pack's description ("pack.json", or sealed as "pack.tvl"). `id` names
// the pack's folder and is the stored choice; `name` is shown and sorts the
// list.
struct SoundPackConfig {
    QString name;
    QString id;
    SoundPackKeySet keyDown;
    std::optional<SoundPackKeySet> keyUp;

    // None when a required member is missing or null, or any member has the
    // wrong type ("generic" must be a string or an array of strings); a null
    // optional member is absent, unknown members are ignored.
    static std::optional<SoundPackConfig> fromJson(const QJsonObject& object);
    // The same from the bytes of one JSON object.
    static std::optional<SoundPackConfig> decode(const QByteArray& bytes);

    // Absent members are left out; a single generic name is written as a
    // string.
    QJsonObject toJson() const;
    QByteArray encode() const;  // indented, keys sorted

    friend bool operator==(const SoundPackConfig&, const SoundPackConfig&) = default;
};

}  // namespace tavlo
