/*
 * Carries out the TS: commands: each is a letter, usually followed by a number, and is dispatched
 * to a helper that sets the window, cursor, colours, video mode or pages, draws text or a box,
 * walks the cursor or waits. Helpers end with put_char(0) or move_cursor so the hardware cursor
 * follows the new position. Window edges are cells, but with a font selected the cursor is in
 * pixels, so the window and move helpers convert. "*n(" marks a group that a later ")" repeats n
 * times in all.
 */
#include "screen/screen_commands.h"

#include <algorithm>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "screen/output.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr uint8_t kSolidBlock = 219;
constexpr int kDelayUnitMs = 10;

struct BoxSet {
    uint8_t vertical, horizontal, top_left, top_right, bottom_right, bottom_left;
};

// Only ASCII capitals are lowered; other codes pass unchanged.
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

bool font_selected(const Interpreter& in) { return in.screen.font.font_offset != 0; }
int cell_height(const Interpreter& in) { return in.screen.video_mode == 16 ? 14 : 8; }
bool graphics_mode(const Interpreter& in) { return in.screen.video_mode >= 4; }

// Skips blanks, one optional comma and blanks, then reads a value.
int16_t next_argument(Interpreter& in) {
    skip_blanks(in);
    if (*in.scan == ',') ++in.scan;
    return read_int_argument(in);
}

// Left is clamped before right and top before bottom, because each later bound uses the earlier
// one; e.g. max_column 79 and left 90 give left 79 and right 79.
void clamp_window(Interpreter& in) {
    ScreenState& s = in.screen;
    s.window_left = std::clamp<int16_t>(s.window_left, 0, s.max_column);
    s.window_right = std::clamp<int16_t>(s.window_right, s.window_left, s.max_column);
    s.window_top = std::clamp<int16_t>(s.window_top, 0, s.max_row);
    s.window_bottom = std::clamp<int16_t>(s.window_bottom, s.window_top, s.max_row);
    s.cursor_column = std::clamp<int16_t>(s.cursor_column, s.window_left, s.window_right);
    s.cursor_row = std::clamp<int16_t>(s.cursor_row, s.window_top, s.window_bottom);
}

// v [l [,] r [,] t [,] b]
void text_window(Interpreter& in, int16_t first, bool has_arguments) {
    ScreenState& s = in.screen;
    int16_t* current[6] = {&s.window_left, &s.window_right, &s.window_top,
                           &s.window_bottom, &s.cursor_column, &s.cursor_row};
    if (!has_arguments) {
        // With no arguments the window and cursor swap with the saved set. With a font selected,
        // the swapped-in cursor is used as stored, with no clamp or conversion.
        for (int i = 0; i < 6; ++i) std::swap(*current[i], s.alternate[i]);
        if (font_selected(in)) return;
    } else {
        // The current window and cursor are saved before the new window replaces them, and the
        // cursor goes to the new top-left.
        for (int i = 0; i < 6; ++i) s.alternate[i] = *current[i];
        s.window_left = first;
        s.window_right = next_argument(in);
        s.window_top = next_argument(in);
        s.window_bottom = next_argument(in);
        s.cursor_column = s.window_left;
        s.cursor_row = s.window_top;
    }
    clamp_window(in);
    if (font_selected(in)) {
        // Cells to pixels, e.g. cell row 3 in mode 16 is pixel row 42.
        s.cursor_column = int16_t(s.cursor_column * 8);
        s.cursor_row = int16_t(s.cursor_row * cell_height(in));
    }
    // Code 0 writes nothing and only settles the cursor.
    put_char(in, 0);
}

