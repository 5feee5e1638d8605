/*
 * Carries out the BIOS video services of interrupt 0x10 by reading and writing the mode, page and
 * cursor words of the BIOS data area, and the text or CGA display memory at B800. Every query such
 * as mode(), columns() or page_size() reads the data area afresh, so set_mode must store its
 * values before anything that depends on them runs. In graphics modes the text calls hand over to
 * the graphics paths, and the A000 window goes to the EGA planes through a memory window.
 * page_count() bounds the page numbers that the cell-based services touch.
 */
#include "platform/video.h"

#include <algorithm>

#include "platform/bios_data.h"

namespace lectern {

namespace {
constexpr uint16_t kTextSegment = 0xB800;
// The whole CGA regen buffer. page_count() divides it into text pages, and set_mode clears all of
// it.
constexpr uint32_t kTextMemoryBytes = 0x4000;  // 16 KiB at B800
constexpr uint32_t kEgaWindowFirst = 0xA0000;
constexpr uint32_t kEgaWindowLast = 0xAFFFF;
// set_mode, set_cursor and cursor() limit page numbers by this count. select_page and the cell
// writers use page_count(), which can be smaller.
constexpr uint8_t kMaxPages = 8;               // the BIOS keeps 8 cursor words
constexpr uint8_t kBlankAttribute = 0x07;

// The values set_mode stores in the data area for one mode. page_size is in bytes, and in the EGA
// modes it counts bytes per plane.
struct ModeInfo {
    uint8_t columns;
    uint16_t page_size;
    uint8_t mode_control;  // CGA mode select register value the BIOS programs
    uint8_t char_height;
};

// What BIOS function 0x00 records for each mode. The text modes use the
// 8-line character cell of a 200-line display.
ModeInfo mode_info(uint8_t mode) {
    // Any mode number not listed, including mode 7, gets the values of 80-column text mode 3. Only
    // modes 0x0F and 0x10 get a 14-line character cell.
    switch (mode) {
        case 0x00:
            return {40, 0x0800, 0x2C, 8};
        case 0x01:
            return {40, 0x0800, 0x28, 8};
        case 0x02:
            return {80, 0x1000, 0x2D, 8};
        case 0x03:
            return {80, 0x1000, 0x29, 8};
        case 0x04:
            return {40, 0x4000, 0x2A, 8};
        case 0x05:
            return {40, 0x4000, 0x2E, 8};
        case 0x06:
            return {80, 0x4000, 0x1E, 8};
        case 0x0D:
            return {40, 0x2000, 0x29, 8};
        case 0x0E:
            return {80, 0x4000, 0x29, 8};
        case 0x0F:
            return {80, 0x8000, 0x29, 14};
        case 0x10:
            return {80, 0x8000, 0x29, 14};
        default:
            return {80, 0x1000, 0x29, 8};
    }
}

// Takes the mode number as an argument, so set_mode can test the new mode without going through
// the data area.
bool is_text(uint8_t mode) { return mode < 4 || mode == 7; }
}  // namespace

// Installs the window once, for the adapter's whole lifetime. A000-AFFF always decodes through the
// planes, even in text and CGA modes.
VideoAdapter::VideoAdapter(Memory& memory) : memory_(memory) {
    // Every CPU access to A000-AFFF reaches the planes through the EGA's
    // sequencer and graphics controller, in every mode.
    memory_.set_window(MemoryWindow{
        kEgaWindowFirst, kEgaWindowLast,
        [this](uint32_t address) { return ega_.cpu_read(uint16_t(address - kEgaWindowFirst)); },
        [this](uint32_t address, uint8_t value) { ega_.cpu_write(uint16_t(address - kEgaWindowFirst), value); }});
}

// The input status port 0x3DA has no write handler. Port 0x3C0 reads back the last attribute
// index.
void VideoAdapter::claim_ports(Ports& ports) {
    ports.claim(0x3C0, [this] { return attribute_index_; }, [this](uint8_t value) { write_attribute_port(value); });
    ports.claim(0x3C4, [this] { return ega_.sequencer_index(); },
                [this](uint8_t value) { ega_.write_sequencer_index(value); });
    ports.claim(0x3C5, [this] { return ega_.read_sequencer_data(); },
                [this](uint8_t value) { ega_.write_sequencer_data(value); });
    ports.claim(0x3CE, [this] { return ega_.graphics_index(); },
                [this](uint8_t value) { ega_.write_graphics_index(value); });
    ports.claim(0x3CF, [this] { return ega_.read_graphics_data(); },
                [this](uint8_t value) { ega_.write_graphics_data(value); });
    ports.claim(0x3DA, [this] { return read_input_status(); }, nullptr);
}

// The BIOS data area is plain RAM that no device decodes: read it directly,
// since the drawing paths ask for the mode and page at every pixel.
uint8_t VideoAdapter::bda8(uint16_t offset) const { return memory_.at(bda::kSegment)[offset]; }
// Little-endian word at 0040:offset, matching what write16 stores.
uint16_t VideoAdapter::bda16(uint16_t offset) const {
    const uint8_t* area = memory_.at(bda::kSegment);
    return uint16_t(area[offset] | area[offset + 1] << 8);
}
void VideoAdapter::set_bda8(uint16_t offset, uint8_t value) { memory_.write8(bda::kSegment, offset, value); }
void VideoAdapter::set_bda16(uint16_t offset, uint16_t value) {
    memory_.write16(bda::kSegment, offset, value);
}

uint8_t VideoAdapter::mode() const { return bda8(bda::kVideoMode); }
uint8_t VideoAdapter::columns() const { return uint8_t(bda16(bda::kColumns)); }
uint8_t VideoAdapter::display_page() const { return bda8(bda::kActivePage); }
uint16_t VideoAdapter::page_size() const { return bda16(bda::kPageSize); }
uint8_t VideoAdapter::char_height() const { return uint8_t(bda16(bda::kCharHeight)); }

// Worked examples: mode 3 gives 0x4000 / 0x1000 = 4 pages and mode 0 gives 8. In mode 4, 0x4000 is
// not less than the buffer size, so there is 1 page. In the EGA modes, 0x2000 per plane in mode
// 0x0D gives 8 pages, and 0x8000 in mode 0x10 gives 2. A page size of 0 also counts as 1 page.
uint8_t VideoAdapter::page_count() const {
    const uint32_t size = page_size();
    const uint32_t memory_bytes = is_ega_mode() ? Ega::kPlaneBytes : kTextMemoryBytes;
    if (size == 0 || size >= memory_bytes) return 1;
    return uint8_t(std::min<uint32_t>(kMaxPages, memory_bytes / size));
}

// Does no bounds check. Callers first check the page against page_count().
uint8_t* VideoAdapter::page_cells(uint8_t page) {
    return memory_.at(kTextSegment) + uint32_t(page) * page_size();
}
const uint8_t* VideoAdapter::page_cells(uint8_t page) const {
    return memory_.at(kTextSegment) + uint32_t(page) * page_size();
}

void VideoAdapter::set_mode(uint8_t requested_mode) {
    // An EGA BIOS takes bit 7 of the mode number as "keep display memory".
    const bool keep_memory = requested_mode & 0x80;
    const uint8_t new_mode = uint8_t(requested_mode & 0x7F);
    const ModeInfo info = mode_info(new_mode);
    // The mode must be stored before rows(), is_text_mode() and is_ega_mode() are used below,
    // because all of them read it back from the data area.
    set_bda8(bda::kVideoMode, new_mode);
    set_bda16(bda::kColumns, info.columns);
    set_bda16(bda::kPageSize, info.page_size);
    set_bda16(bda::kPageStart, 0);
    for (uint8_t page = 0; page < kMaxPages; ++page) set_bda16(uint16_t(bda::kCursorPositions + 2 * page), 0);
    set_bda16(bda::kCursorType, 0x0607);
    set_bda8(bda::kActivePage, 0);
    set_bda16(bda::kCrtcPort, 0x3D4);
    set_bda8(bda::kModeControl, info.mode_control);
    // Colour select: border/background 0 and the intense palette; mode 6
    // shows its foreground in white.
    set_bda8(bda::kPalette, new_mode == 0x06 ? 0x3F : 0x30);
    // rows() is always 25, so this stores 24 (the last row number).
    set_bda8(bda::kRows, uint8_t(rows() - 1));
    set_bda16(bda::kCharHeight, info.char_height);

    // Registers and palette are reset even when bit 7 asks to keep display memory. Only the
    // clearing is skipped.
    ega_.reset_registers();
    load_default_palette();
    if (keep_memory) return;
    // The BIOS clears the whole regen buffer: blanks in grey on black in
    // text modes, zero bits in graphics modes.
    uint8_t* cells = memory_.at(kTextSegment);
    if (is_text(new_mode)) {
        for (uint32_t i = 0; i < kTextMemoryBytes; i += 2) {
            cells[i] = ' ';
            cells[i + 1] = kBlankAttribute;
        }
    } else {
        std::fill(cells, cells + kTextMemoryBytes, uint8_t(0));
    }
    // Checks the mode just stored. The planes are cleared only for modes 0x0D-0x10, on top of the
    // B800 clear above.
    if (is_ega_mode()) ega_.clear_planes();
}

void VideoAdapter::set_cursor_type(uint8_t start_line, uint8_t end_line) {
    set_bda16(bda::kCursorType, uint16_t(start_line << 8 | end_line));
}

// Checks the page against the 8 cursor words, not against the mode's page count.
void VideoAdapter::set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    if (page >= kMaxPages) return;
    set_bda16(uint16_t(bda::kCursorPositions + 2 * page), uint16_t(row << 8 | column));
}

