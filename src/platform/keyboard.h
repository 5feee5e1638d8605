// The BIOS keyboard ring buffer, kept in the BIOS data area exactly as a
// PC keeps it: 16-bit key words (scan code * 256 + character) between the
// start and end words, read at the head and written at the tail. Stepping
// the head back re-offers the key read last.
//
// A program may write over the four pointers. Pointers that no BIOS would
// have set (outside the data area's 256 bytes after the head and tail words,
// odd, start not below end, head or tail outside the ring) would make the
// head run round the ring without ever meeting the tail, and every key read
// or flush spin for good; the ring is then taken as empty with the standard
// pointers restored, as a BIOS that checks its data does.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/memory.h"

namespace lectern {

class Keyboard {
  public:
    explicit Keyboard(Memory& memory) : memory_(memory) {}
    void reset();                  // empty buffer at 0040:001E..003E
    bool push(uint16_t key_word);  // false when the buffer is full
    bool empty() {
        const uint8_t* head = memory_.at(0x40) + 0x1A;  // head word, then the tail word
        uint16_t head_word, tail_word;
        std::memcpy(&head_word, head, 2);
        std::memcpy(&tail_word, head + 2, 2);
        if (head_word == tail_word) return true;
        return !keep_ring_sound();
    }
    uint16_t peek();  // key word at the head; buffer must not be empty
    uint16_t pop();   // removes the key at the head; buffer must not be empty
    void unread();    // head back by one entry, wrapping start -> end first

  private:
    // Restores the standard ring when the pointers are broken; true when
    // they were sound.
    bool keep_ring_sound();
    uint16_t word(uint16_t offset) const;
    void set_word(uint16_t offset, uint16_t value);
    Memory& memory_;
};

}  // namespace lectern
