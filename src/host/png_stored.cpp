// PNG encoding of rendered frames without libpng, for builds that lack it
// (the browser build): the image data goes into stored (uncompressed)
// deflate blocks, which every PNG reader accepts.
#ifdef __EMSCRIPTEN__
#include <algorithm>
#include <cstdio>
#include <string>

#include "host/png_writer.h"

namespace lectern {

namespace {

// CRC-32 from `from` to the end, with the reflected polynomial, one bit at a time. put_chunk
// starts it at the chunk type, so the length field stays out of the check, as PNG requires.
uint32_t crc32(const std::string& bytes, size_t from) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= uint8_t(bytes[i]);
        // `0u - (crc & 1)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only then, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void put_u32(std::string& out, uint32_t value) {
    // Most significant byte first, the order PNG and zlib both use.
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift);
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
    put_u32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png += type;
    png += data;
    put_u32(png, crc32(png, start));
}

// A zlib stream of stored blocks of at most 65,535 bytes each.
std::string zlib_stored(const std::string& raw) {
    // 0x78 selects deflate with a 32K window, and 0x7801 is a multiple of 31, as the zlib header
    // check demands.
    std::string out("\x78\x01", 2);
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        // Adler-32 of the uncompressed data; it goes after the last block.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    // A do-while, so that even empty data gets one final block.
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        // The low bit marks the final block; block type 00 means stored.
        out += char(last ? 1 : 0);
        out += char(length & 0xFF);
        out += char(length >> 8);
        // LEN is followed by its one's complement NLEN, both little-endian: length 65535 gives FF
        // FF 00 00.
        out += char(~length & 0xFF);
        out += char((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    put_u32(out, (b << 16) | a);
    return out;
}

}  // namespace

bool write_png(const std::string& path, const Frame& frame, std::string* error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgb.size() != size_t(frame.width) * size_t(frame.height) * 3) {
        if (error) *error = "no picture to write";
        return false;
    }
    std::string raw;
    const size_t row_bytes = size_t(frame.width) * 3;
    raw.reserve((row_bytes + 1) * size_t(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        // Every scanline starts with its filter byte, so a 320-pixel row takes 961 bytes.
        raw += '\0';  // filter type None
        raw.append(reinterpret_cast<const char*>(frame.rgb.data()) + row_bytes * size_t(y), row_bytes);
    }
    std::string header;
    put_u32(header, uint32_t(frame.width));
    put_u32(header, uint32_t(frame.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", "");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written && error) *error = "cannot write the file";
    return written;
}

}  // namespace lectern
#endif