// A page of 8 or more gives row and column 0, but still reports the shared cursor type.
CursorInfo VideoAdapter::cursor(uint8_t page) const {
    CursorInfo info;
    if (page < kMaxPages) {
        const uint16_t position = bda16(uint16_t(bda::kCursorPositions + 2 * page));
        info.row = uint8_t(position >> 8);
        info.column = uint8_t(position);
    }
    const uint16_t type = bda16(bda::kCursorType);
    info.start_line = uint8_t(type >> 8);
    info.end_line = uint8_t(type);
    return info;
}

// Page start is in bytes. For example, page 2 in mode 3 starts at 2 * 0x1000 = 0x2000.
void VideoAdapter::select_page(uint8_t page) {
    if (page >= page_count()) return;
    set_bda8(bda::kActivePage, page);
    set_bda16(bda::kPageStart, uint16_t(uint32_t(page) * page_size()));
}

void VideoAdapter::scroll(bool up, uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                          uint8_t right) {
    // Right and bottom are clamped to the screen, so right 255 on 80 columns becomes 79. Top and
    // left are not clamped, and a window that starts past the clamped corner does nothing.
    const int last_column = columns() - 1;
    const int last_row = rows() - 1;
    const int r = std::min<int>(right, last_column);
    const int b = std::min<int>(bottom, last_row);
    if (top > b || left > r) return;
    if (!is_text_mode()) {
        scroll_graphics(up, lines, fill, top, left, b, r);
        return;
    }
    // The displayed page number lives in the BIOS data area, where a program
    // may have written one the mode does not have: its cells would lie
    // outside display memory.
    if (display_page() >= page_count()) return;
    const int height = b - top + 1;
    const int width = r - left + 1;
    const int shift = (lines == 0 || lines >= height) ? height : lines;
    uint8_t* cells = page_cells(display_page());
    const int stride = columns() * 2;
    auto row_at = [&](int row) { return cells + row * stride + left * 2; };
    // Rows that keep content move by `shift`; the rows left behind get
    // blanks in the fill attribute.
    for (int i = 0; i < height - shift; ++i) {
        // Scrolling up fills rows from the top and scrolling down from the bottom. This way each
        // source row is read before the copy overwrites it.
        const int dest = up ? top + i : b - i;
        const int src = up ? dest + shift : dest - shift;
        std::copy_n(row_at(src), width * 2, row_at(dest));
    }
    for (int i = 0; i < shift; ++i) {
        uint8_t* row = row_at(up ? b - i : top + i);
        for (int c = 0; c < width; ++c) {
            row[2 * c] = ' ';
            row[2 * c + 1] = fill;
        }
    }
}

