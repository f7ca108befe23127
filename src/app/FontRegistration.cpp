/*
 * Loads the fonts compiled into the resources and counts those accepted.
 */
#include "app/FontRegistration.h"

#include "platform/Log.h"

#include <QDir>
#include <QFontDatabase>

TAVLO_LOGGING_CATEGORY(lcFontRegistration, "com.tavlo.FontRegistration")

namespace tavlo {

int registerApplicationFonts()
{
    // The static's initialiser runs once, even with concurrent callers; later calls return the
    // stored count.
    static const int registered = [] {
        int count = 0;
        const QDir folder(QStringLiteral(":/fonts"));
        // QDir name filters ignore case by default, so "A.TTF" matches too.
        const QStringList files = folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                                   QDir::Files, QDir::Name);
        for (const QString& file : files) {
            // Font ids start at 0; only -1 means refusal.
            if (QFontDatabase::addApplicationFont(folder.filePath(file)) < 0)
                qCWarning(lcFontRegistration).noquote() << "the font database refused" << file;
            else
                ++count;
        }
        return count;
    }();
    return registered;
}

}  // namespace tavlo