// g n [,] m
void move_to(Interpreter& in, int16_t n) {
    ScreenState& s = in.screen;
    int16_t m = next_argument(in);
    // Negative offsets count as 0, and the result is capped at the window's right column and
    // bottom row.
    if (n < 0) n = 0;
    if (m < 0) m = 0;
    if (!font_selected(in)) {
        s.cursor_column = int16_t(std::min<int>(s.window_left + n, s.window_right));
        s.cursor_row = int16_t(std::min<int>(s.window_top + m, s.window_bottom));
    } else {
        int h = cell_height(in);
        // With a font, steps are x_step and y_step pixels from the window's corner; e.g. x_step 8,
        // window_left 2, n 5 gives 40 + 16 = 56, capped at the last pixel of the right column.
        s.cursor_column = int16_t(std::min<int>(n * s.font.x_step + 8 * s.window_left, 8 * s.window_right + 7));
        s.cursor_row = int16_t(std::min<int>(h * s.window_top + m * s.font.y_step, h * s.window_bottom + h - 1));
    }
    put_char(in, 0);
}

void cursor_shape(Interpreter& in, int16_t n) {
    in.screen.cursor_glyph = n;
    if (in.screen.video_mode >= 4) return;
    int e = in.screen.cursor_end_line;
    int start, end;
    switch (n) {
        case 0: start = 9, end = 0; break;
        case 2: start = 0, end = e + 1; break;
        case 3: start = (e + 1) / 2, end = e; break;
        default: start = e - 1, end = e; break;
    }
    in.machine.video.set_cursor_type(uint8_t(start), uint8_t(end));
}

// m n [c | m | ?]
void video_mode(Interpreter& in, int16_t n) {
    ScreenState& s = in.screen;
    // A mode change drops any selected font and restores the underscore cursor.
    s.cursor_glyph = 95;
    s.font.font_offset = 0;
    uint8_t next = lower(*in.scan);
    if (next == 'c' || next == 'm') {
        // "c" clears and "m" sets bit 0x10 of the BIOS equipment byte at 0040:0010, before the
        // mode is set.
        uint8_t equipment = in.machine.memory.read8(0x40, 0x10);
        equipment = next == 'c' ? uint8_t(equipment & ~0x10) : uint8_t(equipment | 0x10);
        in.machine.memory.write8(0x40, 0x10, equipment);
        ++in.scan;
    } else if (next == '?') {
        ++in.scan;
        // "?" with the mode already in use only resets the window to the full screen and keeps the
        // screen's contents.
        if (n == s.video_mode) {
            s.window_left = 0, s.window_right = s.max_column, s.window_top = 0, s.window_bottom = s.max_row;
            return;
        }
    }
    s.video_mode = n;
    s.max_column = (n == 2 || n == 3 || n == 6 || n >= 14) ? 79 : 39;
    s.screen_width = (n == 6 || n >= 14) ? 640 : 320;
    s.screen_height = n >= 15 ? 350 : 200;
    s.window_left = 0, s.window_right = s.max_column, s.window_top = 0, s.window_bottom = s.max_row;
    s.display_page = s.active_page = 0;
    in.machine.video.select_page(0);
    // Mode 5 is set as mode 4, and the palette call below then picks palette 1 for it.
    in.machine.video.set_mode(uint8_t(n == 5 ? 4 : n));
    put_char(in, 12);
    if (n == 4 || n == 5) in.machine.video.set_cga_palette(1, n == 5 ? 1 : 0);
}

// a text | a $variable
void text_block(Interpreter& in) {
    ScreenState& s = in.screen;
    // "/" starts a new line at the block's first column; afterwards the cursor returns to where
    // the block began.
    int16_t c0 = s.cursor_column, r0 = s.cursor_row;
    int16_t k = r0;
    auto write = [&](uint8_t c) {
        if (c == '/') {
            s.cursor_column = c0;
            s.cursor_row = ++k;
            put_char(in, 0);
        } else {
            put_char(in, c);
        }
    };
    bool from_variable = false;
    // If no variable follows "$", the scan is restored and the "$" is shown as text.
    if (*in.scan == '$') {
        uint8_t* dollar = in.scan;
        ++in.scan;
        if (find_variable(in, false)) {
            from_variable = true;
            StringRef text = pop_string(in);
            for (uint32_t i = 0; i < text.length; ++i) write(in.ds[text.text + i]);
        } else {
            in.scan = dollar;
        }
    }
    // Text ends at ";" or ")", so a block can stand inside a repeat group.
    if (!from_variable) {
        while (*in.scan && *in.scan != ';' && *in.scan != ')') write(*in.scan++);
    }
    s.cursor_column = c0;
    s.cursor_row = r0;
    put_char(in, 0);
}

