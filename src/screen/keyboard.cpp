/*
 * Reads keys through the BIOS and turns them into key codes, showing a cursor while it waits. A
 * key with no character becomes its scan code with bit 7 set, and the key table, when there is
 * one, then translates the code. read_key_no_cursor hides the cursor for one read, and flush_keys
 * reads and drops every waiting key.
 */
#include "screen/keyboard.h"

#include <cstdio>

#include "screen/font_output.h"

namespace lectern {

void toggle_cursor(Interpreter& in) {
    const ScreenState& s = in.screen;
    if (font_selected(in)) {
        toggle_font_cursor(in);
        return;
    }
    if (s.video_mode < 4 || s.cursor_glyph == 0) return;  // text modes show the hardware cursor
    // In graphics modes the cursor is a character drawn by exclusive-or,
    // so a second call removes it.
    in.machine.video.set_cursor(0, uint8_t(s.cursor_row), uint8_t(s.cursor_column));
    // Bit 7 of the attribute makes the BIOS draw this character by exclusive-or.
    in.machine.video.write_char_attr(uint8_t(s.cursor_glyph), uint8_t((s.attribute & 0x0F) | 0x80), 0, 1);
}

uint8_t read_key(Interpreter& in) {
    toggle_cursor(in);
    uint16_t word = in.machine.bios_read_key();
    uint8_t code = uint8_t(word & 0xFF);
    // E.g. character 0 with scan code 0x48 gives code 0xC8 (200).
    if (code == 0) code = uint8_t((word >> 8) | 0x80);
    toggle_cursor(in);
    // The table is skipped while the current statement carries the X flag.
    if (in.key_table != 0 && !in.head.x_flag) code = in.ds[in.key_table + code];
    if (code == 3) {
        char report[16];
        // The raw BIOS word goes to standard output in hex, followed by a comma.
        int n = std::snprintf(report, sizeof report, "%x,", unsigned(word));
        in.machine.write_stdout(report, size_t(n));
    }
    return code;
}

uint8_t read_key_no_cursor(Interpreter& in) {
    int16_t saved = in.screen.cursor_glyph;
    // A glyph of 0 makes both cursor paths draw nothing.
    in.screen.cursor_glyph = 0;
    uint8_t code = read_key(in);
    in.screen.cursor_glyph = saved;
    return code;
}

bool key_ready(Interpreter& in) { return in.machine.dos_key_ready(); }

void flush_keys(Interpreter& in) {
    while (key_ready(in)) read_key(in);
}

void unread_key(Interpreter& in) { in.machine.keyboard.unread(); }

}  // namespace lectern
