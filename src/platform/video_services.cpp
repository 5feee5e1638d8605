// Interrupt 0x10: the BIOS video services of the adapter, as machine code
// calls them with the function in AH.
#include "platform/interrupts.h"
#include "platform/machine.h"

namespace lectern {

namespace {
// Control codes that teletype treats as cursor moves instead of glyphs; anything else, including
// other codes below 32, is drawn with write_char.
constexpr uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;
// Subfunction 0x02 reads this many bytes from ES:DX, in the order set_all_palette_registers
// expects: sixteen palette values, then the border.
constexpr uint8_t kPaletteRegisters = 17;  // 16 colours and the border
}  // namespace

// Function 0x0E draws one character at the page's cursor and advances it, wrapping after the last
// column and scrolling the whole screen up one line when the cursor passes the last row.
void teletype(Machine& machine, uint8_t code, uint8_t page, uint8_t colour) {
    VideoAdapter& video = machine.video;
    // In graphics modes the caller's page is ignored and output goes to the displayed page.
    if (!video.is_text_mode()) page = video.display_page();
    const CursorInfo at = video.cursor(page);
    int row = at.row, column = at.column;
    switch (code) {
        case kBell: return;  // no beep: the speaker is left to the program
        case kBackspace:
            // Backspace stops at column 0, never moves to the row above and erases nothing.
            if (column > 0) --column;
            break;
        case kLineFeed: ++row; break;
        case kCarriageReturn: column = 0; break;
        default:
            video.write_char(code, page, 1, colour);
            // On an 80-column screen, a character written at column 79 leaves the cursor at column
            // 0 of the next row.
            if (++column >= video.columns()) {
                column = 0;
                ++row;
            }
            break;
    }
    // The row can pass the bottom by only one here, so clamping to the last row and scrolling one
    // line is enough; a page that is not displayed is not scrolled, and later output overwrites
    // its last row.
    if (row >= video.rows()) {
        row = video.rows() - 1;
        if (page == video.display_page()) {
            // The new line takes the attribute of the cell the cursor is on.
            video.set_cursor(page, uint8_t(row), uint8_t(column));
            // read_char_attr reads at the cursor, which is why the cursor is clamped first;
            // graphics modes fill the new line with colour 0.
            const uint8_t fill = video.is_text_mode() ? high(video.read_char_attr(page)) : 0;
            video.scroll_up(1, fill, 0, 0, uint8_t(row), uint8_t(video.columns() - 1));
        }
    }
    video.set_cursor(page, uint8_t(row), uint8_t(column));
}

// Dispatches on AH and returns results in the caller's register block; functions not listed, such
// as 0x04, leave the registers unchanged.
void video_service(Machine& machine, CpuRegisters& regs) {
    VideoAdapter& video = machine.video;
    const uint8_t al = low(regs.ax), bl = low(regs.bx), bh = high(regs.bx);
    switch (high(regs.ax)) {
        // Bit 7 of AL is masked off, so mode 0x84 selects the same mode as mode 4.
        case 0x00: video.set_mode(al & 0x7F); break;
        case 0x01: video.set_cursor_type(high(regs.cx), low(regs.cx)); break;
        case 0x02: video.set_cursor(bh, high(regs.dx), low(regs.dx)); break;
        case 0x03: {
            const CursorInfo info = video.cursor(bh);
            // DH gets the row and DL the column; CH and CL get the cursor's start and end lines.
            regs.dx = uint16_t(info.row << 8 | info.column);
            regs.cx = uint16_t(info.start_line << 8 | info.end_line);
            break;
        }
        case 0x05: video.select_page(al); break;
        case 0x06:
        case 0x07: {
            const uint8_t top = high(regs.cx), left = low(regs.cx), bottom = high(regs.dx), right = low(regs.dx);
            if (high(regs.ax) == 0x06)
                video.scroll_up(al, bh, top, left, bottom, right);
            else
                video.scroll_down(al, bh, top, left, bottom, right);
            break;
        }
        // AX takes read_char_attr's whole result, whose high byte teletype uses as the attribute.
        case 0x08: regs.ax = video.read_char_attr(bh); break;
        case 0x09: video.write_char_attr(al, bl, bh, regs.cx); break;
        case 0x0A: video.write_char(al, bh, regs.cx, bl); break;
        case 0x0B: video.set_cga_palette(bh, bl); break;
        case 0x0C: video.write_pixel(regs.cx, regs.dx, al); break;
        // Only AL is replaced; AH keeps the function number.
        case 0x0D: set_low(regs.ax, video.read_pixel(regs.cx, regs.dx)); break;
        case 0x0E: teletype(machine, al, bh, bl); break;
        case 0x0F:
            // AH gets the column count and AL the mode; BH gets the displayed page, and BL keeps
            // its value.
            regs.ax = uint16_t(video.columns() << 8 | video.mode());
            set_high(regs.bx, video.display_page());
            break;
        case 0x10:
            if (al == 0x00) {
                // BL selects the register and BH carries the value; subfunctions other than
                // 0x00-0x02 do nothing.
                video.set_palette_register(bl, bh);
            } else if (al == 0x01) {
                video.set_border(bh);
            } else if (al == 0x02) {
                uint8_t values[kPaletteRegisters];
                machine.memory.read_block(regs.es, regs.dx, values, kPaletteRegisters);
                video.set_all_palette_registers(values);
            }
            break;
        default: break;
    }
}

}  // namespace lectern