// r s [,] w [,] h
void box(Interpreter& in, int16_t style) {
    int16_t w_argument = next_argument(in);
    int16_t h_argument = next_argument(in);
    // Both arguments are read even with a font selected, so the scan still moves past them.
    if (font_selected(in)) return;
    ScreenState& s = in.screen;
    // With hold set, a character in the window's bottom-right cell wraps the cursor past the
    // bottom without scrolling the frame away.
    in.head.hold_flag = true;
    int c0 = s.cursor_column, r0 = s.cursor_row;
    int w = std::max<int>(w_argument, 1), h = std::max<int>(h_argument, 1);
    // The box is clipped to the window; e.g. c0 70, window_right 79 and w 20 give w 10.
    w = std::min(w, s.window_right - c0 + 1);
    h = std::min(h, s.window_bottom - r0 + 1);
    BoxSet set;
    if (style == 0) {
        uint8_t c = graphics_mode(in) ? kSolidBlock : 32;
        set = {c, c, c, c, c, c};
    } else if (style == 1) {
        // Style 1 and any other style give two character sets, in the order of BoxSet's fields.
        set = {179, 196, 218, 191, 217, 192};
    } else {
        set = {186, 205, 201, 187, 188, 200};
    }
    auto at = [&](int column, int row, uint8_t code) {
        move_cursor(in, column, row);
        put_char(in, code);
    };
    if (w >= 1 && h >= 1) {
        // One column that was asked to be taller than wide gives a vertical line; one row gives a
        // horizontal line.
        if (w == 1 && h_argument > w_argument) {
            for (int i = 0; i < h; ++i) at(c0, r0 + i, set.vertical);
        } else if (h == 1) {
            for (int i = 0; i < w; ++i) at(c0 + i, r0, set.horizontal);
        } else if (style == 0 && graphics_mode(in)) {
            for (int row = 0; row < h; ++row)
                for (int i = 0; i < w; ++i) at(c0 + i, r0 + row, kSolidBlock);
        } else if (w >= 2) {
            // A frame too narrow for its corners (w of 1) is left undrawn.
            at(c0, r0, set.top_left);
            for (int i = 1; i <= w - 2; ++i) at(c0 + i, r0, set.horizontal);
            at(c0 + w - 1, r0, set.top_right);
            for (int i = 1; i <= h - 2; ++i) at(c0 + w - 1, r0 + i, set.vertical);
            at(c0 + w - 1, r0 + h - 1, set.bottom_right);
            for (int i = w - 2; i >= 1; --i) at(c0 + i, r0 + h - 1, set.horizontal);
            at(c0, r0 + h - 1, set.bottom_left);
            for (int i = h - 2; i >= 1; --i) at(c0, r0 + i, set.vertical);
        }
    }
    move_cursor(in, c0, r0);
}

// w moves: u d l r
bool cursor_walk(Interpreter& in) {
    // Each letter sends the matching control code through put_char, so a walk past an edge wraps
    // or scrolls like typed output.
    while (*in.scan && *in.scan != ';' && *in.scan != ')') {
        uint8_t c = lower(*in.scan++);
        switch (c) {
            case ' ': case ',': break;
            case 'u': put_char(in, 11); break;
            case 'd': put_char(in, 10); break;
            case 'l': put_char(in, 8); break;
            case 'r': put_char(in, 9); break;
            default: report_error(in, ErrorCode::syntax); return false;
        }
    }
    return true;
}

void delay(Interpreter& in, int16_t n) {
    if (n <= 0) return;
    Machine& m = in.machine;
    // The delay is in units of 10 ms; e.g. n 50 waits 500 ms.
    m.sleep_until(m.clock.now_ms() + uint64_t(n) * kDelayUnitMs);
}

}  // namespace

