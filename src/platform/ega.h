// The display memory of an EGA card: four bit planes of 64 KiB behind the
// A000 window, with the sequencer's map mask and the graphics controller
// (set/reset, enable set/reset, colour compare, data rotate and function
// select, read map select, mode, colour don't care, bit mask) and the four
// latches that every CPU read loads. Programs and the interpreter's own
// sprite and glyph routines program these registers through ports 0x3C4/0x3C5
// and 0x3CE/0x3CF and rely on their exact effects.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/zeroed_block.h"

namespace lectern {

class Ega {
  public:
    static constexpr uint32_t kPlaneBytes = 0x10000;
    static constexpr int kPlanes = 4;

    // Sequencer registers (index port 0x3C4).
    static constexpr uint8_t kMapMask = 2;
    // Graphics controller registers (index port 0x3CE).
    static constexpr uint8_t kSetReset = 0, kEnableSetReset = 1, kColourCompare = 2, kFunctionSelect = 3,
                             kReadMapSelect = 4, kMode = 5, kMiscellaneous = 6, kColourDontCare = 7,
                             kBitMask = 8;

    Ega();

    // A CPU read or write of A000:offset.
    uint8_t cpu_read(uint16_t offset);
    void cpu_write(uint16_t offset, uint8_t value);

    // The register files as the ports reach them: an index write, then data.
    void write_sequencer_index(uint8_t index) { sequencer_index_ = index; }
    uint8_t sequencer_index() const { return sequencer_index_; }
    void write_sequencer_data(uint8_t value);
    uint8_t read_sequencer_data() const;
    void write_graphics_index(uint8_t index) { graphics_index_ = index; }
    uint8_t graphics_index() const { return graphics_index_; }
    void write_graphics_data(uint8_t value);
    uint8_t read_graphics_data() const;

    uint8_t sequencer(uint8_t index) const { return index < sequencer_.size() ? sequencer_[index] : 0; }
    uint8_t graphics(uint8_t index) const { return index < graphics_.size() ? graphics_[index] : 0; }
    void set_sequencer(uint8_t index, uint8_t value);
    void set_graphics(uint8_t index, uint8_t value);
    uint8_t latch(int plane) const { return latches_[plane & 3]; }

    // The register values the BIOS leaves after a mode set or one of its
    // drawing services: all planes enabled, write mode 0 with replace, no
    // set/reset, rotation or masking, plane 0 read.
    void reset_registers();
    void clear_planes();

    // Direct plane access for the BIOS services, the renderer and dumps.
    uint8_t* plane(int index) { return planes_.data() + std::size_t(index & 3) * kPlaneBytes; }
    const uint8_t* plane(int index) const { return planes_.data() + std::size_t(index & 3) * kPlaneBytes; }
    // Bits of the four planes at one byte offset: the colour of pixel `bit`
    // (7 = leftmost) of that byte.
    uint8_t pixel(uint16_t offset, int bit) const;

  private:
    ZeroedBlock<uint8_t> planes_{std::size_t(kPlanes) * kPlaneBytes};
    std::array<uint8_t, 5> sequencer_{};
    std::array<uint8_t, 9> graphics_{};
    std::array<uint8_t, kPlanes> latches_{};
    uint8_t sequencer_index_ = 0, graphics_index_ = 0;
};

}  // namespace lectern
