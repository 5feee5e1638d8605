#include "host/sdl_api.h"
#if LECTERN_HAVE_SDL2

#include <dlfcn.h>

#include <initializer_list>

namespace lectern {

namespace {

const SdlApi* open_sdl() {
    void* library = nullptr;
    for (const char* name : {"libSDL2-2.0.so.0", "libSDL2.so"}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) break;
    }
    if (library == nullptr) return nullptr;
    static SdlApi api;
    bool complete = true;
#define LECTERN_SDL_LOOKUP(name)                                                          \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "SDL_" #name)); \
    complete = complete && api.name != nullptr;
    LECTERN_SDL_FUNCTIONS(LECTERN_SDL_LOOKUP)
#undef LECTERN_SDL_LOOKUP
    return complete ? &api : nullptr;
}

}  // namespace

const SdlApi* sdl_api() {
    static const SdlApi* const api = open_sdl();
    return api;
}

}  // namespace lectern
#endif
