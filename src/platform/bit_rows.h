// Runs of pixels within one scan line of packed display memory (the EGA
// planes, the CGA's B800 memory): the bits from `first_bit` up to, not
// including, `end_bit`, counted from the high bit of line[0], take the bits
// of `pattern` (a byte of the colour repeated), or flip where they are set
// in it. One pass over the bytes instead of one read and write per pixel.
#pragma once
#include <cstdint>
#include <cstring>

namespace lectern {

inline void write_bit_run(uint8_t* line, int first_bit, int end_bit, uint8_t pattern, bool use_xor) {
    if (first_bit >= end_bit) return;
    const int first_byte = first_bit >> 3, last_byte = (end_bit - 1) >> 3;
    const uint8_t first_mask = uint8_t(0xFF >> (first_bit & 7));
    const uint8_t last_mask = uint8_t(0xFF << (7 - ((end_bit - 1) & 7)));
    auto put = [&](uint8_t& byte, uint8_t mask) {
        byte = use_xor ? uint8_t(byte ^ (pattern & mask)) : uint8_t((byte & ~mask) | (pattern & mask));
    };
    if (first_byte == last_byte) {
        put(line[first_byte], uint8_t(first_mask & last_mask));
        return;
    }
    put(line[first_byte], first_mask);
    uint8_t* middle = line + first_byte + 1;
    const int whole = last_byte - first_byte - 1;
    if (!use_xor) {
        std::memset(middle, pattern, size_t(whole));
    } else if (pattern != 0) {
        for (int i = 0; i < whole; ++i) middle[i] = uint8_t(middle[i] ^ pattern);
    }
    put(line[last_byte], last_mask);
}

}  // namespace lectern
