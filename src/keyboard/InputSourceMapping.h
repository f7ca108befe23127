#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace tavlo {

class InputSource;

// A typing language and a logical layout proposed for a keyboard input
// source.
struct InputSourceLayout {
    QString languageCode;  // a typing-language code ("ua", not "uk")
    QString layoutId;      // a logical layout identifier

    friend bool operator==(const InputSourceLayout&, const InputSourceLayout&) = default;
};

// The platform input-source identifiers of the other desktop this program
// also knows ("com.apple.keylayout.US" …): 69 entries.
const QHash<QString, InputSourceLayout>& macInputSourceTable();
// XKB layouts, keyed "layout" or "layout(variant)" ("us", "de(mac)").
const QHash<QString, InputSourceLayout>& xkbInputSourceTable();

// "layout", or "layout(variant)" when there is a variant.
QString xkbInputSourceId(const QString& layout, const QString& variant);

// The pair one identifier maps to, looked up exactly (case-sensitive) in
// both tables; none for every other source (input methods, layouts of the
// user's own). The tables are built once, on first use from any thread.
std::optional<InputSourceLayout> inputSourceLayout(const QString& inputSourceId);

// The pair of the desktop's current keyboard layout, none when it has no
// entry or nothing answers. Nothing checks that the layout ships or that the
// caller offers the language.
std::optional<InputSourceLayout> detectSystemKeyboardLayout();
std::optional<InputSourceLayout> detectSystemKeyboardLayout(const InputSource& source);

}  // namespace tavlo
