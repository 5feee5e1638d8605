// Libraries opened at run time, the first time they are wanted (SDL for a
// window or sound, chafa for a picture in a terminal, libpng for a PNG), so
// that the runs which never want them start without mapping them.
#pragma once
#include <dlfcn.h>

#include <initializer_list>

namespace lectern {

// The first of `names` that opens, or null.
inline void* open_library(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
    return nullptr;
}

// Sets `function` to the function `name` of `library`; false when it has
// none.
template <typename Function>
bool look_up(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace lectern
