/*
 * Clips pen blocks, single pixels and whole rows to the screen before they reach the video device,
 * so off-screen points are dropped on write and read as colour 0. Row writes and reads use the
 * device's row calls, unless in.pixel_by_pixel asks for one call per pixel.
 */
#include "graphics/pixels.h"

#include <algorithm>

namespace lectern {

namespace {

// Points off the screen are dropped here rather than handed to the BIOS as
// wrapped unsigned coordinates.
void put_pixel(Interpreter& in, int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= in.screen.screen_width || y >= in.screen.screen_height) return;
    in.machine.video.write_pixel(uint16_t(x), uint16_t(y), colour);
}

}  // namespace

void write_pixels(Interpreter& in, int16_t x, int16_t y, uint8_t colour, int16_t size, uint8_t xor_bit) {
    // Only the low byte of size counts: a size of 258 draws as 2, and 256 as 0.
    const uint8_t pen = uint8_t(size & 0xFF);
    if (pen == 0) return;
    const uint8_t c = uint8_t(colour | xor_bit);
    put_pixel(in, x, y, c);
    if (pen == 1) return;
    put_pixel(in, x + 1, y, c);
    put_pixel(in, x + 1, y + 1, c);
    put_pixel(in, x, y + 1, c);
    if (pen == 2) return;
    // These five complete the 3 x 3 block without revisiting any pixel of the 2 x 2 block already
    // written.
    put_pixel(in, x, y - 1, c);
    put_pixel(in, x - 1, y - 1, c);
    put_pixel(in, x - 1, y, c);
    put_pixel(in, x - 1, y + 1, c);
    put_pixel(in, x + 1, y - 1, c);
}

uint8_t read_pixel(Interpreter& in, int16_t x, int16_t y) {
    if (x < 0 || y < 0 || x >= in.screen.screen_width || y >= in.screen.screen_height) return 0;
    return in.machine.video.read_pixel(uint16_t(x), uint16_t(y));
}

void write_row(Interpreter& in, int x_first, int x_end, int y, uint8_t colour) {
    if (y < 0 || y >= in.screen.screen_height) return;
    // For example, x_first -5 and x_end 700 on a 640-pixel screen become [0, 640).
    x_first = std::max(x_first, 0);
    x_end = std::min(x_end, int(in.screen.screen_width));
    if (in.pixel_by_pixel) {
        for (int x = x_first; x < x_end; ++x) put_pixel(in, x, y, colour);
        return;
    }
    in.machine.video.write_pixel_row(x_first, x_end, y, colour);
}

void read_row(Interpreter& in, int y, uint8_t* colours) {
    const int width = in.screen.screen_width;
    // An off-screen line goes through read_pixel, so all screen_width entries come back 0; colours
    // must hold screen_width bytes.
    if (in.pixel_by_pixel || y < 0 || y >= in.screen.screen_height) {
        for (int x = 0; x < width; ++x) colours[x] = read_pixel(in, int16_t(x), int16_t(y));
        return;
    }
    in.machine.video.read_pixel_row(y, width, colours);
}

}  // namespace lectern
