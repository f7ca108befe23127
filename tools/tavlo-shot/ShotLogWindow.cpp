// log-window --lines FILE: the live diagnostic log's window holding the
// lines of FILE, one entry per line, at its opening size.
#include "ShotRegistry.h"
#include "diagnostics/views/DiagnosticLogWindow.h"
#include "platform/Files.h"

namespace tavlo::shot {
namespace {

const Registrar registrar({
    QStringLiteral("log-window"),
    QStringLiteral("--lines FILE"),
    [](const ShotRequest& request, QString* error) {
        const QString path = optionValue(request.options, QStringLiteral("--lines"));
        if (path.isEmpty()) {
            *error = QStringLiteral("log-window needs --lines FILE");
            return ShotView{};
        }
        const Files::CappedRead read = Files::readCapped(path, 16 * 1024 * 1024);
        if (!read) {
            *error = QStringLiteral("cannot read ") + path;
            return ShotView{};
        }
        QStringList lines = QString::fromUtf8(*read).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The window's buttons act on the logger; a shot never presses them.
        return ShotView{std::make_unique<DiagnosticLogWindow>(DiagnosticLogger::shared(), lines),
                        QSize(DiagnosticLogWindow::kWidth, DiagnosticLogWindow::kHeight)};
    },
});

}  // namespace
}  // namespace tavlo::shot
