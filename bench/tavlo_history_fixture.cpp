// tavlo-history-fixture --sessions N --seed S [--custom-text ID] --out DIR
//
// Writes DIR/tavlo.db, a history of N sessions in the profile "default" and
// a tenth as many in "second", the same rows for the same seed, and prints
// what each profile holds. With --custom-text, the main profile's English
// custom-text sessions are of the text ID. For the query benchmarks and the
// statistics shots; never the app's data.
#include "fixture/HistoryFixture.h"

#include "customtext/CustomTextStore.h"
#include "model/SharedValues.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

using namespace tavlo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tavlo-history-fixture --sessions N --seed S [--custom-text ID] --out DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bench::HistoryFixtureOptions options;
    bool haveOut = false;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& name = args.at(i);
        const QString& value = args.at(i + 1);
        if (name == QLatin1String("--sessions")) {
            const auto n = parseDecimalInteger(value);
            if (!n || *n < 0)
                return usage();
            options.sessions = *n;
        } else if (name == QLatin1String("--seed")) {
            const auto n = parseDecimalInteger(value);
            if (!n || *n < 0)
                return usage();
            options.seed = static_cast<quint64>(*n);
        } else if (name == QLatin1String("--custom-text")) {
            if (!CustomTextStore::isValidTextId(value))
                return usage();
            options.customTextId = value;
        } else if (name == QLatin1String("--out")) {
            options.folder = value;
            haveOut = !value.isEmpty();
        } else {
            return usage();
        }
    }
    if (!haveOut)
        return usage();

    try {
        for (const auto& p : bench::writeHistoryFixture(options)) {
            std::printf("%s: %lld sessions, %lld completed, %lld daily rows\n", qPrintable(p.profileId),
                        static_cast<long long>(p.sessions), static_cast<long long>(p.completedSessions),
                        static_cast<long long>(p.dailyRows));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavlo-history-fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
