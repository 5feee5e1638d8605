#include "platform/cpu.h"

#include <x86emu.h>

#include <algorithm>
#include <iterator>

#include "platform/machine.h"

namespace lectern {

namespace {

constexpr uint32_t kRomStart = 0xF0000;
constexpr uint32_t kStartFlags = 0x0202;  // interrupts enabled; bit 1 is always set
// Instructions between two looks at the host, so that a window stays alive
// while a long routine runs.
constexpr uint64_t kSlice = 1'000'000;
// A HLT waits for the next clock tick; it counts as the instructions an
// original PC runs in that time, so that a routine halting in a loop also
// meets the budget.
constexpr uint64_t kInstructionsPerTick = Cpu::kInstructionBudget / (60 * 18);

constexpr uint8_t kAddressSizePrefix = 0x67;
constexpr uint8_t kOperandSizePrefix = 0x66;
constexpr uint8_t kAsciiAdjustMultiply = 0xD4;  // AAM, with its divisor in the next byte
constexpr uint8_t kGroup3Word = 0xF7;  // with reg field 7 in its ModR/M byte: IDIV of a word or double word
constexpr uint8_t kRepPrefixes[] = {0xF2, 0xF3};
constexpr uint8_t kOtherPrefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0xF0};
constexpr int kLongestPrefixRun = 15;  // an instruction holds 15 bytes at most, its opcode among them

bool contains(const uint8_t* first, const uint8_t* last, uint8_t value) { return std::find(first, last, value) != last; }

CpuStop stop_for_exception(uint8_t vector) {
    switch (vector) {
        case 0x00: return CpuStop::division_by_zero;
        case 0x06: return CpuStop::invalid_instruction;
        default: return CpuStop::processor_exception;
    }
}

}  // namespace

// The libx86emu callbacks; each finds its Cpu through the emulator's
// private pointer.
struct CpuCallbacks {
    static Cpu& cpu(x86emu_t* emu) { return *static_cast<Cpu*>(emu->_private); }

    // Every memory and port access of the processor.
    static unsigned access(x86emu_t* emu, u32 address, u32* value, unsigned type) {
        Machine& machine = cpu(emu).machine_;
        const unsigned width = type & 0xFF;
        const unsigned bytes = width == X86EMU_MEMIO_32 ? 4 : width == X86EMU_MEMIO_16 ? 2 : 1;
        switch (type & ~0xFFu) {
            case X86EMU_MEMIO_R:
            case X86EMU_MEMIO_X: {
                u32 result = 0;
                for (unsigned i = 0; i < bytes; ++i) result |= u32(machine.memory.read_linear(address + i)) << (8 * i);
                *value = result;
                break;
            }
            case X86EMU_MEMIO_W:
                for (unsigned i = 0; i < bytes; ++i) {
                    const uint32_t at = (address + i) & (kMemorySize - 1);
                    if (at < kRomStart) machine.memory.write_linear(at, uint8_t(*value >> (8 * i)));
                }
                break;
            case X86EMU_MEMIO_I: {
                u32 result = 0;
                for (unsigned i = 0; i < bytes; ++i) result |= u32(machine.ports.in(uint16_t(address + i))) << (8 * i);
                *value = result;
                break;
            }
            case X86EMU_MEMIO_O:
                for (unsigned i = 0; i < bytes; ++i) machine.ports.out(uint16_t(address + i), uint8_t(*value >> (8 * i)));
                break;
            default: break;
        }
        return 0;
    }

    // Interrupts. An INT instruction goes through the vector table, as the
    // processor does (to a service entry, or to the program's handler). A
    // processor exception whose vector is still ours stops the call.
    static int interrupt(x86emu_t* emu, u8 vector, unsigned type) {
        if ((type & (INTR_TYPE_FAULT | INTR_MODE_RESTART)) == 0) return 0;
        Cpu& c = cpu(emu);
        const Memory& memory = c.machine_.memory;
        const bool ours = memory.read16(0, uint16_t(vector * 4 + 2)) == kServiceSegment &&
                          service_vector(memory.read16(0, uint16_t(vector * 4))) == vector;
        if (!ours) return 0;
        c.stop(FarCallResult{stop_for_exception(vector), emu->x86.saved_cs, uint16_t(emu->x86.saved_eip), vector});
        return 1;
    }

