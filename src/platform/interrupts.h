// The BIOS and DOS services behind the software interrupts of the virtual
// PC, for machine code that a program runs (V:): video (0x10), keyboard
// (0x16), clock (0x1A) and DOS (0x21).
//
// Every interrupt vector that is not a data pointer points at an entry of
// its own in the ROM at F000:E000: the bytes HLT, RETF 2. The CPU stops at
// the HLT, the service runs on the registers, and the RETF 2 returns to the
// caller with the flags the service set. A program that installs a vector
// of its own and chains to the old one therefore reaches the service just
// as it would on a PC. A vector without a service returns with the
// registers unchanged.
#pragma once
#include <cstdint>

namespace lectern {

class Machine;
class Memory;

constexpr uint16_t kServiceSegment = 0xF000;
constexpr uint16_t kServiceEntries = 0xE000;  // 4 bytes per vector
constexpr uint16_t kServiceEntrySize = 4;
// A lone HLT after the entries: the far return address of machine-code
// calls, where the interpreter takes control back.
constexpr uint16_t kReturnPoint = kServiceEntries + 256 * kServiceEntrySize;

// Flag bits the services read or set.
constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kZeroFlag = 0x0040;
constexpr uint16_t kInterruptFlag = 0x0200;

// The registers a service sees and changes. `flags` are the caller's.
struct CpuRegisters {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;
};

// DOS keeps the scan code of an extended key between two reads of the
// console, which return 0 first and the scan code next.
struct ServiceState {
    uint8_t pending_scan_code = 0;
};

// Writes the entries into the ROM and points the vectors at them.
void install_interrupt_vectors(Memory& memory);

// The vector whose entry starts at `offset` of kServiceSegment, or -1.
int service_vector(uint16_t offset);

// Runs the service of `vector` on `regs`.
void run_service(Machine& machine, ServiceState& state, uint8_t vector, CpuRegisters& regs);

// The parts (video_services.cpp, dos_services.cpp).
void video_service(Machine& machine, CpuRegisters& regs);
void dos_service(Machine& machine, ServiceState& state, CpuRegisters& regs);
// BIOS teletype output (interrupt 0x10, function 0x0E) of `code` on `page`.
void teletype(Machine& machine, uint8_t code, uint8_t page, uint8_t colour);

inline uint8_t low(uint16_t word) { return uint8_t(word); }
inline uint8_t high(uint16_t word) { return uint8_t(word >> 8); }
inline void set_low(uint16_t& word, uint8_t value) { word = uint16_t((word & 0xFF00) | value); }
inline void set_high(uint16_t& word, uint8_t value) { word = uint16_t((word & 0x00FF) | (value << 8)); }
inline void set_flag(uint16_t& flags, uint16_t flag, bool on) { flags = uint16_t(on ? flags | flag : flags & ~flag); }

}  // namespace lectern
