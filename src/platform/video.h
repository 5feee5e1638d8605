// The video adapter: an EGA-class card that also runs the CGA modes, with
// the BIOS video services built on it. All state a program can see lives in
// the BIOS data area (mode, columns, cursor positions, cursor type, page),
// in display memory at B800 (text and CGA modes), in the four EGA planes
// behind the A000 window (modes 0x0D-0x10) and in the card's registers
// (sequencer, graphics controller, attribute controller palette).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/ega.h"
#include "platform/ega_bios.h"
#include "platform/memory.h"
#include "platform/ports.h"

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
    // Decodes the A000-AFFF window of `memory` through the EGA planes.
    explicit VideoAdapter(Memory& memory);
    VideoAdapter(const VideoAdapter&) = delete;
    VideoAdapter& operator=(const VideoAdapter&) = delete;

    // The card's I/O ports: attribute controller 0x3C0, sequencer
    // 0x3C4/0x3C5, graphics controller 0x3CE/0x3CF, input status 0x3DA.
    void claim_ports(Ports& ports);

    // --- BIOS video services (interrupt 0x10) ---
    void set_mode(uint8_t mode);  // 0x00, clears the screen unless bit 7 of `mode` is set
    void set_cursor_type(uint8_t start_line, uint8_t end_line);  // 0x01
    void set_cursor(uint8_t page, uint8_t row, uint8_t column);  // 0x02
    CursorInfo cursor(uint8_t page) const;                       // 0x03
    void select_page(uint8_t page);                              // 0x05
    // 0x06 / 0x07 on the displayed page; lines 0 clears the window.
    void scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
    void scroll_down(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
    uint16_t read_char_attr(uint8_t page) const;  // 0x08: attr * 256 + char
    // 0x09. In graphics modes the attribute is a colour (bit 7: exclusive-or)
    // and the character is drawn into its cell: 8 x 8 (8 x 14 in modes 0x0F
    // and 0x10); in the CGA modes codes 0-127 come from the ROM table at
    // F000:FA6E and codes 128-255 from the table that vector 0x1F points at.
    void write_char_attr(uint8_t code, uint8_t attribute, uint8_t page, uint16_t count);
    // 0x0A; graphics modes draw as 0x09 with `graphics_colour` (BL).
    void write_char(uint8_t code, uint8_t page, uint16_t count, uint8_t graphics_colour = 0x0F);
    // 0x0B: BH 0 sets the background (border in text modes) colour, with the
    // intense palette in BL bit 4; BH 1 picks CGA palette 0 or 1 of modes 4
    // and 5.
    void set_cga_palette(uint8_t bh, uint8_t bl);
    void set_palette_register(uint8_t index, uint8_t value);  // 0x10 / 0x00
    void set_border(uint8_t value);                           // 0x10 / 0x01
    void set_all_palette_registers(const uint8_t* values17);  // 0x10 / 0x02: 16 colours, then the border
    uint8_t palette_register(uint8_t index) const { return palette_[index & 15]; }
    uint8_t border() const { return border_; }
    // 0x0C / 0x0D on page 0. Colour bit 7 combines by exclusive-or. Points
    // off the screen and text modes write nothing and read 0.
    void write_pixel(uint16_t x, uint16_t y, uint8_t colour);
    uint8_t read_pixel(uint16_t x, uint16_t y) const;
    // write_pixel at every x of [x_first, x_end) on line y, and read_pixel
    // for x of [0, count) into `colours`, each in one pass over the line.
    void write_pixel_row(int x_first, int x_end, int y, uint8_t colour);
    void read_pixel_row(int y, int count, uint8_t* colours) const;

    // --- state ---
    uint8_t mode() const;
    uint8_t columns() const;
    uint8_t rows() const { return 25; }
    uint8_t display_page() const;
    bool is_text_mode() const { return mode() < 4 || mode() == 7; }
    bool is_ega_mode() const { return mode() >= 0x0D && mode() <= 0x10; }
    uint16_t page_size() const;  // bytes per page (per plane in the EGA modes)
    uint8_t page_count() const;  // pages in the 16 KiB at B800 or in a 64 KiB plane (at most 8)
    uint8_t char_height() const;  // scan lines per character cell (0040:0085)
    // Screen size in pixels; text modes count 8 x 8 cells.
    int width_pixels() const;
    int height_pixels() const;

    // The card's display memory and registers in the EGA modes.
    Ega& ega() { return ega_; }
    const Ega& ega() const { return ega_; }
    uint8_t colour_plane_enable() const { return plane_enable_; }
    // The colour that colour number `index` (0-15) shows now, as 0xRRGGBB:
    // through the palette registers, decoded as the monitor of the current
    // mode does (64 colours at 350 lines and in text modes, RGBI in the 200-line
    // graphics modes, monochrome in mode 0x0F).
    uint32_t colour_rgb(uint8_t index) const;

    // Display memory of the displayed text page, for the hosts and dumps:
    // cell (row, column) as character and attribute.
    uint8_t cell_char(int row, int column) const;
    uint8_t cell_attr(int row, int column) const;

    // Raw display memory for --dump-video: the 16 KiB at B800, or in the EGA
    // modes the four planes of 64 KiB, plane 0 first.
    std::vector<uint8_t> dump_memory() const;

    // The displayed picture, one pixel per screen pixel. Text modes draw
    // their cells with the card's 8 x 8, 8 x 14 or 8 x 16 font.
    Frame render(int text_cell_height = 8) const;

    // The cells of text page `page` that write_cells writes and how many
    // there are (a page's worth), or null outside a text mode or past the
    // mode's pages.
    uint8_t* text_page(uint8_t page, uint32_t* cell_count);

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

    // Graphics modes (video_graphics.cpp).
    int cga_bits_per_pixel() const;  // 2 in modes 4 and 5, 1 in mode 6, else 0
    ega_bios::Layout ega_layout(uint8_t page) const;
    const uint8_t* cga_memory() const { return memory_.at(0xB800); }
    uint8_t* cga_memory() { return memory_.at(0xB800); }
    // The cursor cell the graphics character services use on `page`; false
    // when the page does not exist in this mode.
    bool graphics_cursor(uint8_t page, int* column, int* row, ega_bios::Layout* layout) const;
    void graphics_pattern(uint8_t code, uint8_t* pattern) const;
    void write_graphics_chars(uint8_t code, uint8_t colour, uint8_t page, uint16_t count);
    uint16_t read_graphics_char(uint8_t page) const;
    void scroll_graphics(bool up, uint8_t lines, uint8_t fill, int top, int left, int bottom, int right);

    // Palettes (video_palette.cpp).
    void load_default_palette();
    void load_cga_palette();  // palette registers 0-3 from the colour select byte in modes 4-6
    void write_attribute_port(uint8_t value);
    uint8_t read_input_status();

    // Rendering (video_render.cpp).
    Frame render_text(int cell_height) const;
    Frame render_cga() const;
    Frame render_ega() const;

    Memory& memory_;
    Ega ega_;
    // EGA attribute controller palette: colour number -> 6-bit colour value.
    std::array<uint8_t, 16> palette_ = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    uint8_t border_ = 0;
    uint8_t plane_enable_ = 0x0F;  // attribute controller colour plane enable
    // Port 0x3C0 takes an index and then a data byte; reading 0x3DA starts
    // over with an index.
    bool attribute_expects_data_ = false;
    uint8_t attribute_index_ = 0;
    uint32_t status_reads_ = 0;
};

}  // namespace lectern
