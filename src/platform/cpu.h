// The processor of the virtual PC, for machine code that a program calls
// (V:): a real-mode x86 from Debian's libx86emu, working on the machine's
// own 1 MiB address space and I/O ports. Every byte it reads or writes goes
// through Memory (so A000 reaches the EGA planes and B800 the screen), every
// port through Ports, and no real port or host memory is ever within its
// reach: addresses wrap at 1 MiB and the ROM at F000 cannot be written.
//
// A call runs on a stack of its own, the 4 KiB below the data segment
// (kCallStackSegment:0000 to :0FFF), which the interpreter never uses.
#pragma once
#include <cstdint>

#include "platform/interrupts.h"

struct x86emu_s;

namespace lectern {

class Machine;

constexpr uint16_t kCallStackSegment = 0x0100;
constexpr uint16_t kCallStackTop = 0x1000;

enum class CpuStop : uint8_t {
    returned,             // the far return reached the interpreter
    endless_loop,         // the instruction budget ran out
    division_by_zero,     // divide error with no handler of the program's
    invalid_instruction,  // invalid op code with no handler of the program's
    processor_exception,  // another exception of the processor
    halted,               // HLT with interrupts disabled: it would never wake
};

struct FarCallResult {
    CpuStop stop = CpuStop::returned;
    // Where it stopped: the faulting or halting instruction.
    uint16_t segment = 0, offset = 0;
    uint8_t exception = 0;  // the vector, for processor_exception
    // Instructions the call ran (a wait for an interrupt counts as a tick's
    // worth of them).
    uint64_t instructions = 0;
};

class Cpu {
  public:
    // Far beyond what any routine of a lesson needs: about a minute of a
    // 4.77 MHz PC.
    static constexpr uint64_t kInstructionBudget = 50'000'000;

    // Puts the service entries into the ROM and the vector table.
    explicit Cpu(Machine& machine);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Calls segment:0000 as a far procedure with DS and ES set to
    // `segment`, until its far return (or a stop).
    FarCallResult far_call(uint16_t segment, uint64_t budget = kInstructionBudget);

  private:
    friend struct CpuCallbacks;
    void stop(const FarCallResult& result);  // from a callback: end the call
    bool serve(uint16_t offset);             // a service entry was reached
    void wait_for_interrupt();

    Machine& machine_;
    x86emu_s* emu_ = nullptr;  // made at the first call
    ServiceState services_;
    // Set by the exception callback for the run loop.
    bool stopped_ = false;
    FarCallResult stop_;
};

}  // namespace lectern
