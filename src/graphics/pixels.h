// Pen-sized blocks of pixels and single pixels through the BIOS pixel
// services (one call per pixel, page 0).
#pragma once
#include <cstdint>

#include "core/interpreter.h"

namespace lectern {

constexpr uint8_t kXorBit = 0x80;

// size 0 (or any size whose low byte is 0) writes nothing, 1 one pixel, 2 a
// 2 x 2 block from (x, y), anything else the 3 x 3 block around (x, y), each
// pixel once so that exclusive-or flips every pixel exactly once.
void write_pixels(Interpreter& in, int16_t x, int16_t y, uint8_t colour, int16_t size, uint8_t xor_bit);
uint8_t read_pixel(Interpreter& in, int16_t x, int16_t y);

// write_pixels of size 1 at every x of [x_first, x_end) on line y, and
// read_pixel at every x of [0, screen width) on line y into `colours`: the
// same pixels as one call each, in one pass over the line. With
// in.pixel_by_pixel they make those calls.
void write_row(Interpreter& in, int x_first, int x_end, int y, uint8_t colour);
void read_row(Interpreter& in, int y, uint8_t* colours);

}  // namespace lectern
