// Prints what the app reads of the desktop's keyboard: the XKB model, layout
// and variant and where they came from, the (language, layout) pair they
// propose and the keyboard shape. The same code runs on a first launch.
#include "keyboard/SystemKeyboardDetector.h"
#include "platform/InputSource.h"

#include <QGuiApplication>
#include <cstdio>

using namespace tavlo;

namespace {

void line(const char* label, const QString& value)
{
    std::printf("%-10s %s\n", label, value.toLocal8Bit().constData());
}

QString orNone(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("(none)") : value;
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a display there is only the keyboard file to read.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const SystemInputSource& source = InputSource::system();
    std::optional<XkbKeyboard> keyboard = source.fromXServer();
    QString origin = QStringLiteral("X server (_XKB_RULES_NAMES)");
    if (!keyboard) {
        keyboard = source.fromKeyboardFile();
        origin = source.keyboardFile();
    }
    if (!keyboard) {
        line("source:", QStringLiteral("nothing answered (no X server property, no %1)").arg(source.keyboardFile()));
    } else {
        line("source:", origin);
        line("model:", orNone(keyboard->model));
        line("layout:", orNone(keyboard->layout));
        line("variant:", orNone(keyboard->variant));
    }

    const DesktopKeyboardDetector detector(source);
    const auto proposed = detector.detectSystemKeyboardLayout();
    line("proposed:", proposed ? QStringLiteral("(\"%1\", \"%2\")").arg(proposed->languageCode, proposed->layoutId)
                               : QStringLiteral("nothing"));
    const auto shape = detector.detectPhysicalLayout();
    line("shape:", shape ? PhysicalLayouts::rawValue(*shape) : QStringLiteral("unknown"));
    return 0;
}
