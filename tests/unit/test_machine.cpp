/*
 * Checks that a Machine built from a MachineConfig lays out memory the way a PC of that size
 * would: memory_kb bounds the data segment, the DOS arena and the memory word in the BIOS data
 * area. It also checks the ROM model byte, the equipment word, the font vector, and a tick count
 * in the data area that follows the clock. config_with gives every test the same start ticks, date
 * and virtual time, so only the tests' own clock calls move time and tick counts come out exact.
 * The last tests turn tick counts into clock deadlines, including one that crosses midnight.
 */
#include <gtest/gtest.h>

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace lectern {
namespace {

MachineConfig config_with(unsigned memory_kb) {
    MachineConfig config;
    config.memory_kb = memory_kb;
    config.start_ticks = 0x1234;
    config.date = Date{1990, 1, 1};
    config.virtual_time = true;
    return config;
}

TEST(MachineTest, MemorySizeBoundsTheDataSegmentAndTheArena) {
    struct Case {
        unsigned memory_kb;
        uint32_t data_segment_size;
        uint16_t largest_block;  // one paragraph of the arena is a block header
        uint16_t bda_kb;
    };
    // Each KB is 64 paragraphs, so 96 KB ends at segment 0x1800 and 640 KB at 0xA000. 1024 KB is
    // held to 640 in both the arena and the data area word. At 64 KB the data segment shrinks to
    // 0xE000 bytes and no arena is left; at 8 KB there is no data segment at all.
    for (const Case& c :
         {Case{640, 0x10000, 0xA000 - kArenaStart - 1, 640},
          Case{1024, 0x10000, 0xA000 - kArenaStart - 1, 640}, Case{96, 0x10000, 0x1800 - kArenaStart - 1, 96},
          Case{64, 0xE000, 0, 64}, Case{8, 0, 0, 8}}) {
        Machine machine(config_with(c.memory_kb));
        EXPECT_EQ(machine.data_segment_size(), c.data_segment_size) << c.memory_kb;
        EXPECT_EQ(machine.dos.largest_free(), c.largest_block) << c.memory_kb;
        EXPECT_EQ(machine.memory.read16(bda::kSegment, bda::kMemoryKb), c.bda_kb);
    }
}

TEST(MachineTest, StartsWithTheRomAndBiosDataOfAColourAtClassPc) {
    Machine machine(config_with(640));
    EXPECT_EQ(machine.memory.read8(0xF000, kModelByteOffset), kMachineModel);
    // Bits 4 and 5 of the equipment word give the initial video mode; 0x20 is the 80-column colour
    // setting.
    EXPECT_EQ(machine.memory.read16(bda::kSegment, bda::kEquipment) & 0x30, 0x20);
    // Vector 0x1F points at the card's patterns of codes 128-255.
    const uint16_t offset = machine.memory.read16(0, 0x1F * 4);
    const uint16_t segment = machine.memory.read16(0, 0x1F * 4 + 2);
    uint8_t pattern[8];
    // Code 219 is the 91st pattern past 128, at 8 bytes each, so its rows start at offset + 728.
    machine.memory.read_block(segment, uint16_t(offset + (219 - 128) * 8), pattern, 8);
    for (uint8_t row : pattern) EXPECT_EQ(row, 0xFF);  // the solid block
    EXPECT_TRUE(machine.keyboard.empty());
    EXPECT_TRUE(machine.video.is_text_mode());
    EXPECT_EQ(machine.read_ticks(), 0x1234u);
    machine.clock.advance_ms(1000);
    // A read of the data area sees the count without a call of the service.
    EXPECT_EQ(machine.memory.read16(bda::kSegment, bda::kTickCount), 0x1234 + 18);
    EXPECT_EQ(machine.read_ticks(), 0x1234u + 18);
}

TEST(MachineTest, TheMidnightFlagIsSetOncePerMidnightWhateverReadsIt) {
    MachineConfig config = config_with(640);
    // Two ticks before the end of the day, one second of 18 ticks carries the count past midnight
    // to 16, and the fifth byte from the count's start, the flag, becomes 1.
    config.start_ticks = kTicksPerDay - 2;
    Machine machine(config);
    uint8_t bytes[5];
    machine.memory.read_block(bda::kSegment, bda::kTickCount, bytes, 5);
    // Only the low byte of the four-byte count is compared.
    EXPECT_EQ(bytes[0], uint8_t(kTicksPerDay - 2));
    EXPECT_EQ(bytes[4], 0);
    machine.clock.advance_ms(1000);
    machine.memory.read_block(bda::kSegment, bda::kTickCount, bytes, 5);
    EXPECT_EQ(bytes[0], 16);
    EXPECT_EQ(bytes[4], 1);
    // Cleared by its reader, it stays clear until the next midnight.
    machine.memory.write8(bda::kSegment, bda::kMidnight, 0);
    // One more second ends well before the next midnight, so the flag is not set again.
    machine.clock.advance_ms(1000);
    EXPECT_EQ(machine.memory.read8(bda::kSegment, bda::kMidnight), 0);
}

TEST(MachineTest, TickDeadlinesCountOnFromTheTicksRead) {
    Machine machine(config_with(640));
    machine.clock.advance_ms(100);
    const uint32_t start = machine.read_ticks();
    machine.clock.advance_ms(5000);
    // The deadline is fixed by `start`, not by the moment it is asked for.
    const uint64_t deadline = machine.deadline_after_ticks(start, 182);
    // After 100 ms the count is one tick past start_ticks, so `start` is tick 1 and the deadline
    // falls where tick 183 begins; zero ticks gives tick 1 itself.
    EXPECT_EQ(deadline, machine.clock.ms_at_ticks_since_start(1 + 182));
    EXPECT_EQ(machine.deadline_after_ticks(start, 0), machine.clock.ms_at_ticks_since_start(1));
}

TEST(MachineTest, TickDeadlinesSpanMidnight) {
    MachineConfig config = config_with(640);
    config.start_ticks = kTicksPerDay - 5;
    Machine machine(config);
    const uint32_t start = machine.read_ticks();
    // Ten ticks from kTicksPerDay - 5 wrap the count to 5 and move the clock's date on to the
    // second day.
    machine.sleep_until(machine.deadline_after_ticks(start, 10));
    EXPECT_EQ(machine.read_ticks(), 5u);
    EXPECT_EQ(machine.clock.date().day, 2);
}

}  // namespace
}  // namespace lectern