    // Before each instruction: what an 8086 routine cannot do and the
    // emulator would not interrupt. A string instruction repeated with a
    // 32-bit count runs inside one step for up to 2^32 rounds, and
    // protected mode changes how addresses are formed. A run of prefixes
    // longer than any instruction may be (15 bytes) is refused as a later
    // processor refuses it; the emulator would write its decoding of them
    // past the end of its own buffers.
    static int check(x86emu_t* emu) {
        const bool protected_mode = (emu->x86.R_CR0 & 1) != 0;
        const Memory& memory = cpu(emu).machine_.memory;
        auto code_at = [&](int n) {
            return memory.read_linear(emu->x86.R_CS_BASE + ((emu->x86.R_IP + n) & 0xFFFF));
        };
        bool repeat = false, wide = false, wide_operand = false;
        int prefixes = 0;
        uint8_t opcode = 0;  // the first byte after the prefixes
        for (; prefixes < kLongestPrefixRun; ++prefixes) {
            const uint8_t code = code_at(prefixes);
            if (code == kAddressSizePrefix) {
                wide = true;
            } else if (code == kOperandSizePrefix) {
                wide_operand = true;
            } else if (contains(std::begin(kRepPrefixes), std::end(kRepPrefixes), code)) {
                repeat = true;
            } else if (!contains(std::begin(kOtherPrefixes), std::end(kOtherPrefixes), code)) {
                opcode = code;
                break;
            }
        }
        const bool too_long = prefixes == kLongestPrefixRun;
        const bool wide_repeat = repeat && wide && emu->x86.R_ECX > 0xFFFF;
        if (!too_long && (opcode == kAsciiAdjustMultiply || opcode == kGroup3Word) &&
            divide_error_ahead(emu, opcode, code_at(prefixes + 1), wide_operand)) {
            cpu(emu).stop(FarCallResult{CpuStop::division_by_zero, emu->x86.R_CS, emu->x86.R_IP, 0x00});
            return 1;
        }
        if (!protected_mode && !wide_repeat && !too_long) return 0;
        cpu(emu).stop(FarCallResult{CpuStop::invalid_instruction, emu->x86.R_CS, emu->x86.R_IP, 0x06});
        return 1;
    }

    // Divide errors that the emulator would not raise itself: it works
    // these quotients out with the host's own division first, which traps.
    // AAM 0 divides by zero; IDIV of the most negative dividend (DX:AX =
    // 8000:0000, or EDX:EAX with its top bit alone) cannot hold its
    // quotient whatever the divisor.
    static bool divide_error_ahead(x86emu_t* emu, uint8_t code, uint8_t next, bool wide_operand) {
        if (code == kAsciiAdjustMultiply) return next == 0;
        if (code != kGroup3Word || ((next >> 3) & 7) != 7) return false;
        if (wide_operand) return emu->x86.R_EDX == 0x80000000u && emu->x86.R_EAX == 0;
        return emu->x86.R_DX == 0x8000 && emu->x86.R_AX == 0;
    }
};

Cpu::Cpu(Machine& machine) : machine_(machine) { install_interrupt_vectors(machine.memory); }

Cpu::~Cpu() {
    if (emu_ != nullptr) x86emu_done(emu_);
}

void Cpu::stop(const FarCallResult& result) {
    stopped_ = true;
    stop_ = result;
    x86emu_stop(emu_);
}

