#include "values/memory_pool.h"

namespace lectern {

// Each block is a 2-byte header followed by its bytes. The header holds the
// block's whole size (even, header included) with bit 0 set while in use.
namespace {
constexpr uint32_t kHeader = 2;
constexpr uint16_t kUsed = 1;
}  // namespace

uint16_t MemoryPool::header(uint32_t at) const { return uint16_t(base_[at] | (base_[at + 1] << 8)); }

void MemoryPool::set_header(uint32_t at, uint16_t value) {
    base_[at] = uint8_t(value);
    base_[at + 1] = uint8_t(value >> 8);
}

void MemoryPool::init(uint8_t* base, uint32_t start, uint32_t end) {
    base_ = base;
    start_ = (start + 1) & ~1u;
    end_ = end & ~1u;
    if (end_ > 0xFFFE) end_ = 0xFFFE;  // offsets and sizes stay 16-bit
    if (end_ < start_ + 2 * kHeader) {
        end_ = start_;
        return;
    }
    // One free block per 0xFFFE bytes would be needed only above 64 KiB.
    set_header(start_, uint16_t(end_ - start_));
}

uint16_t MemoryPool::allocate(uint32_t size) {
    uint32_t need = (size + kHeader + 1) & ~1u;
    if (need < kHeader + 2) need = kHeader + 2;
    for (uint32_t at = start_; at < end_;) {
        uint16_t h = header(at);
        uint32_t block = h & ~kUsed;
        if (block == 0) break;  // damaged chain: refuse rather than loop
        if (!(h & kUsed)) {
            // Merge following free blocks into this one.
            while (at + block < end_ && !(header(at + block) & kUsed) && (header(at + block) & ~kUsed)) {
                block += header(at + block) & ~kUsed;
            }
            set_header(at, uint16_t(block));
            if (block >= need) {
                if (block - need >= kHeader + 2) {
                    set_header(at + need, uint16_t(block - need));
                    block = need;
                }
                set_header(at, uint16_t(block | kUsed));
                return uint16_t(at + kHeader);
            }
        }
        at += block;
    }
    return 0;
}

void MemoryPool::release(uint16_t block) {
    uint32_t at = uint32_t(block) - kHeader;
    if (block < start_ + kHeader || at >= end_) return;
    // Walk the chain so that only real block starts are released.
    for (uint32_t p = start_; p < end_;) {
        uint16_t h = header(p);
        uint32_t size = h & ~kUsed;
        if (size == 0) return;
        if (p == at) {
            set_header(p, uint16_t(size));
            return;
        }
        if (p > at) return;
        p += size;
    }
}

}  // namespace lectern
