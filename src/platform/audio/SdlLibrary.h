#pragma once

#include <QString>
#include <SDL.h>
#include <memory>

namespace tavlo {

// SDL2's functions the audio output calls, taken from the library at run time
// rather than linked: the loader then maps SDL2 and the many libraries only
// it needs on the audio thread, not before main() where the window waits.
// The types and constants still come from SDL's headers.
class SdlLibrary {
public:
    static constexpr const char* kFileName = "libSDL2-2.0.so.0";

    // A library and the reason it is missing (null library, error set).
    struct Loaded {
        std::shared_ptr<const SdlLibrary> library;
        QString error;
    };

    // Opens `fileName` and resolves every function below; no library and the
    // loader's reason (naming the file or the missing function) otherwise.
    static Loaded load(const char* fileName);
    // The process's SDL2, loaded once on first use, from any thread.
    static const Loaded& shared();

    ~SdlLibrary();
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;

    decltype(&::SDL_SetHint) setHint = nullptr;
    decltype(&::SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&::SDL_GetError) getError = nullptr;
    decltype(&::SDL_FlushEvents) flushEvents = nullptr;
    decltype(&::SDL_PeepEvents) peepEvents = nullptr;
    decltype(&::SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&::SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
    decltype(&::SDL_CloseAudioDevice) closeAudioDevice = nullptr;

private:
    explicit SdlLibrary(void* handle) : handle_(handle) {}

    void* handle_;
};

}  // namespace tavlo
