// Seals a plain file into a ".tvl" file, or opens one, with the process key:
// the "sealingKey" setting in the user defaults of the current TAVLO_HOME
// when it holds one, else the built key. The app opens resources compiled
// into the binary with the built key only, so seal those under a TAVLO_HOME
// without the setting:
//   TAVLO_HOME=$(mktemp -d) build/tools/tavlo-seal seal IN OUT.tvl
#include "model/BundleCrypto.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace tavlo;

namespace {

// Larger than any file open() accepts or seal() produces.
constexpr qint64 kMaxInputBytes = 64 * 1024 * 1024;

int fail(const QString& message)
{
    std::fprintf(stderr, "tavlo-seal: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int usage()
{
    std::fprintf(stderr, "usage: tavlo-seal seal IN OUT.tvl\n"
                         "       tavlo-seal open IN.tvl OUT   (OUT \"-\" writes to standard output)\n"
                         "The key is the \"sealingKey\" setting of TAVLO_HOME when set, else the built key;\n"
                         "resources shipped in the binary must use the built key.\n");
    return 2;
}

bool writeOutput(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            *error = QStringLiteral("cannot write to standard output");
            return false;
        }
        return true;
    }
    return Files::writeAtomically(path, bytes, error);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 3 || (args[0] != QLatin1String("seal") && args[0] != QLatin1String("open")))
        return usage();
    const QString& command = args[0];
    const QString& inPath = args[1];
    const QString& outPath = args[2];

    const auto input = Files::readCapped(inPath, kMaxInputBytes);
    if (input.error == Files::ReadError::tooLarge)
        return fail(QStringLiteral("cannot read %1: over %2 bytes").arg(inPath).arg(kMaxInputBytes));
    if (!input)
        return fail(QStringLiteral("cannot read %1: missing or unreadable").arg(inPath));
    QByteArray output;
    try {
        output = command == QLatin1String("seal") ? BundleCrypto::seal(*input) : BundleCrypto::open(*input);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("cannot %1 %2: %3").arg(command, inPath, QString::fromUtf8(e.what())));
    }
    QString error;
    if (!writeOutput(outPath, output, &error))
        return fail(QStringLiteral("cannot write %1: %2").arg(outPath, error));
    return 0;
}