bool Cpu::serve(uint16_t offset) {
    const int vector = service_vector(offset);
    if (vector < 0) return false;
    x86emu_regs_t& x = emu_->x86;
    CpuRegisters regs;
    regs.ax = x.R_AX, regs.bx = x.R_BX, regs.cx = x.R_CX, regs.dx = x.R_DX;
    regs.si = x.R_SI, regs.di = x.R_DI, regs.bp = x.R_BP;
    regs.ds = x.R_DS, regs.es = x.R_ES;
    // The caller's flags lie under the far return address of the interrupt.
    regs.flags = machine_.memory.read16(x.R_SS, uint16_t(x.R_SP + 4));
    run_service(machine_, services_, uint8_t(vector), regs);
    x.R_AX = regs.ax, x.R_BX = regs.bx, x.R_CX = regs.cx, x.R_DX = regs.dx;
    x.R_SI = regs.si, x.R_DI = regs.di, x.R_BP = regs.bp;
    x86emu_set_seg_register(emu_, x.R_DS_SEL, regs.ds);
    x86emu_set_seg_register(emu_, x.R_ES_SEL, regs.es);
    x.R_FLG = regs.flags | F_ALWAYS_ON;
    return true;
}

void Cpu::wait_for_interrupt() {
    machine_.sleep_until(machine_.deadline_after_ticks(machine_.read_ticks(), 1));
}

FarCallResult Cpu::far_call(uint16_t segment, uint64_t budget) {
    if (emu_ == nullptr) {
        // No real memory or port is granted: every access goes to the
        // handlers above, whatever the permissions say.
        emu_ = x86emu_new(X86EMU_PERM_RWX, 0);
        emu_->_private = this;
        x86emu_set_memio_handler(emu_, CpuCallbacks::access);
        x86emu_set_intr_handler(emu_, CpuCallbacks::interrupt);
        x86emu_set_code_handler(emu_, CpuCallbacks::check);
    }
    x86emu_regs_t& x = emu_->x86;
    x86emu_reset(emu_);
    x.R_EAX = x.R_EBX = x.R_ECX = x.R_EDX = x.R_ESI = x.R_EDI = x.R_EBP = 0;
    x86emu_set_seg_register(emu_, x.R_CS_SEL, segment);
    x86emu_set_seg_register(emu_, x.R_DS_SEL, segment);
    x86emu_set_seg_register(emu_, x.R_ES_SEL, segment);
    x86emu_set_seg_register(emu_, x.R_FS_SEL, 0);
    x86emu_set_seg_register(emu_, x.R_GS_SEL, 0);
    x86emu_set_seg_register(emu_, x.R_SS_SEL, kCallStackSegment);
    x.R_EIP = 0;
    x.R_ESP = kCallStackTop - 4;
    x.R_EFLG = kStartFlags;
    // The far return address: the lone HLT where the call ends.
    machine_.memory.write16(kCallStackSegment, uint16_t(kCallStackTop - 4), kReturnPoint);
    machine_.memory.write16(kCallStackSegment, uint16_t(kCallStackTop - 2), kServiceSegment);
    stopped_ = false;

    uint64_t spent = 0;
    auto ended = [&spent](FarCallResult result) {
        result.instructions = spent;
        return result;
    };
    for (;;) {
        if (spent >= budget) return ended(FarCallResult{CpuStop::endless_loop, x.R_CS, x.R_IP, 0});
        const uint64_t start = x.R_TSC;
        emu_->max_instr = start + std::min(kSlice, budget - spent);
        x.mode &= ~u32(_MODE_HALTED);
        x86emu_run(emu_, X86EMU_RUN_MAX_INSTR);
        spent += std::max<uint64_t>(1, x.R_TSC - start);  // every pass costs, so the loop ends
        if (stopped_) return ended(stop_);
        if ((x.mode & _MODE_HALTED) == 0) {
            // The slice is used up.
            if (machine_.host != nullptr && machine_.host->wants_pump()) machine_.host->pump(machine_);
            continue;
        }
        // A HLT ran; IP is just past it.
        const uint16_t cs = x.R_CS, at = uint16_t(x.R_IP - 1);
        if (cs == kServiceSegment && at == kReturnPoint) return ended(FarCallResult{});
        if (cs == kServiceSegment && serve(at)) continue;
        if ((x.R_FLG & F_IF) == 0) return ended(FarCallResult{CpuStop::halted, cs, at, 0});
        wait_for_interrupt();
        spent += kInstructionsPerTick;
    }
}

}  // namespace lectern
