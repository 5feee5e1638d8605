/*
 * Saves and loads the display memory at B800 as a memory-image file, and keeps an in-memory screen
 * snapshot in DOS blocks. picture_command reads a name from the statement. With no name it
 * snapshots, storing with S and restoring without. With a name it saves with S and loads without.
 * In EGA modes the snapshot copies the four planes one at a time. Files always go through B800,
 * one block at a time, via the GraphicsState transfer buffer.
 */
#include "graphics/pictures.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "graphics/ega_registers.h"
#include "graphics/sprite_image.h"
#include "screen/output.h"

namespace lectern {

namespace {

// Sizes that are not a multiple of this are rounded up: 4000 bytes moves four blocks, 4096 bytes.
constexpr uint32_t kBlockBytes = 1024;
// Memory-image file: marker, segment, offset and length, little-endian. The
// length says 16 KiB whatever the mode, as the files have always said.
constexpr uint8_t kPictureHeader[7] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
constexpr uint8_t kEndOfFile = 0x1A;
// Padding after the end mark fills the last 128-byte record.
constexpr uint32_t kFillerBytes = 120;

// 1024 paragraphs are 16384 bytes, the largest screen_byte_count.
constexpr uint16_t kSnapshotParagraphs = 1024;
// Four planes, each kEgaPlaneParagraphs apart: 4 x 1792 = 7168.
constexpr uint16_t kEgaSnapshotParagraphs = 7168;
constexpr uint16_t kEgaPlaneParagraphs = 1792;  // 28672 bytes: the largest plane
constexpr int kFirstEgaMode = 13;

// Bytes of display memory at B800 that make up the screen.
uint32_t screen_byte_count(int video_mode) {
    // Modes 4 and up take 16384 bytes, modes 2-3 take 4000 and modes 0-1 take 2000.
    if (video_mode >= 4) return 16384;
    return video_mode >= 2 ? 4000 : 2000;
}

// 0x0D gives 8192, 0x0E gives 16384, and every other mode gives 28672, which fills a whole plane
// slot.
uint32_t plane_size(int video_mode) {
    if (video_mode == 0x0D) return 8192;
    return video_mode == 0x0E ? 16384 : 28672;
}

// The layout is header, blocks, one end mark, then 120 bytes of whatever the last block left in
// the buffer. For 16384 bytes that totals 7+16384+1+120 = 16512, exactly 129 records of 128.
void save_picture(Interpreter& in, const std::string& name, uint32_t screen_bytes) {
    Dos& dos = in.machine.dos;
    const int handle = dos.create(name);
    if (handle < 0) {
        report_error(in, ErrorCode::open);
        return;
    }
    auto& buffer = in.graphics.transfer_buffer;
    dos.write_bytes(handle, kPictureHeader, sizeof kPictureHeader);
    for (uint32_t offset = 0; offset < screen_bytes; offset += kBlockBytes) {
        in.machine.memory.read_block(kCgaSegment, uint16_t(offset), buffer.data(), kBlockBytes);
        dos.write_bytes(handle, buffer.data(), kBlockBytes);
    }
    dos.write_bytes(handle, &kEndOfFile, 1);
    dos.write_bytes(handle, buffer.data(), kFillerBytes);
    dos.close(handle);
}

// Short files are not refused: what the file lacks comes from the buffer as
// the previous block left it.
void load_picture(Interpreter& in, const std::string& name, uint32_t screen_bytes) {
    Dos& dos = in.machine.dos;
    const int handle = dos.open(name, OpenMode::read);
    if (handle < 0) {
        report_error(in, ErrorCode::open);
        return;
    }
    auto& buffer = in.graphics.transfer_buffer;
    uint8_t header[sizeof kPictureHeader];
    // The header is read only to step past it and is not checked.
    dos.read_bytes(handle, header, sizeof header);
    for (uint32_t offset = 0; offset < screen_bytes; offset += kBlockBytes) {
        // The read's result is ignored. A short file leaves the buffer's older contents, and they
        // are written to the screen.
        dos.read_bytes(handle, buffer.data(), kBlockBytes);
        in.machine.memory.write_block(kCgaSegment, uint16_t(offset), buffer.data(), kBlockBytes);
    }
    dos.close(handle);
}

// Returns 0 when DOS has no room. Zeroing makes a restore before any save show a blank screen.
uint16_t cleared_block(Interpreter& in, uint16_t paragraphs) {
    const uint16_t segment = in.machine.dos.allocate_paragraphs(paragraphs);
    if (segment != 0) std::memset(in.machine.memory.at(segment), 0, uint32_t(paragraphs) * 16);
    return segment;
}

// The pointer order fixes which slot of saved_text_state holds each field, so saving and restoring
// must share it.
void copy_text_state(Interpreter& in, bool save) {
    ScreenState& s = in.screen;
    int16_t* fields[kSavedTextWords] = {&s.attribute,    &s.cursor_column, &s.cursor_row,    &s.window_left,
                                        &s.window_right, &s.window_top,    &s.window_bottom, &s.alternate[0],
                                        &s.alternate[1], &s.alternate[2],  &s.alternate[3],  &s.alternate[4],
                                        &s.alternate[5]};
    auto& saved = in.graphics.saved_text_state;
    for (int i = 0; i < kSavedTextWords; ++i) {
        if (save) {
            saved[i] = *fields[i];
        } else {
            *fields[i] = saved[i];
        }
    }
}

void copy_far(Machine& m, uint16_t from_segment, uint16_t to_segment, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        m.memory.write8(to_segment, uint16_t(i), m.memory.read8(from_segment, uint16_t(i)));
    }
}

void save_ega_planes(Interpreter& in) {
    Machine& m = in.machine;
    const uint32_t size = plane_size(in.screen.video_mode);
    // The index is selected once, and each later data write picks the plane to read. Plane 0 is
    // selected again at the end.
    m.ports.out(ega::kGraphicsIndex, ega::kReadMapSelect);
    for (int plane = 0; plane < 4; ++plane) {
        m.ports.out(ega::kGraphicsData, uint8_t(plane));
        copy_far(m, ega::kSegment, uint16_t(in.graphics.ega_snapshot_segment + plane * kEgaPlaneParagraphs),
                 size);
    }
    m.ports.out(ega::kGraphicsData, 0);
}

void restore_ega_planes(Interpreter& in) {
    Machine& m = in.machine;
    const uint32_t size = plane_size(in.screen.video_mode);
    // Plain writes must reach the planes unchanged, whatever drew last.
    ega::graphics(m, ega::kMode, 0);
    ega::graphics(m, ega::kEnableSetReset, 0);
    ega::graphics(m, ega::kFunctionSelect, ega::kFunctionReplace);
    ega::graphics(m, ega::kBitMask, 0xFF);
    // With the map mask index left selected, each data write enables exactly one plane for the
    // copy that follows.
    m.ports.out(ega::kSequencerIndex, ega::kMapMask);
    for (int plane = 0; plane < 4; ++plane) {
        m.ports.out(ega::kSequencerData, uint8_t(1 << plane));
        copy_far(m, uint16_t(in.graphics.ega_snapshot_segment + plane * kEgaPlaneParagraphs), ega::kSegment,
                 size);
    }
    // All planes enabled again, so that the next plain write shows.
    m.ports.out(ega::kSequencerData, 0x0F);
}

// GX[S]: with nothing after it
void screen_snapshot(Interpreter& in, uint32_t screen_bytes) {
    GraphicsState& g = in.graphics;
    const bool ega_mode = in.screen.video_mode >= kFirstEgaMode;
    // The CGA block is allocated even in EGA mode, and both blocks are kept once obtained.
    if (g.snapshot_segment == 0) {
        g.snapshot_segment = cleared_block(in, kSnapshotParagraphs);
        if (g.snapshot_segment == 0) {
            report_error(in, ErrorCode::mspace);
            return;
        }
    }
    if (ega_mode && g.ega_snapshot_segment == 0) {
        g.ega_snapshot_segment = cleared_block(in, kEgaSnapshotParagraphs);
        if (g.ega_snapshot_segment == 0) {
            report_error(in, ErrorCode::mspace);
            return;
        }
    }
    // Saving changes nothing on screen and returns before the restore path.
    if (in.head.s_flag) {
        copy_text_state(in, true);
        if (ega_mode) {
            save_ega_planes(in);
        } else {
            copy_far(in.machine, kCgaSegment, g.snapshot_segment, screen_bytes);
        }
        return;
    }
    // The text state is restored before the picture. Without a prior save it comes from the zeroed
    // array.
    copy_text_state(in, false);
    if (ega_mode) {
        restore_ega_planes(in);
    } else {
        copy_far(in.machine, g.snapshot_segment, kCgaSegment, screen_bytes);
    }
    put_char(in, 0);
}

}  // namespace

void picture_command(Interpreter& in) {
    const uint32_t screen_bytes = screen_byte_count(in.screen.video_mode);
    skip_blanks(in);
    // Nothing after the command means a snapshot, not a file.
    if (*in.scan == 0) {
        screen_snapshot(in, screen_bytes);
        return;
    }
    std::string name;
    while (*in.scan > ' ') name += char(*in.scan++);
    *in.scan = 0;  // anything after the name is not part of the statement
    // Both paths take the name up to the first blank or control character.
    if (in.head.s_flag) {
        save_picture(in, name, screen_bytes);
    } else {
        load_picture(in, name, screen_bytes);
    }
}

}  // namespace lectern
