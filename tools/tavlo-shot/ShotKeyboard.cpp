// keyboard: the on-screen keyboard with the hands at a window width, one
// layout and shape, lit for the next character; --pressed lights held keys
// (platform key codes, comma-separated).
#include "ShotRegistry.h"
#include "appmodel/AppViewModel.h"
#include "keyboard/CharacterResolver.h"
#include "keyboard/KeyboardLayoutProvider.h"
#include "keyboard/KeyboardViewModel.h"
#include "keyboard/views/KeyboardContainerView.h"
#include "platform/AccessibilityPrefs.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "settings/ThemeColors.h"
#include "settings/ThemeManager.h"

#include <QVBoxLayout>
#include <cmath>

namespace tavlo::shot {
namespace {

// Owns what the keyboard shows until the picture is taken.
class KeyboardHost final : public QWidget {
public:
    // The models are tied to members declared ahead of them. The background is filled from the
    // palette, as a plain widget does not paint one by itself.
    KeyboardHost() : keyboard_(scheduler_), settings_(defaults_)
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeManager::shared().effectiveThemeId().colors().windowBackground);
        setPalette(palette);
        // A still picture: every animation lands at once.
        prefs_.setReduceMotion(true);
    }

    // Kept apart from the constructor so that the caller can set the models first. Call it once: a
    // widget takes only one layout. The view gets the addresses of this host's members and so
    // depends on the host staying alive.
    void build()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new KeyboardContainerView(&settings_, &keyboard_, {}, {}, {.prefs = &prefs_, .glyphDecoder = {}}, this));
    }

    KeyboardViewModel& keyboard() { return keyboard_; }
    AppViewModel& settings() { return settings_; }

private:
    // Members are initialised in this order: the scheduler needs the clock, the keyboard model the
    // scheduler and the settings their defaults. Moving a user above what it uses would hand it an
    // object not yet constructed.
    ManualClock clock_;
    ManualScheduler scheduler_{clock_};
    UserDefaults defaults_;
    AccessibilityPrefs prefs_;
    KeyboardViewModel keyboard_;
    AppViewModel settings_;
};

// Reads an on/off option into *value. What *value holds on entry is the default: with true and no
// flag the text becomes "on" and it stays true. Other text returns false and leaves *value as it
// was.
bool onOff(const QStringList& options, const QString& flag, bool* value)
{
    const QString v = optionValue(options, flag, *value ? QStringLiteral("on") : QStringLiteral("off"));
    if (v != QLatin1String("on") && v != QLatin1String("off"))
        return false;
    *value = v == QLatin1String("on");
    return true;
}

const Registrar registrar({
    QStringLiteral("keyboard"),
    QStringLiteral("[--shape ansi|iso] [--layout ID] [--next CHAR] [--fingers on|off] [--hints on|off] "
                   "[--pressed CODE,…] [--width W]"),
    [](const ShotRequest& request, QString* error) {
        const std::optional<PhysicalLayout> shape = PhysicalLayouts::fromRawValue(
            optionValue(request.options, QStringLiteral("--shape"), QStringLiteral("ansi")));
        const QString layoutId = optionValue(request.options, QStringLiteral("--layout"), QStringLiteral("qwerty_en"));
        const std::optional<LogicalKeyboardLayout> logical = KeyboardLayoutProvider::loadLayout(layoutId);
        bool widthOk = false;
        const int width =
            optionValue(request.options, QStringLiteral("--width"), QStringLiteral("1150")).toInt(&widthOk);
        bool fingers = true;
        bool hints = true;
        KeyCodeSet pressed;
        bool pressedOk = true;
        // Empty parts are skipped, so no option means no held keys, and "12,,40" gives two codes.
        for (const QString& code :
             optionValue(request.options, QStringLiteral("--pressed")).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            pressed.insert(quint16(code.toUInt(&ok)));
            // One bad code spoils the whole list: "12,x,40" parses as true, false, true and the
            // result stays false. The 0 inserted for "x" does no harm, as the request is then
            // refused.
            pressedOk = pressedOk && ok;
        }
        // The shape and layout are dereferenced further down, so both must have been found by
        // here. The onOff calls come last and also fill in fingers and hints.
        if (!shape || !logical || !widthOk || width < 200 || width > 4000 || !pressedOk
            || !onOff(request.options, QStringLiteral("--fingers"), &fingers)
            || !onOff(request.options, QStringLiteral("--hints"), &hints)) {
            *error =
                QStringLiteral("keyboard: unknown --shape, --layout, --fingers, --hints, --pressed or --width value");
            return ShotView{};
        }
        auto host = std::make_unique<KeyboardHost>();
        host->settings().setShowFingerHints(fingers);
        host->settings().setShowKeyboardHints(hints);
        KeyboardViewModel& keyboard = host->keyboard();
        // The layout goes in before the next character and the held keys, so both are applied to
        // the keyboard being shown.
        keyboard.setLayout(KeyboardLayoutProvider::makeDefinition(*shape, *logical));
        const CharacterResolver resolver(*logical);
        const QString next = optionValue(request.options, QStringLiteral("--next"));
        keyboard.highlightNextCharacter(next.isEmpty() ? std::nullopt : std::optional<QString>(next), &resolver);
        for (quint16 code : pressed)
            keyboard.keyDown(code);
        // Built once the models hold their final state, so the view starts from the finished
        // picture.
        host->build();
        // The frame at the width's scale and the band the drawing reaches
        // below it.
        const double scale = ScaledKeyboardView::scaleForWidth(width);
        // At scale 1 the second term is zero and the height is the keyboard's own; at 1.25 it adds
        // 144 × 0.25 = 36 pixels. Rounding up keeps a last partial row of pixels in the picture.
        const int height = int(std::ceil(ScaledKeyboardView::kKeyboardHeight * scale + 144 * (scale - 1)));
        // The host moves into the view and takes its models along, so they last as long as the
        // picture needs them.
        return ShotView{std::move(host), QSize(width, height)};
    },
});

}  // namespace
}  // namespace tavlo::shot
