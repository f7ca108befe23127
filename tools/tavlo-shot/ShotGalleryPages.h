#pragma once

#include "ShotRegistry.h"

namespace tavlo::shot {

// The gallery's pinned fonts (DejaVu Sans 13 px, DejaVu Sans Mono).
void pinGalleryFonts();

// gallery celebration [--t S] [--seed N]: the celebration blocks on one page.
ShotView celebrationPage(const ShotRequest& request, QString* error);

}  // namespace tavlo::shot
