#include "platform/audio/SdlLibrary.h"

#include <dlfcn.h>
#include <type_traits>

namespace tavlo {
namespace {

QString loaderError(const char* fileName)
{
    const char* reason = dlerror();
    return QStringLiteral("cannot use %1: %2")
        .arg(QString::fromUtf8(fileName), reason ? QString::fromUtf8(reason) : QStringLiteral("unknown error"));
}

}  // namespace

SdlLibrary::Loaded SdlLibrary::load(const char* fileName)
{
    dlerror();
    // Stays mapped after the last dlclose: SDL keeps state of its own (hints,
    // a D-Bus connection) past the subsystems we quit.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        return {nullptr, loaderError(fileName)};
    std::shared_ptr<SdlLibrary> library(new SdlLibrary(handle));

    QString error;
    const auto resolve = [&](auto& function, const char* name) {
        if (!error.isEmpty())
            return;
        dlerror();
        void* address = dlsym(handle, name);
        // A null address with no error would be a symbol defined as null: as
        // unusable as a missing one.
        if (!address) {
            error = loaderError(fileName);
            if (!error.contains(QLatin1String(name)))
                error += QStringLiteral(" (%1)").arg(QLatin1String(name));
            return;
        }
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    resolve(library->setHint, "SDL_SetHint");
    resolve(library->initSubSystem, "SDL_InitSubSystem");
    resolve(library->quitSubSystem, "SDL_QuitSubSystem");
    resolve(library->getError, "SDL_GetError");
    resolve(library->flushEvents, "SDL_FlushEvents");
    resolve(library->peepEvents, "SDL_PeepEvents");
    resolve(library->openAudioDevice, "SDL_OpenAudioDevice");
    resolve(library->pauseAudioDevice, "SDL_PauseAudioDevice");
    resolve(library->closeAudioDevice, "SDL_CloseAudioDevice");
    if (!error.isEmpty())
        return {nullptr, error};
    return {std::move(library), QString()};
}

const SdlLibrary::Loaded& SdlLibrary::shared()
{
    // Never unloaded: SDL's threads may still run while statics go.
    static const Loaded* const loaded = new Loaded(load(kFileName));
    return *loaded;
}

SdlLibrary::~SdlLibrary()
{
    dlclose(handle_);
}

}  // namespace tavlo