void VideoAdapter::scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                             uint8_t right) {
    scroll(true, lines, fill, top, left, bottom, right);
}

void VideoAdapter::scroll_down(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                               uint8_t right) {
    scroll(false, lines, fill, top, left, bottom, right);
}

// Reads the cell under the page's cursor and returns attribute in the high byte, character in the
// low.
uint16_t VideoAdapter::read_char_attr(uint8_t page) const {
    if (!is_text_mode()) return read_graphics_char(page);
    if (page >= page_count()) return 0;
    const CursorInfo at = cursor(page);
    const uint8_t* cell = page_cells(page) + (at.row * columns() + at.column) * 2;
    return uint16_t(cell[1] << 8 | cell[0]);
}

// Returns null without setting *cell_count, so callers must test the pointer first.
uint8_t* VideoAdapter::text_page(uint8_t page, uint32_t* cell_count) {
    if (!is_text_mode() || page >= page_count()) return nullptr;
    *cell_count = uint32_t(columns()) * rows();
    return page_cells(page);
}

void VideoAdapter::write_cells(uint8_t code, const uint8_t* attribute, uint8_t page, uint16_t count) {
    uint32_t page_cells_count = 0;
    uint8_t* cells = text_page(page, &page_cells_count);
    if (!cells) return;
    const CursorInfo at = cursor(page);
    // The BIOS writes `count` cells on from the cursor through following
    // rows; it stops at the end of the page here rather than spill into the
    // next one.
    const uint32_t first = uint32_t(at.row) * columns() + at.column;
    // A cursor past the page, for example row 30, writes nothing.
    if (first >= page_cells_count) return;
    // Example: the cursor at row 24, column 78 of an 80 x 25 page gives first 1998. At most 2 of
    // the requested cells are written.
    const uint32_t n = std::min<uint32_t>(count, page_cells_count - first);
    uint8_t* cell = cells + first * 2;
    for (uint32_t i = 0; i < n; ++i) {
        cell[2 * i] = code;
        if (attribute) cell[2 * i + 1] = *attribute;
    }
}

