// The real-mode address space of the virtual PC: 1 MiB addressed as
// segment:offset, wrapping at 1 MiB as on an 8086.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/zeroed_block.h"

namespace lectern {

constexpr uint32_t kMemorySize = 1u << 20;
// Slack past 1 MiB so that a pointer to segment:0 may be indexed with any
// 16-bit offset without a wrap check; the slack mirrors nothing and is only
// reached by segments above F000, which the interpreter never uses for data.
constexpr uint32_t kMemorySlack = 0x10000;

inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((uint32_t(segment) << 4) + offset) & (kMemorySize - 1);
}

// Byte-wide hooks for a window of the address space that a device decodes
// itself (the EGA planes at A000). Without hooks the window is plain RAM.
struct MemoryWindow {
    uint32_t first = 0, last = 0;  // inclusive linear range
    std::function<uint8_t(uint32_t)> read;
    std::function<void(uint32_t, uint8_t)> write;
};

// A few bytes that a device keeps up to date only when someone looks: the
// callback runs before any read of them through this interface (the BIOS
// tick count, which a timer would otherwise have to write 18 times a
// second).
struct ReadWatch {
    uint32_t first = 0, count = 0;  // linear range; count 0 watches nothing
    std::function<void()> before_read;
};

class Memory {
  public:
    Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    uint8_t read8(uint16_t segment, uint16_t offset) const { return read_linear(linear(segment, offset)); }
    void write8(uint16_t segment, uint16_t offset, uint8_t value) { write_linear(linear(segment, offset), value); }
    uint16_t read16(uint16_t segment, uint16_t offset) const {
        return uint16_t(read8(segment, offset) | (read8(segment, uint16_t(offset + 1)) << 8));
    }
    void write16(uint16_t segment, uint16_t offset, uint16_t value) {
        write8(segment, offset, uint8_t(value));
        write8(segment, uint16_t(offset + 1), uint8_t(value >> 8));
    }

    uint8_t read_linear(uint32_t address) const {
        address &= kMemorySize - 1;
        if (window_.read && address >= window_.first && address <= window_.last) return window_.read(address);
        if (address - watch_.first < watch_.count) [[unlikely]]
            watch_.before_read();
        return bytes_.data()[address];
    }
    void write_linear(uint32_t address, uint8_t value) {
        ++generation_;
        address &= kMemorySize - 1;
        if (window_.write && address >= window_.first && address <= window_.last) {
            window_.write(address, value);
            return;
        }
        bytes_.data()[address] = value;
    }

    // Copies that go through the device window byte by byte.
    void read_block(uint16_t segment, uint16_t offset, uint8_t* dest, uint32_t count) const;
    void write_block(uint16_t segment, uint16_t offset, const uint8_t* src, uint32_t count);

    // Direct access for RAM regions (program blocks, the data segment, the
    // BIOS data area, B800). Never use it for the device window.
    uint8_t* at(uint16_t segment) { return bytes_.data() + (uint32_t(segment) << 4); }
    const uint8_t* at(uint16_t segment) const { return bytes_.data() + (uint32_t(segment) << 4); }
    uint8_t* raw() { return bytes_.data(); }

    void set_window(MemoryWindow window) { window_ = std::move(window); }
    void set_read_watch(ReadWatch watch) { watch_ = std::move(watch); }

    // Grows with every write made through this interface (not through at()),
    // so a reader that keeps a copy of some bytes can tell when it must look
    // again.
    uint64_t generation() const { return generation_; }

  private:
    ZeroedBlock<uint8_t> bytes_;
    MemoryWindow window_;
    ReadWatch watch_;
    uint64_t generation_ = 0;
};

}  // namespace lectern
