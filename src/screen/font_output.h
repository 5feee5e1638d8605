// Character output while a font is selected (N:S): glyphs drawn by the
// renderer at a cursor kept in pixels, which wraps and scrolls by the
// font's line height inside the text window.
#pragma once
#include <cstdint>

#include "core/interpreter.h"

namespace lectern {

inline bool font_selected(const Interpreter& in) { return in.screen.font.font_offset != 0; }
// Pixel height of a character cell of the BIOS grid.
inline int font_cell_height(const Interpreter& in) { return in.screen.video_mode == 16 ? 14 : 8; }

void font_put_char(Interpreter& in, uint8_t code);
// A: takes back the last character typed: the glyph is drawn once more by
// exclusive-or just left of the cursor, and the cursor moves there.
void font_erase_char(Interpreter& in, uint8_t code);
// Draws or removes (a second call) the cursor glyph at the cursor.
void toggle_font_cursor(Interpreter& in);

}  // namespace lectern
