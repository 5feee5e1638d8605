// The video adapter: an EGA-class card that also runs the CGA modes, with
// the BIOS video services built on it. All state a program can see lives in
// the BIOS data area (mode, columns, cursor positions, cursor type, page)
// and in display memory at B800 (text and CGA modes).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/memory.h"

namespace lectern {

struct CursorInfo {
    uint8_t row = 0, column = 0;
    uint8_t start_line = 6, end_line = 7;
};

// An RGB picture of the displayed page.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

class VideoAdapter {
  public:
    explicit VideoAdapter(Memory& memory);

    // --- BIOS video services (interrupt 0x10) ---
    void set_mode(uint8_t mode);                                 // 0x00, clears the screen
    void set_cursor_type(uint8_t start_line, uint8_t end_line);  // 0x01
    void set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 0x02
    CursorInfo cursor(uint8_t page) const;                       // 0x03
    void select_page(uint8_t page);                              // 0x05
    // 0x06 / 0x07 on the displayed page; lines 0 clears the window.
    void scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
    void scroll_down(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
    uint16_t read_char_attr(uint8_t page) const;  // 0x08: attr * 256 + char
    void write_char_attr(uint8_t code, uint8_t attribute, uint8_t page, uint16_t count);  // 0x09
    void write_char(uint8_t code, uint8_t page, uint16_t count);                          // 0x0A
    // 0x0B: BH 0 sets the background (border in text modes) colour, BH 1
    // picks CGA palette 0 or 1 of modes 4 and 5.
    void set_cga_palette(uint8_t bh, uint8_t bl);
    void set_palette_register(uint8_t index, uint8_t value);  // 0x10 / 0x00
    void set_border(uint8_t value);                           // 0x10 / 0x01
    uint8_t palette_register(uint8_t index) const { return palette_[index & 15]; }
    uint8_t border() const { return border_; }

    // --- state ---
    uint8_t mode() const;
    uint8_t columns() const;
    uint8_t rows() const { return 25; }
    uint8_t display_page() const;
    bool is_text_mode() const { return mode() < 4 || mode() == 7; }
    uint16_t page_size() const;  // bytes per text page
    uint8_t page_count() const;  // pages that fit in the 16 KiB at B800 (at most 8)

    // Display memory of the displayed text page, for the hosts and dumps:
    // cell (row, column) as character and attribute.
    uint8_t cell_char(int row, int column) const;
    uint8_t cell_attr(int row, int column) const;

    // Raw display memory for --dump-video.
    std::vector<uint8_t> dump_memory() const;

    // The displayed picture; text modes use the 8 x 8 or 8 x 14 font.
    Frame render() const;

  private:
    uint8_t bda8(uint16_t offset) const;
    uint16_t bda16(uint16_t offset) const;
    void set_bda8(uint16_t offset, uint8_t value);
    void set_bda16(uint16_t offset, uint16_t value);
    void scroll(bool up, uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                uint8_t right);
    // Character (and, when `attribute` is given, attribute) into `count`
    // cells from the cursor of `page`.
    void write_cells(uint8_t code, const uint8_t* attribute, uint8_t page, uint16_t count);
    uint8_t* page_cells(uint8_t page);
    const uint8_t* page_cells(uint8_t page) const;
    Memory& memory_;
    // EGA attribute controller palette: colour number -> 6-bit rgbRGB value.
    std::array<uint8_t, 16> palette_ = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    uint8_t border_ = 0;
};

}  // namespace lectern
