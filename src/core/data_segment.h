// Layout of the interpreter's data segment inside the virtual PC. Every
// string, table and buffer that a program can address with seg/off, pek or
// V: lives here, at the offset these constants give, so all of those agree.
// References between the tables are 16-bit offsets into this segment.
#pragma once
#include <cstdint>

namespace lectern::ds {

// Offset 0 is never the address of anything, so 0 can mean "none".
constexpr uint16_t kLineBuffer = 0x0100;     // 258 bytes and a terminating zero
constexpr uint16_t kLineBufferSize = 258;
constexpr uint16_t kAnswerBuffer = 0x0210;   // 256 characters and a zero (%b)
constexpr uint16_t kUseStack = 0x0320;       // 32 entries of 14 bytes
constexpr uint16_t kKeepFileName = 0x04F0;   // 32 bytes, "k.rec" by default
constexpr uint16_t kPathBuffer = 0x0510;     // find_on_path's shared buffer
constexpr uint16_t kPathBufferSize = 0x100;
constexpr uint16_t kHeapStart = 0x0610;      // the interpreter's heap

constexpr int kUseStackEntries = 32;
constexpr int kUseEntrySize = 14;

}  // namespace lectern::ds
