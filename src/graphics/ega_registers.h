// The EGA registers that the sprite, glyph and snapshot routines program
// directly: the sequencer's map mask and the graphics controller's read
// map select, mode, function select and bit mask.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace lectern::ega {

constexpr uint16_t kSegment = 0xA000;
constexpr uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr uint16_t kGraphicsIndex = 0x3CE, kGraphicsData = 0x3CF;

constexpr uint8_t kMapMask = 2;  // sequencer
constexpr uint8_t kSetReset = 0, kEnableSetReset = 1, kFunctionSelect = 3, kReadMapSelect = 4, kMode = 5,
                  kBitMask = 8;  // graphics controller

constexpr uint8_t kFunctionReplace = 0x00, kFunctionXor = 0x18;

inline bool is_ega_mode(int video_mode) { return video_mode >= 0x0D && video_mode <= 0x10; }
inline uint16_t bytes_per_line(int video_mode) { return video_mode == 0x0D ? 40 : 80; }

inline void sequencer(Machine& m, uint8_t index, uint8_t value) {
    m.ports.out(kSequencerIndex, index);
    m.ports.out(kSequencerData, value);
}

inline void graphics(Machine& m, uint8_t index, uint8_t value) {
    m.ports.out(kGraphicsIndex, index);
    m.ports.out(kGraphicsData, value);
}

}  // namespace lectern::ega
