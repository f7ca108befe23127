#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace tavlo {

// The desktop's keyboard as XKB describes it, reduced to the layout in force:
// the entry of the layout list at the active group (the first without one)
// and the variant at the same position.
struct XkbKeyboard {
    QString model;    // "pc105"
    QString layout;   // "us"
    QString variant;  // "" when the primary layout has none

    friend bool operator==(const XkbKeyboard&, const XkbKeyboard&) = default;
};

class SystemInputSource;

// Where the current keyboard input source is read from, and the word that
// it may have changed. Tests pass a fake. GUI thread.
class InputSource : public QObject {
    Q_OBJECT
public:
    // None when nothing answers.
    virtual std::optional<XkbKeyboard> current() const = 0;

    // The desktop's own, for the whole process.
    static SystemInputSource& system();

Q_SIGNALS:
    // The desktop may use another layout now (another layout set, another
    // group locked): current() tells which. Once per burst of notices.
    void changed();
};

// The session's XKB settings: the X server's root-window property
// "_XKB_RULES_NAMES" and XKB's active group over Qt's xcb connection, else
// the system keyboard file (Debian's "/etc/default/keyboard"). Under Wayland
// without X, and under the offscreen platform, only the file answers. Once
// watching, a change of the property (setxkbmap, a desktop's layout switch)
// and XKB's notices of another group or keymap on the same connection emit
// changed(). GUI thread.
class SystemInputSource : public InputSource {
    Q_OBJECT
public:
    static constexpr const char* kDefaultKeyboardFile = "/etc/default/keyboard";

    explicit SystemInputSource(QString keyboardFile = QString::fromLatin1(kDefaultKeyboardFile));
    ~SystemInputSource() override;

    std::optional<XkbKeyboard> current() const override;
    // None without an X connection or without the property.
    std::optional<XkbKeyboard> fromXServer() const;
    // Starts listening to the X server; nothing without an X connection.
    // Later calls do nothing. True while listening.
    bool watch();
    // None when the file is missing, unreadable, over 64 KiB or names
    // neither model nor layout.
    std::optional<XkbKeyboard> fromKeyboardFile() const;

    const QString& keyboardFile() const { return keyboardFile_; }

private:
    class XServerWatch;

    QString keyboardFile_;
    std::unique_ptr<XServerWatch> watch_;
};

namespace xkb {
// The value of "_XKB_RULES_NAMES": rules, model, layouts, variants and
// options, each ended by a NUL (the last one may lack it); layouts and
// variants are comma-separated lists aligned by position. The layout at
// `group` (XKB's active group; one past the list wraps round, as XKB
// wraps groups). None when model and layout are both empty.
std::optional<XkbKeyboard> parseRulesNames(const QByteArray& value, int group = 0);
// Shell-style assignments (XKBMODEL="pc105", XKBLAYOUT=…, XKBVARIANT=…),
// quoted or not, "#" comments. None when model and layout are both empty.
std::optional<XkbKeyboard> parseKeyboardFile(const QByteArray& content);
}  // namespace xkb

}  // namespace tavlo
