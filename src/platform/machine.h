// The virtual PC: the 1 MiB address space and its devices. The interpreter
// reaches the world only through this object; hosts drive it from above.
//
// Memory map (paragraphs):
//   0000        interrupt vectors
//   0040        BIOS data area
//   0100        the stack of machine-code calls (4 KiB, platform/cpu.h)
//   kDataSegment  the interpreter's data segment (64 KiB)
//   kArenaStart .. memory end   DOS memory blocks
//   A000        EGA planes, B800 text and CGA memory, F000 ROM (with the
//               interrupt service entries at F000:E000, platform/interrupts.h)
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/serial_port.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace lectern {

constexpr uint16_t kDataSegment = 0x0200;
constexpr uint16_t kArenaStart = 0x1200;
constexpr uint16_t kRomFontOffset = 0xFA6E;    // at F000
constexpr uint16_t kModelByteOffset = 0xFFFE;  // at F000
constexpr uint8_t kMachineModel = 0xFC;        // an AT-class machine

struct MachineConfig {
    unsigned memory_kb = 640;
    std::optional<uint32_t> start_ticks;  // default: the host's time of day
    std::optional<Date> date;             // default: the host's date
    bool virtual_time = false;
};

class Machine {
  public:
    explicit Machine(const MachineConfig& config);

    Memory memory;
    Clock clock;
    Keyboard keyboard;
    VideoAdapter video;
    Ports ports;
    Dos dos;
    Speaker speaker;
    SerialPort serial;
    Host* host = nullptr;
    // Runs machine code (V:); declared after the devices it reaches.
    Cpu cpu{*this};
    // Set once the interpreter has put the screen into its first mode; the
    // start-up messages end the run before that.
    bool screen_started = false;

    // Bytes of the data segment usable as RAM (less than 64 KiB when
    // --memory is too small to hold all of it).
    uint32_t data_segment_size() const { return data_segment_size_; }

    // Interrupt 0x1A function 0: ticks since midnight. The tick count at
    // 0040:006C and the midnight flag at 0040:0070 are brought up to date
    // here and before every read of them through `memory`.
    uint32_t read_ticks();
    // Interrupt 0x16 function 0: wait for a key word and take it.
    uint16_t bios_read_key();
    // DOS function 0x0B: is a key waiting? A Ctrl-C at the head of the
    // buffer is a break request, which ends the process as DOS would.
    // Inline because every jump asks: with a host that needs no pumping and
    // an empty buffer it is two loads and a compare.
    bool dos_key_ready() {
        if (host != pump_host_) notice_host();
        if (pump_wanted_ && ++polls_ >= poll_stride_) poll_host();
        if (keyboard.empty()) return false;
        return key_at_head_ready();
    }
    // The line cache runs with the host's pump held back: a pump that falls
    // due meanwhile is owed, the cached run leaves at its next jump, and the
    // statement loop gives the pump (give_owed_pump). So nothing inside a
    // cached run hands the host a turn: in the browser such a turn unwinds
    // and rewinds the whole stack, and the cached run need not be built to.
    void hold_pumps(bool held) { pumps_held_ = held; }
    bool pump_owed() const { return pump_owed_; }
    void give_owed_pump();
    // Wait until a key is waiting or the clock reaches deadline_ms. Returns
    // true when a key is waiting.
    bool wait_key_until(std::optional<uint64_t> deadline_ms);
    // The moment at which the tick count, counted on from `start` ticks
    // (a value of read_ticks), has grown by `ticks`.
    uint64_t deadline_after_ticks(uint32_t start, uint64_t ticks) const;
    // Let time pass until the clock reaches deadline_ms (delays of T:S d,
    // G: w and S:). A key arriving does not cut it short. Virtual time jumps
    // to the deadline; real time sleeps, pumping the host now and then.
    void sleep_until(uint64_t deadline_ms);

    // DOS standard output (handle 1).
    void write_stdout(const char* text, size_t length);
    void write_stdout(const std::string& text) { write_stdout(text.data(), text.size()); }

    // A line for the user on standard error, written once the host has
    // finished, so that it neither breaks into a terminal screen nor is
    // hidden behind a window. The same line is written only once per run.
    void note_for_user(const std::string& line);

    // DOS process exit: the host finishes, then the run ends through
    // end_of_run (by default std::exit, which ends the process).
    [[noreturn]] void exit(int code);

    // How a finished run leaves the interpreter. An embedding that runs
    // lessons inside a process of its own (the fuzzer) sets a function that
    // unwinds to its entry point, for instance by throwing; the interpreter
    // catches nothing, so nothing stops the unwinding on its way. When the
    // function returns, the process ends after all.
    using EndOfRun = void (*)(int exit_code);
    EndOfRun end_of_run = nullptr;

  private:
    uint32_t update_tick_count();
    void poll_host();
    void notice_host();
    bool key_at_head_ready();
    Host* pump_host_ = nullptr;  // the host pump_wanted_ was read from
    bool pump_wanted_ = false;
    bool pumps_held_ = false;
    bool pump_owed_ = false;
    uint32_t data_segment_size_ = 0;
    // Midnights passed by the tick count written last: one more sets the
    // midnight flag, as the timer interrupt would.
    uint64_t days_written_ = 0;
    uint32_t polls_ = 0;
    // Polls between looks at the clock: grows while the polls come faster
    // than once per millisecond, shrinks when they come slower.
    uint32_t poll_stride_ = 1;
    uint64_t last_pump_ms_ = 0;
    bool finished_ = false;
    std::vector<std::string> notes_;
};

}  // namespace lectern
