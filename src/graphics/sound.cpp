// The S: statement. Each note programs timer channel 2 and opens the speaker
// gate through the ports, exactly as a PC program drives the speaker, so the
// device cannot tell S: from a program that writes the ports itself. A note
// lasts a whole number of BIOS clock ticks, waited through on the clock.
#include "graphics/sound.h"

#include "core/statement_loop.h"
#include "values/evaluator.h"

namespace lectern {

namespace {

constexpr uint8_t kSquareWaveOnCounter2 = 0xB6;  // counter 2, low then high byte, mode 3, binary
constexpr uint8_t kSpeakerOn = 0x03;             // gate bits: timer 2 counts, speaker connected
constexpr int16_t kPeriodMask = 2047;
constexpr int16_t kDurationMask = 255;
constexpr int16_t kStartDurationUnits = 2;
// One duration unit is one tick of the BIOS clock: 65,536 timer cycles.
constexpr uint64_t kTickTimerCycles = 65536;

// Where the statement's notes stand in time. Note ends count on from the
// statement's start, so rounding to the clock's milliseconds never adds up
// over a tune; only a program that falls more than a tick behind (an error
// prompt waiting for a key, say) starts counting afresh.
class NoteTimer {
  public:
    explicit NoteTimer(uint64_t now_ms) : base_ms_(now_ms) {}

    // When a note of `units` ticks that starts at `now_ms` ends.
    uint64_t end_of_note(uint64_t now_ms, unsigned units) {
        if (now_ms > ms_after(ticks_ + 1)) {
            base_ms_ = now_ms;
            ticks_ = 0;
        }
        ticks_ += units;
        return ms_after(ticks_);
    }

  private:
    uint64_t ms_after(uint64_t ticks) const {
        return base_ms_ + (ticks * kTickTimerCycles * 1000 + kTimerInputHz - 1) / kTimerInputHz;
    }

    uint64_t base_ms_;
    uint64_t ticks_ = 0;
};

void play_note(Interpreter& in, int16_t period, int16_t duration_units, uint8_t speaker_port_value,
               NoteTimer& timer) {
    Ports& ports = in.machine.ports;
    const uint16_t divisor = uint16_t(10 * (period & kPeriodMask));
    ports.out(kTimerControlPort, kSquareWaveOnCounter2);
    ports.out(kTimerCounter2Port, uint8_t(divisor));
    ports.out(kTimerCounter2Port, uint8_t(divisor >> 8));
    // A divisor of 0 leaves the speaker off: the note is a rest.
    if (divisor != 0) ports.out(kSpeakerGatePort, uint8_t(speaker_port_value | kSpeakerOn));
    const uint64_t now_ms = in.machine.clock.now_ms();
    in.machine.sleep_until(timer.end_of_note(now_ms, unsigned(duration_units & kDurationMask)));
    ports.out(kSpeakerGatePort, speaker_port_value);
}

}  // namespace

// S: item { [";"] item }    item: "*" n ["("] | ")" | n ["," d]
void sound_statement(Interpreter& in) {
    Ports& ports = in.machine.ports;
    const uint8_t speaker_port_value = ports.in(kSpeakerGatePort);
    int16_t duration_units = kStartDurationUnits;
    int16_t repeat_count = 0;
    uint8_t* return_point = in.scan;
    NoteTimer timer(in.machine.clock.now_ms());
    while (*in.scan != 0) {
        uint8_t* const item_start = in.scan;
        if (*in.scan == '*') {
            ++in.scan;
            repeat_count = read_int_argument(in);
            if (*in.scan == '(') ++in.scan;
            return_point = in.scan;
        } else if (*in.scan == ')') {
            ++in.scan;
            if (--repeat_count > 0) {
                count_repeat_turn(in);
                in.scan = return_point;
            }
        } else {
            const int16_t period = read_int_argument(in);
            if (*in.scan == ',') {
                ++in.scan;
                const int16_t d = read_int_argument(in);
                duration_units = d < 0 ? int16_t(1) : d;
            }
            // A character that no number can start with reads as -9999
            // without being consumed; repeating it would never end.
            if (in.scan == item_start && *in.scan != ';' && *in.scan != 0) break;
            play_note(in, period, duration_units, speaker_port_value, timer);
        }
        if (*in.scan == ';') ++in.scan;
    }
    ports.out(kSpeakerGatePort, speaker_port_value);
}

}  // namespace lectern
