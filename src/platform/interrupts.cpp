#include "platform/interrupts.h"

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace lectern {

namespace {

constexpr uint8_t kHalt = 0xF4;
constexpr uint8_t kFarReturnPop = 0xCA;  // RETF imm16

// Vectors that hold the address of a table rather than of code: video
// parameters, diskette parameters, the high character patterns, the hard
// disk parameters and the EGA character patterns.
bool is_data_vector(int vector) {
    switch (vector) {
        case 0x1D: case 0x1E: case 0x1F: case 0x41: case 0x43: case 0x44: case 0x46: return true;
        default: return false;
    }
}

uint8_t to_bcd(int value) { return uint8_t((value / 10 % 10) << 4 | value % 10); }

// Interrupt 0x16.
void keyboard_service(Machine& machine, CpuRegisters& regs) {
    switch (high(regs.ax)) {
        case 0x00:
        case 0x10: regs.ax = machine.bios_read_key(); break;
        case 0x01:
        case 0x11:
            // A routine that polls for a key is waiting for one: the host may
            // type a scripted key, or let a millisecond pass.
            if (machine.keyboard.empty() && machine.host != nullptr) machine.host->offer_key(machine);
            if (machine.keyboard.empty()) {
                set_flag(regs.flags, kZeroFlag, true);
            } else {
                regs.ax = machine.keyboard.peek();
                set_flag(regs.flags, kZeroFlag, false);
            }
            break;
        case 0x02:
        case 0x12: set_low(regs.ax, machine.memory.read8(bda::kSegment, bda::kKeyboardFlags)); break;
        case 0x05: set_low(regs.ax, machine.keyboard.push(regs.cx) ? 0 : 1); break;
        default: break;
    }
}

// Interrupt 0x1A.
void clock_service(Machine& machine, CpuRegisters& regs) {
    switch (high(regs.ax)) {
        case 0x00: {
            // A routine that reads the clock in a loop is waiting for it to
            // move: each read lets a millisecond pass, so that the wait costs
            // no processor time and moves virtual time too.
            machine.sleep_until(machine.clock.now_ms() + 1);
            const uint32_t ticks = machine.read_ticks();
            regs.cx = uint16_t(ticks >> 16);
            regs.dx = uint16_t(ticks);
            set_low(regs.ax, machine.memory.read8(bda::kSegment, bda::kMidnight));
            machine.memory.write8(bda::kSegment, bda::kMidnight, 0);
            break;
        }
        case 0x02: {  // the real-time clock of an AT-class machine
            const uint32_t seconds = uint32_t(uint64_t(machine.read_ticks()) * 65536 / 1193182);
            regs.cx = uint16_t(to_bcd(int(seconds / 3600)) << 8 | to_bcd(int(seconds / 60 % 60)));
            regs.dx = uint16_t(to_bcd(int(seconds % 60)) << 8);
            set_flag(regs.flags, kCarryFlag, false);
            break;
        }
        case 0x04: {
            const Date date = machine.clock.date();
            regs.cx = uint16_t(to_bcd(date.year / 100) << 8 | to_bcd(date.year % 100));
            regs.dx = uint16_t(to_bcd(date.month) << 8 | to_bcd(date.day));
            set_flag(regs.flags, kCarryFlag, false);
            break;
        }
        default: break;
    }
}

}  // namespace

void install_interrupt_vectors(Memory& memory) {
    for (int vector = 0; vector < 256; ++vector) {
        const uint16_t entry = uint16_t(kServiceEntries + vector * kServiceEntrySize);
        memory.write8(kServiceSegment, entry, kHalt);
        memory.write8(kServiceSegment, uint16_t(entry + 1), kFarReturnPop);
        memory.write16(kServiceSegment, uint16_t(entry + 2), 2);  // drop the caller's flags
        if (is_data_vector(vector)) continue;
        memory.write16(0, uint16_t(vector * 4), entry);
        memory.write16(0, uint16_t(vector * 4 + 2), kServiceSegment);
    }
    memory.write8(kServiceSegment, kReturnPoint, kHalt);
}

int service_vector(uint16_t offset) {
    if (offset < kServiceEntries || offset >= kReturnPoint) return -1;
    if ((offset - kServiceEntries) % kServiceEntrySize != 0) return -1;
    return (offset - kServiceEntries) / kServiceEntrySize;
}

void run_service(Machine& machine, ServiceState& state, uint8_t vector, CpuRegisters& regs) {
    switch (vector) {
        case 0x10: video_service(machine, regs); break;
        case 0x16: keyboard_service(machine, regs); break;
        case 0x1A: clock_service(machine, regs); break;
        case 0x21: dos_service(machine, state, regs); break;
        default: break;
    }
}

}  // namespace lectern
