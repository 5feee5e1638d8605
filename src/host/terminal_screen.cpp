/*
 * Turns TermPicture values into ANSI escape sequences for a terminal. update compares each cell
 * with the copy kept in drawn_ and writes a cursor move, a colour change and a UTF-8 glyph only
 * for cells that differ. It clears and redraws everything when nothing is known yet or the
 * picture's size or left edge changed. set_pen remembers the colours last sent, and without true
 * colour it maps RGB onto the 16 PC colours and their ANSI numbers. leave and shown_height hand
 * the terminal back below the last row that shows anything.
 */
#include "host/terminal_screen.h"

#include <climits>

namespace lectern {

namespace {

// ANSI numbers colours red = 1, green = 2, blue = 4; the PC blue = 1,
// green = 2, red = 4, and both add 8 for the bright half.
int ansi_index(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Encodes one code point as 1 to 4 UTF-8 bytes; e.g. U+2588 (below 0x10000) becomes E2 96 88.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Rows and columns are 0-based here, while the CSI H sequence counts from 1.
void move_to(std::string& out, int row, int column) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// Box-drawing and block characters are one column wide everywhere; other
// symbols (smileys, arrows, card suits) are two columns wide in some
// terminals, so the renderer never counts on where they leave the cursor.
bool surely_narrow(char32_t glyph) { return glyph < 0x80 || (glyph >= 0x2500 && glyph <= 0x259F); }

}  // namespace

// Each channel is 0x00 or 0xAA, raised by 0x55 in the bright half: index 12 (8 | red 4) gives
// 0xFF5555.
uint32_t pc_colour_rgb(int index) {
    const uint32_t low = (index & 8) ? 0x55 : 0x00;
    const uint32_t high = low + 0xAA;
    uint32_t r = (index & 4) ? high : low, g = (index & 2) ? high : low, b = (index & 1) ? high : low;
    if (index == 6) g = 0x55;  // brown, not dark yellow
    return r << 16 | g << 8 | b;
}

// Picks the smallest squared distance over the three channels; on a tie the lower index stays,
// since only a strictly smaller distance replaces it.
int nearest_pc_colour(uint32_t rgb) {
    int best = 0;
    long best_distance = LONG_MAX;
    for (int index = 0; index < 16; ++index) {
        const uint32_t pc = pc_colour_rgb(index);
        long distance = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const long d = long((rgb >> shift) & 0xFF) - long((pc >> shift) & 0xFF);
            distance += d * d;
        }
        if (distance < best_distance) {
            best_distance = distance;
            best = index;
        }
    }
    return best;
}

void TerminalScreen::set_pen(std::string& out, const TermCell& cell) {
    // Skips the sequence when the terminal already has these colours; a full clear resets
    // pen_known_, so the first cell after it always sets them.
    if (pen_known_ && pen_fg_ == cell.fg && pen_bg_ == cell.bg) return;
    pen_known_ = true;
    pen_fg_ = cell.fg;
    pen_bg_ = cell.bg;
    if (depth_ == ColourDepth::TrueColour) {
        auto part = [](uint32_t rgb) {
            return std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
                   std::to_string(rgb & 0xFF);
        };
        out += "\x1b[38;2;" + part(cell.fg) + ";48;2;" + part(cell.bg) + 'm';
        return;
    }
    // Bright indexes use 90-97 and 100-107, the others 30-37 and 40-47; e.g. 0xAA0000 is PC 4,
    // ANSI 1, so foreground 31.
    const int fg = nearest_pc_colour(cell.fg), bg = nearest_pc_colour(cell.bg);
    out += "\x1b[" + std::to_string((fg & 8 ? 90 : 30) + ansi_index(fg)) + ';' +
           std::to_string((bg & 8 ? 100 : 40) + ansi_index(bg)) + 'm';
}

std::string TerminalScreen::update(const TermPicture& picture) {
    // A new size or left edge means the old cells no longer line up with the new ones, so
    // everything is redrawn.
    const bool full = !valid_ || picture.width != drawn_.width || picture.height != drawn_.height ||
                      picture.left != drawn_.left;
    std::string cells;
    if (full) {
        cells += "\x1b[0m\x1b[H\x1b[2J";
        pen_known_ = false;
    }
    int cursor_row = -1, cursor_column = -1;  // where the terminal's cursor is; -1 unknown
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            const TermCell& cell = picture.at(row, column);
            if (!full && cell == drawn_.at(row, column)) continue;
            // A move is written only when the last glyph did not leave the cursor here, so a run
            // of changed narrow cells on one row costs a single move.
            if (row != cursor_row || column != cursor_column) move_to(cells, row, picture.left + column);
            set_pen(cells, cell);
            append_utf8(cells, cell.glyph);
            cursor_row = row;
            cursor_column = column + 1;
            // Past the last column the cursor waits to wrap: never rely on it.
            if (!surely_narrow(cell.glyph) || cursor_column >= picture.width) cursor_row = -1;
        }
    }
    const bool cursor_changed = full || !(picture.cursor == drawn_.cursor);
    if (cells.empty() && !cursor_changed) return {};

    std::string out = "\x1b[?2026h";  // terminals that know it show the update at once
    // The cursor is hidden during the cell writes only if it was showing; the code below shows or
    // hides it again.
    if (!cells.empty() && valid_ && drawn_.cursor.visible) out += "\x1b[?25l";
    out += cells;
    const TermCursor& cursor = picture.cursor;
    if (cursor.visible) {
        move_to(out, cursor.row, picture.left + cursor.column);
        if (full || !drawn_.cursor.visible || cursor.block != drawn_.cursor.block)
            out += cursor.block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as a PC's cursor
        out += "\x1b[?25h";
    } else {
        out += "\x1b[?25l";
    }
    out += "\x1b[?2026l";
    // The copied picture becomes what the next update compares against.
    drawn_ = picture;
    valid_ = true;
    return out;
}

int TerminalScreen::shown_height() const {
    for (int row = drawn_.height - 1; row >= 0; --row)
        for (int column = 0; column < drawn_.width; ++column) {
            const TermCell& cell = drawn_.at(row, column);
            // A non-breaking space counts as blank too, while any non-black background counts as
            // shown.
            if ((cell.glyph != U' ' && cell.glyph != 0x00A0) || cell.bg != 0) return row + 1;
        }
    return 0;
}

std::string TerminalScreen::leave(int row, int terminal_rows) const {
    // Resets colours, shows the cursor, restores the terminal's default cursor shape and turns
    // line wrapping back on.
    std::string out = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h";
    if (row < terminal_rows) {
        move_to(out, row, 0);
    } else {
        // A row past the terminal's bottom puts the cursor on the last line, and the newline
        // scrolls so the prompt starts on a fresh line.
        move_to(out, terminal_rows - 1, 0);
        out += "\r\n";
    }
    return out;
}

}  // namespace lectern
