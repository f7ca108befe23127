#include "sound/SoundPackChooser.h"

// The class is abstract; this file gives it a home for its meta-object.
