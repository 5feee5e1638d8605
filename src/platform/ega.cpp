// EGA display memory: four planes, the sequencer map mask, the graphics
// controller's write and read paths, and the latches.
#include "platform/ega.h"

#include <algorithm>
#include <cstring>

namespace lectern {

namespace {
// Sequencer: reset, clocking mode, map mask, character map select, memory
// mode (extended memory, no odd/even) as the BIOS programs them for the
// planar graphics modes.
constexpr std::array<uint8_t, 5> kSequencerDefaults = {0x03, 0x01, 0x0F, 0x00, 0x06};
// Graphics controller: no set/reset, compare colour 0, replace without
// rotation, plane 0 read, write mode 0 / read mode 0, A000 graphics, all
// planes compared, every bit written.
constexpr std::array<uint8_t, 9> kGraphicsDefaults = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};

uint8_t rotate_right(uint8_t value, int count) {
    count &= 7;
    return count == 0 ? value : uint8_t((value >> count) | (value << (8 - count)));
}

uint8_t plane_bits(uint8_t colour, int plane) { return (colour >> plane) & 1 ? 0xFF : 0x00; }
}  // namespace

Ega::Ega() { reset_registers(); }

void Ega::reset_registers() {
    sequencer_ = kSequencerDefaults;
    graphics_ = kGraphicsDefaults;
}

void Ega::clear_planes() { std::memset(planes_.data(), 0, std::size_t(kPlanes) * kPlaneBytes); }

void Ega::set_sequencer(uint8_t index, uint8_t value) {
    if (index < sequencer_.size()) sequencer_[index] = value;
}

void Ega::set_graphics(uint8_t index, uint8_t value) {
    if (index < graphics_.size()) graphics_[index] = value;
}

void Ega::write_sequencer_data(uint8_t value) { set_sequencer(sequencer_index_, value); }
uint8_t Ega::read_sequencer_data() const { return sequencer(sequencer_index_); }
void Ega::write_graphics_data(uint8_t value) { set_graphics(graphics_index_, value); }
uint8_t Ega::read_graphics_data() const { return graphics(graphics_index_); }

uint8_t Ega::cpu_read(uint16_t offset) {
    for (int p = 0; p < kPlanes; ++p) latches_[p] = plane(p)[offset];
    if ((graphics_[kMode] & 0x08) == 0) return latches_[graphics_[kReadMapSelect] & 3];
    // Read mode 1: a bit is 1 where every plane that takes part (colour
    // don't care bit set) matches the colour compare register.
    uint8_t result = 0xFF;
    for (int p = 0; p < kPlanes; ++p) {
        if ((graphics_[kColourDontCare] >> p & 1) == 0) continue;
        result &= uint8_t(~(latches_[p] ^ plane_bits(graphics_[kColourCompare], p)));
    }
    return result;
}

void Ega::cpu_write(uint16_t offset, uint8_t value) {
    const uint8_t write_mode = graphics_[kMode] & 3;
    const uint8_t function = (graphics_[kFunctionSelect] >> 3) & 3;
    const uint8_t bit_mask = graphics_[kBitMask];
    const uint8_t map_mask = sequencer_[kMapMask];
    const uint8_t rotated = rotate_right(value, graphics_[kFunctionSelect] & 7);
    for (int p = 0; p < kPlanes; ++p) {
        if ((map_mask >> p & 1) == 0) continue;
        uint8_t data;
        if (write_mode == 1) {
            data = latches_[p];  // the latches go back unchanged
        } else {
            if (write_mode == 2) {
                data = plane_bits(value, p);
            } else if (graphics_[kEnableSetReset] >> p & 1) {
                data = plane_bits(graphics_[kSetReset], p);
            } else {
                data = rotated;  // write mode 0 (the EGA has no mode 3; it acts as 0)
            }
            switch (function) {
                case 1:
                    data &= latches_[p];
                    break;
                case 2:
                    data |= latches_[p];
                    break;
                case 3:
                    data ^= latches_[p];
                    break;
                default:
                    break;
            }
            data = uint8_t((data & bit_mask) | (latches_[p] & ~bit_mask));
        }
        plane(p)[offset] = data;
    }
}

uint8_t Ega::pixel(uint16_t offset, int bit) const {
    uint8_t colour = 0;
    for (int p = 0; p < kPlanes; ++p) colour |= uint8_t(((plane(p)[offset] >> bit) & 1) << p);
    return colour;
}

}  // namespace lectern
