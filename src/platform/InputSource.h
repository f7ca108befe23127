#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavlo {

// The desktop's keyboard as XKB describes it, reduced to the primary layout:
// the first entry of the layout list and the variant at the same position.
struct XkbKeyboard {
    QString model;    // "pc105"
    QString layout;   // "us"
    QString variant;  // "" when the primary layout has none

    friend bool operator==(const XkbKeyboard&, const XkbKeyboard&) = default;
};

class SystemInputSource;

// Where the current keyboard input source is read from. Tests pass a fake.
class InputSource {
public:
    virtual ~InputSource() = default;
    // None when nothing answers.
    virtual std::optional<XkbKeyboard> current() const = 0;

    // The desktop's own, for the whole process.
    static const SystemInputSource& system();
};

// The session's XKB settings: the X server's root-window property
// "_XKB_RULES_NAMES" over Qt's xcb connection, else the system keyboard file
// (Debian's "/etc/default/keyboard"). Under Wayland without X, and under the
// offscreen platform, only the file answers. GUI thread.
class SystemInputSource : public InputSource {
public:
    static constexpr const char* kDefaultKeyboardFile = "/etc/default/keyboard";

    explicit SystemInputSource(QString keyboardFile = QString::fromLatin1(kDefaultKeyboardFile));

    std::optional<XkbKeyboard> current() const override;
    // None without an X connection or without the property.
    std::optional<XkbKeyboard> fromXServer() const;
    // None when the file is missing, unreadable, over 64 KiB or names
    // neither model nor layout.
    std::optional<XkbKeyboard> fromKeyboardFile() const;

    const QString& keyboardFile() const { return keyboardFile_; }

private:
    QString keyboardFile_;
};

namespace xkb {
// The value of "_XKB_RULES_NAMES": rules, model, layouts, variants and
// options, each ended by a NUL (the last one may lack it); layouts and
// variants are comma-separated lists aligned by position. None when model
// and layout are both empty.
std::optional<XkbKeyboard> parseRulesNames(const QByteArray& value);
// Shell-style assignments (XKBMODEL="pc105", XKBLAYOUT=…, XKBVARIANT=…),
// quoted or not, "#" comments. None when model and layout are both empty.
std::optional<XkbKeyboard> parseKeyboardFile(const QByteArray& content);
}  // namespace xkb

}  // namespace tavlo
