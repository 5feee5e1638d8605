/*
 * Opens SDL2 once, on the first sdl_api() call, and fills an SdlApi with each function
 * LECTERN_SDL_FUNCTIONS names.
 */
#include "host/sdl_api.h"
#if LECTERN_HAVE_SDL2

#include "host/shared_library.h"

namespace lectern {

namespace {

const SdlApi* open_sdl() {
    void* library = open_library({"libSDL2-2.0.so.0", "libSDL2.so"});
    if (library == nullptr) return nullptr;
    static SdlApi api;
    bool complete = true;
// `&& complete` comes last so that every name is still looked up after one fails. Any function
// missing makes sdl_api() null.
#define LECTERN_SDL_LOOKUP(name) complete = look_up(library, "SDL_" #name, api.name) && complete;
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
