// make_fonts VGA_BIOS_IMAGE OUTPUT.cpp
//
// Build-time converter for the character patterns of the virtual video card.
// The patterns come from the public-domain VGA fonts that Debian's seabios
// package ships inside its VGA BIOS images (/usr/share/seabios/); this tool
// finds the 8 x 8, 8 x 14 and 8 x 16 code page 437 tables in such an image and
// writes them out as C++ arrays.
//
// The tables are found by what code page 437 itself fixes, not by offsets
// that could change between image versions: codes 0, 32 and 255 are blank,
// code 219 (full block) is solid, the half blocks 220 and 223 are solid at
// one end and blank at the other, and the letters are not blank. Exactly one place in the
// image must satisfy this for each height, or the conversion fails.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kCodes = 256;

bool all_equal(const uint8_t* row, int count, uint8_t value) {
    for (int i = 0; i < count; ++i)
        if (row[i] != value) return false;
    return true;
}

bool looks_like_cp437(const std::vector<uint8_t>& image, size_t at, int height) {
    const uint8_t* table = image.data() + at;
    auto glyph = [&](int code) { return table + size_t(code) * size_t(height); };
    if (!all_equal(glyph(0), height, 0) || !all_equal(glyph(' '), height, 0) || !all_equal(glyph(255), height, 0))
        return false;
    if (!all_equal(glyph(219), height, 0xFF)) return false;
    // Half blocks: the upper one solid at the top and blank at the bottom,
    // the lower one the other way round (where the split lies varies).
    const int last = height - 1;
    if (glyph(223)[0] != 0xFF || glyph(223)[last] != 0 || glyph(220)[0] != 0 || glyph(220)[last] != 0xFF)
        return false;
    for (int code = 'A'; code <= 'Z'; ++code)
        if (all_equal(glyph(code), height, 0) || all_equal(glyph(code + 32), height, 0)) return false;
    return true;
}

bool find_table(const std::vector<uint8_t>& image, int height, size_t* found) {
    const size_t size = size_t(kCodes) * size_t(height);
    int hits = 0;
    for (size_t at = 0; at + size <= image.size(); ++at) {
        if (!looks_like_cp437(image, at, height)) continue;
        *found = at;
        ++hits;
    }
    if (hits == 1) return true;
    std::fprintf(stderr, "make_fonts: %s 8 x %d code page 437 table in the image\n",
                 hits == 0 ? "no" : "more than one", height);
    return false;
}

void write_table(std::FILE* out, const char* name, const uint8_t* data, int height) {
    std::fprintf(out, "const uint8_t %s[%d] = {\n", name, kCodes * height);
    for (int code = 0; code < kCodes; ++code) {
        std::fputs("   ", out);
        for (int row = 0; row < height; ++row) std::fprintf(out, " 0x%02X,", data[code * height + row]);
        std::fprintf(out, "  // %d\n", code);
    }
    std::fputs("};\n\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_fonts VGA_BIOS_IMAGE OUTPUT.cpp\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_fonts: cannot read %s (Debian package seabios)\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    struct Table {
        int height;
        const char* name;
        size_t at;
    };
    Table tables[] = {{8, "kCardFont8x8", 0}, {14, "kCardFont8x14", 0}, {16, "kCardFont8x16", 0}};
    for (Table& table : tables)
        if (!find_table(image, table.height, &table.at)) return 1;

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "make_fonts: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated at build time by tools/make_fonts from the public-domain VGA\n"
                 "// fonts of Debian's seabios package (%s). Do not edit.\n"
                 "#include \"platform/rom_font.h\"\n\n"
                 "namespace lectern::font_data {\n\n",
                 argv[1]);
    for (const Table& table : tables) write_table(out, table.name, image.data() + table.at, table.height);
    std::fputs("}  // namespace lectern::font_data\n", out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "make_fonts: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
