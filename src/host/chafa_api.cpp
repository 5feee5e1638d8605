/*
 * Opens libchafa on first need and fills one ChafaApi table with its functions, found by name.
 * installed_chafa makes the attempt once per process and hands every caller the same table, or
 * null.
 */
#include "host/chafa_api.h"

#include "host/shared_library.h"
#include "host/terminal_image.h"

namespace lectern {

namespace {

const ChafaApi* open_chafa() {
    void* library = open_library({"libchafa.so.0", "libchafa.so"});
    if (library == nullptr) return nullptr;
    static ChafaApi api;
    bool complete = true;
// `&& complete` comes last, so every lookup still runs after one has failed.
#define LECTERN_CHAFA_LOOKUP(name) complete = look_up(library, "chafa_" #name, api.name) && complete;
    LECTERN_CHAFA_FUNCTIONS(LECTERN_CHAFA_LOOKUP)
#undef LECTERN_CHAFA_LOOKUP
    // A handle's lookups reach the libraries it depends on: GLib here.
    complete = look_up(library, "g_string_free", api.string_free) && complete;
    if (complete) return &api;
    dlclose(library);
    return nullptr;
}

}  // namespace

const ChafaApi* installed_chafa() {
    // A function-local static: the first call opens the library, and a failure is remembered as
    // well, so later calls never probe again.
    static const ChafaApi* const api = open_chafa();
    return api;
}

}  // namespace lectern
