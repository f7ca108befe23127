#pragma once

#include <QByteArray>
#include <sndfile.h>

namespace tavlo::audio_detail {

// libsndfile's virtual I/O over bytes in memory: reads from `bytes`, or
// writes into it (growing it, seeking back to patch headers).
struct SoundFileMemory {
    QByteArray bytes;
    sf_count_t position = 0;

    static SF_VIRTUAL_IO& io();
};

}  // namespace tavlo::audio_detail
