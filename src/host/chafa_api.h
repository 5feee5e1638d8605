// libchafa, opened the first time a terminal is to show a graphics mode, so
// that every other run starts without mapping it and GLib (with PCRE2)
// behind it: most of a headless run's start-up time otherwise.
#pragma once
#include <chafa.h>

namespace lectern {

#define LECTERN_CHAFA_FUNCTIONS(X)                                                                           \
    X(canvas_config_new) X(canvas_config_set_canvas_mode) X(canvas_config_set_cell_geometry)                 \
    X(canvas_config_set_color_extractor) X(canvas_config_set_dither_mode) X(canvas_config_set_geometry)      \
    X(canvas_config_set_pixel_mode) X(canvas_config_unref) X(canvas_draw_all_pixels) X(canvas_new)           \
    X(canvas_print) X(canvas_unref) X(term_db_detect) X(term_db_get_default) X(term_db_get_fallback_info)    \
    X(term_info_have_seq) X(term_info_supplement) X(term_info_unref)

struct ChafaApi {
#define LECTERN_CHAFA_POINTER(name) decltype(&::chafa_##name) name = nullptr;
    LECTERN_CHAFA_FUNCTIONS(LECTERN_CHAFA_POINTER)
#undef LECTERN_CHAFA_POINTER
    // GLib's, reached through chafa's handle: chafa_canvas_print hands back
    // a GString. Spelt out rather than taken from the header, where newer
    // GLib makes g_string_free a macro.
    gchar* (*string_free)(GString* string, gboolean free_segment) = nullptr;
};

// installed_chafa() (host/terminal_image.h) opens the library on its first
// call: null when it cannot be opened or lacks one of these functions.

}  // namespace lectern