void VideoAdapter::write_char_attr(uint8_t code, uint8_t attribute, uint8_t page, uint16_t count) {
    if (!is_text_mode()) {
        write_graphics_chars(code, attribute, page, count);
        return;
    }
    write_cells(code, &attribute, page, count);
}

// In text modes the existing attributes stay as they are (null attribute). Graphics modes draw in
// `graphics_colour`.
void VideoAdapter::write_char(uint8_t code, uint8_t page, uint16_t count, uint8_t graphics_colour) {
    if (!is_text_mode()) {
        write_graphics_chars(code, graphics_colour, page, count);
        return;
    }
    write_cells(code, nullptr, page, count);
}

uint8_t VideoAdapter::cell_char(int row, int column) const {
    // Starts at the displayed page's byte offset from the data area and wraps within the 16 KiB
    // buffer. Because of this, a page start a program set past the end cannot read outside B800.
    const uint32_t offset = bda16(bda::kPageStart) + uint32_t(row * columns() + column) * 2;
    return memory_.read8(kTextSegment, uint16_t(offset % kTextMemoryBytes));
}

uint8_t VideoAdapter::cell_attr(int row, int column) const {
    const uint32_t offset = bda16(bda::kPageStart) + uint32_t(row * columns() + column) * 2 + 1;
    return memory_.read8(kTextSegment, uint16_t(offset % kTextMemoryBytes));
}

// The EGA dump reserves and appends all four planes in order. It gives kPlanes * kPlaneBytes
// bytes, while other modes give the 16 KiB at B800.
std::vector<uint8_t> VideoAdapter::dump_memory() const {
    if (is_ega_mode()) {
        std::vector<uint8_t> planes;
        planes.reserve(size_t(Ega::kPlanes) * Ega::kPlaneBytes);
        for (int p = 0; p < Ega::kPlanes; ++p) planes.insert(planes.end(), ega_.plane(p), ega_.plane(p) + Ega::kPlaneBytes);
        return planes;
    }
    const uint8_t* start = memory_.at(kTextSegment);
    return std::vector<uint8_t>(start, start + kTextMemoryBytes);
}

}  // namespace lectern
