// The PC speaker: channel 2 of the 8253/8254 timer (control port 0x43,
// counter port 0x42) and the speaker gate on port 0x61 of an AT-class
// machine. While gate bit 0 (timer 2 counts) and bit 1 (speaker connected)
// are both set and the counter runs as a square-wave or rate generator, the
// speaker sounds 1,193,182 / divisor Hz; otherwise it is silent.
//
// Every change of what the speaker sounds becomes a ToneEvent stamped with
// the machine clock. Listeners (the host's audio output) hear each change as
// it happens; when asked, the device also keeps a record of them for the
// WAV file written at the end of a run.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"

namespace lectern {

constexpr uint32_t kTimerInputHz = 1193182;
constexpr uint16_t kTimerCounter2Port = 0x42;
constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kSpeakerGatePort = 0x61;

struct ToneEvent {
    uint64_t time_ms = 0;       // machine clock, ms since start-up
    double frequency_hz = 0.0;  // 0: silence
};

class ToneListener {
  public:
    virtual ~ToneListener() = default;
    virtual void tone_changed(const ToneEvent& event) = 0;
    // The machine is shutting down: release whatever the listener holds.
    virtual void speaker_stopped() {}
};

class Speaker {
  public:
    explicit Speaker(const Clock& clock) : clock_(clock) {}
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Puts the device on ports 0x42, 0x43 and 0x61.
    void claim_ports(Ports& ports);

    void write_control(uint8_t value);  // port 0x43
    void write_counter(uint8_t value);  // port 0x42
    uint8_t read_counter();             // port 0x42
    void write_gate(uint8_t value);     // port 0x61
    uint8_t read_gate();                // port 0x61

    // What sounds now: the square wave's frequency, 0 for silence.
    double frequency_hz() const { return sounding_hz_; }

    void add_listener(ToneListener* listener);
    void remove_listener(ToneListener* listener);

    // Keep every change from now on, for a recording of the whole run.
    void keep_record() { keeping_record_ = true; }
    // The changes so far, in time order. Several changes within the same
    // millisecond leave only the last; a change back to what sounded
    // before is dropped.
    const std::vector<ToneEvent>& record() const { return record_; }

    // The machine stops: listeners let go of their devices.
    void stop();
    // The user paused the lesson: listeners hear silence until the pause
    // ends and the tone that sounds then. The record is not touched.
    void pause_listeners(bool paused);

  private:
    enum class Access : uint8_t { latch, low_only, high_only, low_then_high };

    bool counter_makes_tone() const;
    void update();

    const Clock& clock_;
    // Timer channel 2 as last programmed.
    Access access_ = Access::low_then_high;
    uint8_t mode_ = 3;
    bool bcd_ = false;
    uint16_t count_ = 0;          // as written
    uint32_t divisor_ = 0x10000;  // what the counter divides by
    bool counter_loaded_ = false;  // a count has been written since the control word
    bool expect_high_byte_ = false;
    uint8_t pending_low_byte_ = 0;
    bool read_high_byte_ = false;
    // Port 0x61: bits 0-3 as written; bit 4 (memory refresh) and bit 5
    // (timer 2 output) are status bits that change on their own.
    uint8_t gate_bits_ = 0;
    bool refresh_toggle_ = false;
    bool output_toggle_ = false;
    bool gate_opened_since_load_ = false;

    double sounding_hz_ = 0.0;
    std::vector<ToneListener*> listeners_;
    bool keeping_record_ = false;
    std::vector<ToneEvent> record_;
};

}  // namespace lectern
