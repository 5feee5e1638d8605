#include "graphics/pixels.h"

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
    const uint8_t pen = uint8_t(size & 0xFF);
    if (pen == 0) return;
    const uint8_t c = uint8_t(colour | xor_bit);
    put_pixel(in, x, y, c);
    if (pen == 1) return;
    put_pixel(in, x + 1, y, c);
    put_pixel(in, x + 1, y + 1, c);
    put_pixel(in, x, y + 1, c);
    if (pen == 2) return;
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

}  // namespace lectern
