#pragma once

#include "platform/Jobs.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavlo {

// The typing fonts that ship with the app: registered for this process at
// start-up, then drawn once off the GUI thread so the first session does not
// pay for loading and rasterising them.
namespace FontManager {

// Adds one font file to the application's font database; the font id, or
// -1 when refused.
using Registration = std::function<int(const QString& path)>;
int addToFontDatabase(const QString& path);

// Registers every .ttf and .otf file (extension in any case, hidden files
// skipped, at most kMaxFontFileBytes) of the resource folder "fonts",
// logging each file it skips or that fails; a missing folder is logged and
// leaves the system's fonts. A file registered before in this process is
// not added again. Returns how many files of the folder are registered.
// GUI thread, before the first window measures a font.
int registerBundledFonts(const Registration& registration = addToFontDatabase);

constexpr qint64 kMaxFontFileBytes = 10'000'000;

// The 75 characters drawn by the warm-up.
QString warmUpCharacters();

// Starts one job of `owner` on `runner` (the shared pool, at the back of
// its queue, by default) that draws the warm-up characters at `pixelSize`
// in each typing font's regular face and the first four fonts' emphasis
// faces (the system's fixed font for a face that is not installed). `drawn`
// runs on the worker with the number of faces drawn. Returns at once.
void prewarmGlyphs(Jobs& owner, double pixelSize, std::optional<JobRunner> runner = std::nullopt,
                   std::function<void(int drawn)> drawn = {});

}  // namespace FontManager
}  // namespace tavlo
