// The picture the monitor shows: the displayed page of the current mode
// turned into RGB through the palette registers, one pixel per screen pixel.
#include <algorithm>

#include "platform/bios_data.h"
#include "platform/cga.h"
#include "platform/rom_font.h"
#include "platform/video.h"

namespace lectern {

namespace {
Frame blank_frame(int width, int height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.rgb.assign(size_t(width) * size_t(height) * 3, 0);
    return frame;
}

void put(Frame& frame, int x, int y, uint32_t colour) {
    uint8_t* at = frame.rgb.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * 3;
    at[0] = uint8_t(colour >> 16);
    at[1] = uint8_t(colour >> 8);
    at[2] = uint8_t(colour);
}

std::array<uint32_t, 16> colour_table(const VideoAdapter& video) {
    std::array<uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = video.colour_rgb(uint8_t(i));
    return colours;
}
}  // namespace

Frame VideoAdapter::render(int text_cell_height) const {
    if (is_text_mode()) return render_text(card_font_height(text_cell_height));
    if (cga_bits_per_pixel() != 0) return render_cga();
    if (is_ega_mode()) return render_ega();
    return blank_frame(width_pixels(), height_pixels());
}

// Text: each cell's character in the foreground colour (attribute bits 0-3)
// on the background colour (bits 4-7; the blink bit shows as a bright
// background).
Frame VideoAdapter::render_text(int cell_height) const {
    const int cols = columns();
    Frame frame = blank_frame(cols * 8, rows() * cell_height);
    const std::array<uint32_t, 16> colours = colour_table(*this);
    const uint8_t* font = card_font(cell_height);
    for (int row = 0; row < rows(); ++row) {
        for (int column = 0; column < cols; ++column) {
            const uint8_t* glyph = font + cell_char(row, column) * cell_height;
            const uint8_t attribute = cell_attr(row, column);
            const uint32_t fg = colours[attribute & 0x0F], bg = colours[attribute >> 4];
            for (int line = 0; line < cell_height; ++line)
                for (int bit = 0; bit < 8; ++bit)
                    put(frame, column * 8 + bit, row * cell_height + line, (glyph[line] << bit) & 0x80 ? fg : bg);
        }
    }
    return frame;
}

Frame VideoAdapter::render_cga() const {
    const int bits = cga_bits_per_pixel();
    Frame frame = blank_frame(cga::width(bits), cga::kLines);
    const std::array<uint32_t, 16> colours = colour_table(*this);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) put(frame, x, y, colours[cga::read_pixel(cga_memory(), bits, x, y)]);
    return frame;
}

Frame VideoAdapter::render_ega() const {
    // The displayed page starts where function 0x05 put the display start.
    ega_bios::Layout layout = ega_layout(0);
    layout.page_start = bda16(bda::kPageStart);
    Frame frame = blank_frame(layout.width, layout.height);
    const std::array<uint32_t, 16> colours = colour_table(*this);
    const int bytes = layout.width / 8;
    for (int y = 0; y < frame.height; ++y) {
        for (int column = 0; column < bytes; ++column) {
            // The four plane bytes hold eight pixels, leftmost in bit 7.
            const uint16_t offset = uint16_t(layout.page_start + y * layout.bytes_per_line + column);
            const uint8_t p0 = ega_.plane(0)[offset], p1 = ega_.plane(1)[offset];
            const uint8_t p2 = ega_.plane(2)[offset], p3 = ega_.plane(3)[offset];
            for (int bit = 7; bit >= 0; --bit) {
                const int colour = (p0 >> bit & 1) | (p1 >> bit & 1) << 1 | (p2 >> bit & 1) << 2 | (p3 >> bit & 1) << 3;
                put(frame, column * 8 + 7 - bit, y, colours[colour]);
            }
        }
    }
    return frame;
}

}  // namespace lectern
