#include "platform/keyboard.h"

#include "platform/bios_data.h"

namespace lectern {

namespace {
// A PC BIOS puts its 16-entry ring right after the head and tail words.
constexpr uint16_t kBufferStart = bda::kKeyboardBuffer;
constexpr uint16_t kBufferEnd = bda::kKeyboardBuffer + 32;
// Where a relocated ring may lie: the rest of the BIOS data area.
constexpr uint16_t kRegionFirst = bda::kKeyboardBuffer;
constexpr uint16_t kRegionEnd = 0x100;
}  // namespace

// The BIOS data area is plain RAM: read it directly, since key_ready runs on
// every jump.
uint16_t Keyboard::word(uint16_t offset) const {
    const uint8_t* bda = memory_.at(bda::kSegment);
    return uint16_t(bda[offset] | (bda[offset + 1] << 8));
}
void Keyboard::set_word(uint16_t offset, uint16_t value) { memory_.write16(bda::kSegment, offset, value); }

void Keyboard::reset() {
    set_word(bda::kKeyboardStart, kBufferStart);
    set_word(bda::kKeyboardEnd, kBufferEnd);
    set_word(bda::kKeyboardHead, kBufferStart);
    set_word(bda::kKeyboardTail, kBufferStart);
}

bool Keyboard::keep_ring_sound() {
    const uint16_t start = word(bda::kKeyboardStart), end = word(bda::kKeyboardEnd);
    const uint16_t head = word(bda::kKeyboardHead), tail = word(bda::kKeyboardTail);
    // With all four even and head and tail inside [start, end), the head
    // steps through every slot and so meets the tail.
    const bool sound = start >= kRegionFirst && end <= kRegionEnd && start < end &&
                       ((start | end | head | tail) & 1) == 0 && head >= start && head < end &&
                       tail >= start && tail < end;
    if (!sound) reset();
    return sound;
}

bool Keyboard::push(uint16_t key_word) {
    keep_ring_sound();
    const uint16_t tail = word(bda::kKeyboardTail);
    uint16_t next = uint16_t(tail + 2);
    if (next >= word(bda::kKeyboardEnd)) next = word(bda::kKeyboardStart);
    // One slot always stays free so that head == tail means empty.
    if (next == word(bda::kKeyboardHead)) return false;
    set_word(tail, key_word);
    set_word(bda::kKeyboardTail, next);
    return true;
}

uint16_t Keyboard::peek() {
    keep_ring_sound();
    return word(word(bda::kKeyboardHead));
}

uint16_t Keyboard::pop() {
    keep_ring_sound();
    const uint16_t head = word(bda::kKeyboardHead);
    const uint16_t key_word = word(head);
    uint16_t next = uint16_t(head + 2);
    if (next >= word(bda::kKeyboardEnd)) next = word(bda::kKeyboardStart);
    set_word(bda::kKeyboardHead, next);
    return key_word;
}

void Keyboard::unread() {
    keep_ring_sound();
    uint16_t head = word(bda::kKeyboardHead);
    if (head == word(bda::kKeyboardStart)) head = word(bda::kKeyboardEnd);
    set_word(bda::kKeyboardHead, uint16_t(head - 2));
}

}  // namespace lectern
