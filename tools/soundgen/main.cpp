// Synthesises the app's sounds (see Synth.h): the timer ticks, or with
// --packs the key-click packs, into OUT_FOLDER.
//
//   tavlo-soundgen OUT_FOLDER
//   tavlo-soundgen --packs OUT_FOLDER
#include "Synth.h"

#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool packs = !args.isEmpty() && args.first() == QLatin1String("--packs");
    if (packs)
        args.removeFirst();
    if (args.size() != 1) {
        err << "usage: tavlo-soundgen [--packs] OUT_FOLDER\n";
        return 2;
    }
    QString error;
    const auto files = packs ? soundgen::packFiles(&error) : soundgen::tickFiles(&error);
    if (files.empty()) {
        err << error << '\n';
        return 1;
    }
    const QDir folder(args.first());
    for (const soundgen::OutputFile& file : files) {
        const QString path = folder.filePath(file.path);
        if (!tavlo::Files::writeAtomically(path, file.bytes, &error)) {
            err << path << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}
