/*
 * Draws characters as font glyphs at a cursor kept in pixels inside the text window, whose edges
 * stay in BIOS cells. font_put_char masks the code, handles codes 12 (clear and home), 14 (home)
 * and 13 (new line), then reads the glyph's width, wraps if the glyph would pass the window's
 * right edge, draws it and advances the cursor by that width. Each glyph record starts with its
 * width byte, and glyph_record finds it from the font header's fields. font_erase_char and
 * toggle_font_cursor redraw by exclusive-or, so a second draw removes the first.
 */
#include "screen/font_output.h"

#include "graphics/glyphs.h"

namespace lectern {

namespace {

uint16_t glyph_record(const Interpreter& in, uint8_t code) {
    const FontState& f = in.screen.font;
    // Records follow a 32-byte header, one per code from first_code; e.g. first_code 32,
    // glyph_bytes 17, code 65 gives font_offset + 32 + 33 * 17 = font_offset + 593.
    return uint16_t(f.font_offset + 32 + (code - f.first_code) * f.glyph_bytes);
}

uint8_t glyph_width(const Interpreter& in, uint8_t code) {
    return in.machine.memory.read8(in.screen.font.font_segment, glyph_record(in, code));
}

void draw_font_glyph(Interpreter& in, uint8_t code, uint8_t style) {
    const FontState& f = in.screen.font;
    GlyphDraw glyph;
    glyph.glyph_segment = f.font_segment;
    glyph.glyph_offset = glyph_record(in, code);
    glyph.colour_map = {f.colour_map[0], f.colour_map[1], f.colour_map[2], f.colour_map[3]};
    glyph.row_bytes = uint8_t(f.glyph_row_bytes);
    glyph.rows = uint8_t(f.glyph_rows);
    glyph.style = style;
    glyph.video_mode = uint8_t(in.screen.video_mode);
    // The renderer takes the cursor as a pixel position, not a cell.
    glyph.x = in.screen.cursor_column;
    glyph.y = in.screen.cursor_row;
    draw_glyph(in.machine, glyph);
}

void clear_window(Interpreter& in) {
    const ScreenState& s = in.screen;
    // A line count of 0 blanks the whole window rather than scrolling it.
    in.machine.video.scroll_up(0, 0, uint8_t(s.window_top), uint8_t(s.window_left), uint8_t(s.window_bottom),
                               uint8_t(s.window_right));
}

void home(Interpreter& in) {
    // Window edges are cells, so they are turned into pixels: 8 per column, the cell height per
    // row.
    in.screen.cursor_column = int16_t(8 * in.screen.window_left);
    in.screen.cursor_row = int16_t(font_cell_height(in) * in.screen.window_top);
}

// The window scrolls by whole text lines of the BIOS grid, so the cursor
// climbs back by the cell height, not by the font's line height.
void new_line(Interpreter& in) {
    ScreenState& s = in.screen;
    const int cell = font_cell_height(in);
    // The highest pixel row at which a whole line still fits; e.g. cell 8, window_bottom 24,
    // line_height 10: 8*24 + 8 - 1 - 10 = 189, and that line's last pixel row is 199.
    const int lowest_top = cell * s.window_bottom + cell - 1 - s.font.line_height;
    s.cursor_column = int16_t(8 * s.window_left);
    s.cursor_row = int16_t(s.cursor_row + s.font.line_height);
    while (s.cursor_row > lowest_top) {
        // With hold set the text does not move, but the cursor still climbs back, so new lines
        // overwrite the bottom of the window.
        if (!in.head.hold_flag) {
            in.machine.video.scroll_up(s.window_top == s.window_bottom ? 0 : 1, 0, uint8_t(s.window_top),
                                       uint8_t(s.window_left), uint8_t(s.window_bottom),
                                       uint8_t(s.window_right));
        }
        s.cursor_row = int16_t(s.cursor_row - cell);
    }
}

}  // namespace

void font_put_char(Interpreter& in, uint8_t code) {
    ScreenState& s = in.screen;
    code = uint8_t(code & s.font.code_mask);
    switch (code) {
        case 12:
            clear_window(in);
            home(in);
            return;
        case 14:
            home(in);
            return;
        case 13:
            new_line(in);
            return;
        default:
            break;
    }
    // Code 0 draws nothing; codes below first_code have no glyph record.
    if (code == 0 || code < s.font.first_code) return;
    s.font.glyph_width = glyph_width(in, code);
    // E.g. window_right 39, cursor at pixel 310 and width 12: 322 > 312, so the line wraps before
    // the glyph is drawn.
    if (s.cursor_column + s.font.glyph_width > 8 * s.window_right) new_line(in);
    draw_font_glyph(in, code, s.xor_mode ? kGlyphXor : kGlyphReplace);
    s.cursor_column = int16_t(s.cursor_column + s.font.glyph_width);
}

void font_erase_char(Interpreter& in, uint8_t code) {
    ScreenState& s = in.screen;
    code = uint8_t(code & s.font.code_mask);
    if (code < s.font.first_code) return;  // it was never drawn
    const uint8_t width = glyph_width(in, code);
    // At the window's left edge nothing is erased and the cursor stays.
    if (s.cursor_column == 8 * s.window_left) return;
    s.cursor_column = int16_t(s.cursor_column - width);
    draw_font_glyph(in, code, kGlyphXor);
}

void toggle_font_cursor(Interpreter& in) {
    const ScreenState& s = in.screen;
    // A cursor glyph at or below first_code, also after masking, has no drawable record, so no
    // cursor is shown.
    if (s.cursor_glyph <= s.font.first_code) return;
    const uint8_t code = uint8_t(s.cursor_glyph & s.font.code_mask);
    if (code <= s.font.first_code) return;
    draw_font_glyph(in, code, kGlyphXor);
}

}  // namespace lectern
