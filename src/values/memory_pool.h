// The interpreter's heap inside its data segment: the fixed tables are taken
// from it at start-up, and D:, F: and the mem probe use what remains. Blocks
// are addressed by their 16-bit offset; first fit, neighbours merged.
#pragma once
#include <cstdint>

namespace lectern {

class MemoryPool {
  public:
    // The pool covers [start, end) of the segment at `base`.
    void init(uint8_t* base, uint32_t start, uint32_t end);
    // Offset of a block of at least `size` bytes, or 0 when none is free.
    uint16_t allocate(uint32_t size);
    // Blocks not handed out by allocate are ignored.
    void release(uint16_t block);

  private:
    uint16_t header(uint32_t at) const;
    void set_header(uint32_t at, uint16_t value);
    uint8_t* base_ = nullptr;
    uint32_t start_ = 0, end_ = 0;
};

}  // namespace lectern
