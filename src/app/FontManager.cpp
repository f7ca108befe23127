#include "app/FontManager.h"

#include "model/TypingFont.h"
#include "platform/Log.h"
#include "platform/ResourceLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QSet>
#include <mutex>

TAVLO_LOGGING_CATEGORY(lcFontManager, "com.tavlo.FontManager")

namespace tavlo::FontManager {
namespace {

// Paths already in the font database: a second registration would list
// every family twice.
QSet<QString>& registeredPaths()
{
    static QSet<QString> paths;
    return paths;
}

bool isFontFile(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    return suffix == QLatin1String("ttf") || suffix == QLatin1String("otf");
}

QFont faceOrFixed(const std::optional<QString>& postScriptName, int pixelSize)
{
    const TypingFontFace* face = postScriptName ? TypingFont::shippedFace(*postScriptName) : nullptr;
    if (!face || !TypingFont::isInstalled(face->family, face->weight))
        return TypingFont::systemMonospaced(pixelSize, QFont::Normal);
    QFont font(face->family);
    font.setPixelSize(pixelSize);
    font.setWeight(face->weight);
    return font;
}

void draw(const QFont& font, const QString& text)
{
    QImage pixel(1, 1, QImage::Format_Grayscale8);
    if (pixel.isNull())
        return;
    QPainter painter(&pixel);
    painter.setFont(font);
    painter.drawText(QPointF(0, 0), text);
}

}  // namespace

int addToFontDatabase(const QString& path)
{
    // A font compiled in uncompressed is handed over where it lies in the
    // binary; given the path, the database would copy it to the heap and
    // keep the copy. A file on disk is read by path as before.
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()
        && resource.size() > 0) {
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
    }
    return QFontDatabase::addApplicationFont(path);
}

int registerBundledFonts(const Registration& registration)
{
    const QString root = ResourceLocator::shared().root();
    if (root.isEmpty()) {
        qCCritical(lcFontManager).noquote() << "Fonts directory not found in bundle";
        return 0;
    }
    const QDir folder(ResourceLocator::shared().folder(QStringLiteral("fonts")));
    if (!folder.exists()) {
        qCCritical(lcFontManager).noquote() << "Failed to list Fonts directory";
        return 0;
    }
    // Hidden files are left out unless asked for.
    const QFileInfoList files = folder.entryInfoList(QDir::Files, QDir::Name);
    int registered = 0;
    for (const QFileInfo& file : files) {
        if (!isFontFile(file))
            continue;
        if (file.size() > kMaxFontFileBytes) {
            qCCritical(lcFontManager).noquote() << QStringLiteral("Skipping oversized font: %1").arg(file.fileName());
            continue;
        }
        const QString path = file.absoluteFilePath();
        if (registeredPaths().contains(path)) {
            ++registered;
            continue;
        }
        if (registration(path) < 0) {
            // The font database gives no reason for a refusal.
            qCCritical(lcFontManager).noquote() << QStringLiteral("Failed to register font %1: %2")
                                                       .arg(file.fileName(), privatePayload(QStringLiteral("unknown")));
            continue;
        }
        registeredPaths().insert(path);
        ++registered;
    }
    return registered;
}

QString warmUpCharacters()
{
    return QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?;:()\"'-\u00BF\u00A1");
}

void prewarmGlyphs(Jobs& owner, double pixelSize, std::optional<JobRunner> runner, std::function<void(int drawn)> drawn)
{
    const int size = qMax(1, qRound(pixelSize));
    // Utility work: behind whatever else waits in the pool.
    owner.start(
        QStringLiteral("prewarm glyphs"), {.priority = TaskPriority::utility, .runner = std::move(runner)},
        [size, drawn = std::move(drawn)] {
            const QString text = warmUpCharacters();
            int count = 0;
            int emphasised = 0;
            for (TypingFont font : TypingFont::allCases()) {
                if (font == TypingFont::systemMono)
                    continue;
                draw(faceOrFixed(font.regularFaceName(), size), text);
                ++count;
                // The first four fonts have an emphasis face; OpenDyslexic, the
                // fifth, has none.
                if (emphasised < 4) {
                    draw(faceOrFixed(font.boldFaceName(), size), text);
                    ++count;
                    ++emphasised;
                }
            }
            if (drawn)
                drawn(count);
        },
        [] {});
}

}  // namespace tavlo::FontManager
