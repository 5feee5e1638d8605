/*
 * Routes every character to the screen. put_char echoes to the printer first, then hands the code
 * to font output when a font is selected, and otherwise writes BIOS cells. A printable code is
 * written at the cursor and then handled as code 9 (step right), so wrapping and scrolling are
 * shared with the control codes. After each character the cursor is brought back inside the
 * window's rows, scrolling only the displayed page, and the hardware cursor is placed. put_text
 * speeds up plain text-mode runs by writing straight into the page's cells, leaving everything
 * else to put_char.
 */
#include "screen/output.h"

#include "screen/font_output.h"

namespace lectern {

namespace {

bool is_graphics(const Interpreter& in) { return in.screen.video_mode >= 4; }

// Text modes fill cleared cells with the current colours; graphics modes fill with colour 0.
uint8_t fill_attribute(const Interpreter& in) { return is_graphics(in) ? 0 : uint8_t(in.screen.attribute); }

void scroll_window_up(Interpreter& in, uint8_t lines) {
    const ScreenState& s = in.screen;
    in.machine.video.scroll_up(lines, fill_attribute(in), uint8_t(s.window_top), uint8_t(s.window_left),
                               uint8_t(s.window_bottom), uint8_t(s.window_right));
}

void scroll_window_down(Interpreter& in) {
    const ScreenState& s = in.screen;
    in.machine.video.scroll_down(1, fill_attribute(in), uint8_t(s.window_top), uint8_t(s.window_left),
                                 uint8_t(s.window_bottom), uint8_t(s.window_right));
}

void place_hardware_cursor(Interpreter& in) {
    in.machine.video.set_cursor(uint8_t(in.screen.active_page), uint8_t(in.screen.cursor_row),
                                uint8_t(in.screen.cursor_column));
}

}  // namespace

void echo_to_printer(Interpreter& in, uint8_t code) {
    // Only LF, CR and printable codes reach the printer.
    if (code == 10 || code == 13 || code >= 32) in.machine.dos.printer_output(code);
}

void put_char(Interpreter& in, uint8_t code) {
    ScreenState& s = in.screen;
    if (s.printer_echo) {
        echo_to_printer(in, code);
        if (code == 13) echo_to_printer(in, 10);
    }
    if (font_selected(in)) {
        font_put_char(in, code);
        return;
    }
    bool printable = (code >= 1 && code <= 7) || code >= 15;
    if (printable) {
        // Graphics modes take the foreground nibble plus the exclusive-or bit from xor_mode (0x80
        // or 0).
        uint8_t attribute = is_graphics(in) ? uint8_t((s.attribute & 0x0F) | s.xor_mode) : uint8_t(s.attribute);
        place_hardware_cursor(in);
        in.machine.video.write_char_attr(code, attribute, uint8_t(s.active_page), 1);
        // Having written the cell, a printable code moves the cursor as a step right does.
        code = 9;
    }
    switch (code) {
        case 8:
            // Backspace at the left edge goes to the right end of the row above; a row above the
            // top is then handled by the scroll-down loop.
            if (s.cursor_column > s.window_left) {
                --s.cursor_column;
            } else {
                s.cursor_column = s.window_right;
                --s.cursor_row;
            }
            break;
        case 9:
            if (s.cursor_column < s.window_right) {
                ++s.cursor_column;
            } else {
                s.cursor_column = s.window_left;
                // Wrapping moves down by line_advance rows, e.g. 2 leaves a blank row between
                // lines.
                s.cursor_row = int16_t(s.cursor_row + s.line_advance);
            }
            break;
        case 10: ++s.cursor_row; break;
        case 11: --s.cursor_row; break;
        case 12:
            if (s.active_page == s.display_page) {
                scroll_window_up(in, 0);
            } else {
                // A hidden page cannot be scrolled by the BIOS: fill it.
                put_char(in, 14);
                // One space per cell of the window, e.g. 80 x 25 = 2000; spilling past the bottom
                // of a hidden page only moves the cursor back up.
                int cells = (s.window_right - s.window_left + 1) * (s.window_bottom - s.window_top + 1);
                for (int i = 0; i < cells; ++i) put_char(in, 32);
            }
            s.cursor_column = s.window_left;
            s.cursor_row = s.window_top;
            break;
        case 13:
            s.cursor_column = s.window_left;
            s.cursor_row = int16_t(s.cursor_row + s.line_advance);
            break;
        case 14:
            s.cursor_column = s.window_left;
            s.cursor_row = s.window_top;
            break;
        default: break;
    }
    // With hold set, or on a hidden page, the cursor returns to the bottom row without scrolling,
    // so that row is overwritten.
    while (s.cursor_row > s.window_bottom) {
        if (!in.head.hold_flag && s.active_page == s.display_page) {
            // A one-row window is cleared, since a count of 0 blanks it.
            scroll_window_up(in, s.window_top == s.window_bottom ? 0 : 1);
        }
        --s.cursor_row;
    }
    while (s.cursor_row < s.window_top) {
        if (s.active_page == s.display_page) scroll_window_down(in);
        ++s.cursor_row;
    }
    place_hardware_cursor(in);
}

void put_string(Interpreter& in, const char* text) {
    while (*text) put_char(in, uint8_t(*text++));
}

namespace {

inline bool printable(uint8_t code) { return (code >= 1 && code <= 7) || code >= 15; }

// Printable characters that stay on the cursor's row of the window, in a
// text mode: what put_char does for each (place the cursor, write the cell
// at it, step right), with the cursor placed once, after the last. Returns
// how many it wrote; put_char takes the rest (a wrap, a control character,
// graphics, a font, the printer).
uint32_t put_plain_run(Interpreter& in, const uint8_t* text, uint32_t length) {
    ScreenState& s = in.screen;
    // Anything put_char would handle in another way gets no fast path: 0 hands the whole text to
    // put_char.
    if (in.char_by_char || s.printer_echo || is_graphics(in) || font_selected(in)) return 0;
    if (s.cursor_row < s.window_top || s.cursor_row > s.window_bottom) return 0;
    VideoAdapter& video = in.machine.video;
    uint32_t cell_count = 0;
    uint8_t* cells = video.text_page(uint8_t(s.active_page), &cell_count);
    if (!cells) return 0;
    // The cursor as the BIOS keeps it: a byte for the row and the column.
    const uint32_t row_start = uint32_t(uint8_t(s.cursor_row)) * video.columns();
    const uint8_t attribute = uint8_t(s.attribute);
    const int column = s.cursor_column;
    // The run stops short of window_right so that put_char writes the last column and wraps; e.g.
    // column 70 and window_right 79 give room 9 (columns 70 to 78).
    const uint32_t room = column < s.window_right ? uint32_t(s.window_right - column) : 0;
    const uint32_t most = length < room ? length : room;
    uint32_t n = 0;
    // Fast path: the whole run is one stretch of cells with no column past 255.
    if (column >= 0 && column + int(most) <= 256 && row_start + uint32_t(column) + most <= cell_count) {
        // All on the page, with no column past 255 (which the BIOS's byte
        // would wrap): one stretch of cells.
        uint8_t* cell = cells + 2 * (row_start + uint32_t(column));
        for (; n < most && printable(text[n]); ++n) {
            cell[2 * n] = text[n];
            cell[2 * n + 1] = attribute;
        }
    } else {
        for (; n < most && printable(text[n]); ++n) {
            // Otherwise each column wraps at 256 like a byte, and cells past the page are skipped.
            const uint32_t at = row_start + uint8_t(column + int(n));
            if (at < cell_count) {
                cells[2 * at] = text[n];
                cells[2 * at + 1] = attribute;
            }
        }
    }
    // If the first character is not printable, put_char takes it.
    if (n == 0) return 0;
    s.cursor_column = int16_t(column + int(n));
    place_hardware_cursor(in);
    return n;
}

}  // namespace

void put_text(Interpreter& in, const uint8_t* text, uint32_t length) {
    // Alternates fast runs with one put_char call, which handles the wrap or control code that
    // stopped the run.
    for (uint32_t i = 0; i < length;) {
        i += put_plain_run(in, text + i, length - i);
        if (i < length) put_char(in, text[i++]);
    }
}

void move_cursor(Interpreter& in, int column, int row) {
    // With a font selected, the cursor is not moved.
    if (in.screen.font.font_offset != 0) return;
    in.screen.cursor_column = int16_t(column);
    in.screen.cursor_row = int16_t(row);
    place_hardware_cursor(in);
}

void set_foreground(Interpreter& in, int colour) {
    in.screen.attribute = int16_t((in.screen.attribute & 0xF0) | (colour & 0x0F));
    // The font's colour 3 follows the foreground.
    in.screen.font.colour_map[3] = uint8_t(colour);
}

void set_background(Interpreter& in, int colour) {
    in.screen.attribute = int16_t((in.screen.attribute & 0x0F) | ((colour & 0x0F) << 4));
}

}  // namespace lectern