// TS: command {[;] command}
void screen_commands(Interpreter& in) {
    ScreenState& s = in.screen;
    skip_blanks(in);
    int repeat = 0;
    uint8_t* restart = nullptr;
    while (*in.scan) {
        uint8_t letter = lower(*in.scan++);
        int16_t n = kNoArgument;
        bool v_without_arguments = false;
        // "a" and "w" take no number, and a "v" followed by ";" or the end of the text takes none.
        if (letter != 'a' && letter != 'w') {
            if (letter == 'v' && (*in.scan == ';' || *in.scan == 0)) {
                v_without_arguments = true;
                if (*in.scan == ';') ++in.scan;
            } else {
                skip_blanks(in);
                n = read_int_argument(in);
                if (n == kNoArgument) {
                    report_error(in, ErrorCode::syntax);
                    return;
                }
            }
        }
        switch (letter) {
            // "*n(" stores the count and the point after "("; each ")" lowers the count and jumps
            // back while it stays above 0, so "*3(...)" runs the group three times.
            case '*':
                repeat = n;
                if (*in.scan == '(') ++in.scan;
                restart = in.scan;
                break;
            case 'a': text_block(in); break;
            case 'b':
                set_background(in, n);
                if (s.video_mode == 4 || s.video_mode == 5) in.machine.video.set_cga_palette(0, uint8_t(n & 31));
                break;
            case 'c': cursor_shape(in, n); break;
            case 'd': delay(in, n); break;
            case 'e':
                // The background nibble is set, and the window is then cleared so that it shows
                // the new colour.
                s.attribute = int16_t((s.attribute & 0x0F) | ((n & 15) << 4));
                if (s.video_mode == 4 || s.video_mode == 5) in.machine.video.set_cga_palette(0, uint8_t(n & 31));
                put_char(in, 12);
                break;
            case 'f':
                set_foreground(in, n);
                if (*in.scan == ',') {
                    ++in.scan;
                    int16_t v = read_int_argument(in);
                    // The palette register of the new foreground index is set to the second value.
                    in.machine.video.set_palette_register(uint8_t(s.attribute & 0x0F), uint8_t(v));
                }
                break;
            case 'g': move_to(in, n); break;
            case 'l': s.line_advance = std::max<int16_t>(n, 1); break;
            case 'm': video_mode(in, n); break;
            case 'o': s.xor_mode = n != 0 ? 0x80 : 0; break;
            case 'p':
                // "p n" shows page n and writes to it; "p n,a" shows n and writes to page a.
                s.display_page = n;
                in.machine.video.select_page(uint8_t(n));
                if (*in.scan == ',') {
                    ++in.scan;
                    s.active_page = read_int_argument(in);
                } else {
                    s.active_page = n;
                }
                // A page the mode does not have would put output nowhere.
                if (s.active_page < 0 || s.active_page >= in.machine.video.page_count()) s.active_page = 0;
                put_char(in, 0);
                break;
            case 'r': box(in, n); break;
            case 'v': text_window(in, n, !v_without_arguments); break;
            case 'w':
                if (!cursor_walk(in)) return;
                break;
            case 'x':
                // Modes 13 and up set the border; other modes use the palette call instead.
                if (s.video_mode >= 13) {
                    in.machine.video.set_border(uint8_t(n));
                } else {
                    in.machine.video.set_cga_palette(0, uint8_t(n & 31));
                }
                break;
            default: report_error(in, ErrorCode::syntax); return;
        }
        skip_blanks(in);
        if (*in.scan == ')') {
            ++in.scan;
            --repeat;
            if (repeat > 0 && restart) {
                count_repeat_turn(in);
                in.scan = restart;
            }
        }
        skip_blanks(in);
        if (*in.scan == ';') ++in.scan;
        skip_blanks(in);
    }
}

}  // namespace lectern
