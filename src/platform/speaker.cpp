// Emulates timer channel 2 of the PC's 8253/8254 and the speaker gate of an
// AT-class machine's port 0x61, as far as a program can hear or see them.
#include "platform/speaker.h"

#include <algorithm>

namespace lectern {

namespace {
// Control word fields (port 0x43).
constexpr uint8_t kSelectCounter2 = 0x80;  // bits 7-6 = 10
constexpr uint8_t kSelectMask = 0xC0;
constexpr uint8_t kGateTimer = 0x01;    // port 0x61 bit 0: timer 2 counts
constexpr uint8_t kGateSpeaker = 0x02;  // port 0x61 bit 1: speaker follows timer 2
constexpr uint8_t kWritableGateBits = 0x0F;  // the rest of port 0x61 is status on an AT
constexpr uint8_t kRefreshBit = 0x10;
constexpr uint8_t kTimer2OutputBit = 0x20;

uint32_t from_bcd(uint32_t count) {
    uint32_t value = 0;
    for (uint32_t scale = 1; count != 0; count >>= 4, scale *= 10) value += std::min(count & 0xF, 9u) * scale;
    return value;
}
}  // namespace

void Speaker::claim_ports(Ports& ports) {
    ports.claim(kTimerCounter2Port, [this] { return read_counter(); }, [this](uint8_t v) { write_counter(v); });
    // The control register cannot be read back: the port floats.
    ports.claim(kTimerControlPort, nullptr, [this](uint8_t v) { write_control(v); });
    ports.claim(kSpeakerGatePort, [this] { return read_gate(); }, [this](uint8_t v) { write_gate(v); });
}

void Speaker::write_control(uint8_t value) {
    // Channels 0 and 1 (the BIOS tick and memory refresh) and the 8254's
    // read-back command are not the speaker's business.
    if ((value & kSelectMask) != kSelectCounter2) return;
    const auto access = Access((value >> 4) & 3);
    if (access == Access::latch) {
        read_high_byte_ = false;
        return;
    }
    // A new control word stops the counter until a new count arrives.
    access_ = access;
    mode_ = uint8_t((value >> 1) & 7);
    bcd_ = (value & 1) != 0;
    counter_loaded_ = false;
    expect_high_byte_ = false;
    read_high_byte_ = false;
    gate_opened_since_load_ = false;
    update();
}

void Speaker::write_counter(uint8_t value) {
    uint32_t count = 0;
    switch (access_) {
        case Access::low_only: count = value; break;
        case Access::high_only: count = uint32_t(value) << 8; break;
        case Access::low_then_high:
        case Access::latch:
            // The count takes effect only when both bytes have been written.
            if (!expect_high_byte_) {
                pending_low_byte_ = value;
                expect_high_byte_ = true;
                return;
            }
            expect_high_byte_ = false;
            count = uint32_t(value) << 8 | pending_low_byte_;
            break;
    }
    count_ = uint16_t(count);
    // A count of 0 is the largest: 65,536 in binary, 10,000 in BCD.
    if (bcd_) {
        divisor_ = count == 0 ? 10000 : from_bcd(count);
    } else {
        divisor_ = count == 0 ? 0x10000 : count;
    }
    counter_loaded_ = true;
    gate_opened_since_load_ = (gate_bits_ & kGateTimer) != 0;
    update();
}

uint8_t Speaker::read_counter() {
    // Reads give the count as loaded: the counter itself runs far faster
    // than any program could follow.
    const uint16_t count = count_;
    bool high = false;
    switch (access_) {
        case Access::low_only: high = false; break;
        case Access::high_only: high = true; break;
        case Access::low_then_high:
        case Access::latch:
            high = read_high_byte_;
            read_high_byte_ = !read_high_byte_;
            break;
    }
    return uint8_t(high ? count >> 8 : count);
}

void Speaker::write_gate(uint8_t value) {
    gate_bits_ = uint8_t(value & kWritableGateBits);
    if ((gate_bits_ & kGateTimer) != 0 && counter_loaded_) gate_opened_since_load_ = true;
    update();
}

uint8_t Speaker::read_gate() {
    // Bit 4 flips with every memory refresh cycle (each 15 us), so any two
    // reads from a program see it change; programs that time themselves on
    // it then never wait for ever.
    refresh_toggle_ = !refresh_toggle_;
    bool output = true;
    if (counter_loaded_ && (gate_bits_ & kGateTimer) != 0 && counter_makes_tone()) {
        // A running square wave is far faster than the reads.
        output_toggle_ = !output_toggle_;
        output = output_toggle_;
    } else if (mode_ == 0) {
        // Mode 0: low from the control word until the count has run out,
        // which takes at most 55 ms once the gate is open.
        output = counter_loaded_ && gate_opened_since_load_;
    }
    return uint8_t(gate_bits_ | (refresh_toggle_ ? kRefreshBit : 0) | (output ? kTimer2OutputBit : 0));
}

bool Speaker::counter_makes_tone() const {
    // Modes 2 and 3 (and their aliases 6 and 7) repeat for ever; the
    // one-shot modes give single edges: clicks, not tones.
    return (mode_ & 2) != 0;
}

void Speaker::update() {
    const bool sounding = (gate_bits_ & (kGateTimer | kGateSpeaker)) == (kGateTimer | kGateSpeaker) &&
                          counter_loaded_ && counter_makes_tone();
    const double hz = sounding ? double(kTimerInputHz) / double(divisor_) : 0.0;
    if (hz == sounding_hz_) return;
    sounding_hz_ = hz;
    const ToneEvent event{clock_.now_ms(), hz};
    if (keeping_record_) {
        if (!record_.empty() && record_.back().time_ms == event.time_ms) record_.pop_back();
        const double before = record_.empty() ? 0.0 : record_.back().frequency_hz;
        if (before != hz) record_.push_back(event);
    }
    for (ToneListener* listener : listeners_) listener->tone_changed(event);
}

void Speaker::add_listener(ToneListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void Speaker::remove_listener(ToneListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void Speaker::pause_listeners(bool paused) {
    const ToneEvent event{clock_.now_ms(), paused ? 0.0 : sounding_hz_};
    for (ToneListener* listener : listeners_) listener->tone_changed(event);
}

void Speaker::stop() {
    for (ToneListener* listener : listeners_) listener->speaker_stopped();
}

}  // namespace lectern
