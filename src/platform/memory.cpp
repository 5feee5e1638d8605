#include "platform/memory.h"

namespace lectern {

Memory::Memory() : bytes_(new uint8_t[kMemorySize + kMemorySlack]()) {}
Memory::~Memory() { delete[] bytes_; }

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
