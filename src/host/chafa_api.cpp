#include "host/chafa_api.h"

#include <dlfcn.h>

#include <initializer_list>

#include "host/terminal_image.h"

namespace lectern {

namespace {

const ChafaApi* open_chafa() {
    void* library = nullptr;
    for (const char* name : {"libchafa.so.0", "libchafa.so"}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr) break;
    }
    if (library == nullptr) return nullptr;
    static ChafaApi api;
    bool complete = true;
#define LECTERN_CHAFA_LOOKUP(name)                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "chafa_" #name)); \
    complete = complete && api.name != nullptr;
    LECTERN_CHAFA_FUNCTIONS(LECTERN_CHAFA_LOOKUP)
#undef LECTERN_CHAFA_LOOKUP
    // A handle's lookups reach the libraries it depends on: GLib here.
    api.string_free = reinterpret_cast<decltype(api.string_free)>(dlsym(library, "g_string_free"));
    complete = complete && api.string_free != nullptr;
    if (complete) return &api;
    dlclose(library);
    return nullptr;
}

}  // namespace

const ChafaApi* installed_chafa() {
    static const ChafaApi* const api = open_chafa();
    return api;
}

}  // namespace lectern
