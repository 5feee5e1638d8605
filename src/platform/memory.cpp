#include "platform/memory.h"

namespace lectern {

// Zeroed by the system (platform/zeroed_block.h): clearing 1 MiB by hand
// cost a headless start a third of its time.
Memory::Memory() : bytes_(kMemorySize + kMemorySlack) {}

void Memory::read_block(uint16_t segment, uint16_t offset, uint8_t* dest, uint32_t count) const {
    uint32_t address = linear(segment, offset);
    for (uint32_t i = 0; i < count; ++i) dest[i] = read_linear(address + i);
}

void Memory::write_block(uint16_t segment, uint16_t offset, const uint8_t* src, uint32_t count) {
    ++generation_;
    uint32_t address = linear(segment, offset);
    for (uint32_t i = 0; i < count; ++i) write_linear(address + i, src[i]);
}

}  // namespace lectern
