/*
 * Checks the BIOS keyboard ring kept in the BIOS data area: reset sets its start, end, head and
 * tail words, push and pop move tail and head two bytes at a time and wrap at the end, unread
 * steps the head back, and pointers that do not describe a usable ring are replaced by the
 * standard empty one.
 */
#include <gtest/gtest.h>

#include "platform/bios_data.h"
#include "platform/keyboard.h"

namespace lectern {
namespace {

class KeyboardTest : public ::testing::Test {
  protected:
    // Each test starts from the standard ring, whatever the memory held before.
    void SetUp() override { keyboard.reset(); }
    uint16_t head() const { return memory.read16(bda::kSegment, bda::kKeyboardHead); }
    Memory memory;
    Keyboard keyboard{memory};
};

TEST_F(KeyboardTest, ResetLeavesAnEmptyRingAtTheBiosPlace) {
    EXPECT_TRUE(keyboard.empty());
    EXPECT_EQ(memory.read16(bda::kSegment, bda::kKeyboardStart), 0x1E);
    EXPECT_EQ(memory.read16(bda::kSegment, bda::kKeyboardEnd), 0x3E);
    EXPECT_EQ(head(), 0x1E);
    EXPECT_EQ(memory.read16(bda::kSegment, bda::kKeyboardTail), 0x1E);
}

// The ring runs from 0x1E to 0x3E, 32 bytes or 16 two-byte slots; one slot stays free so that a
// full ring differs from an empty one, which leaves room for 15 keys.
TEST_F(KeyboardTest, HoldsFifteenKeysInOrderAndRefusesTheSixteenth) {
    for (uint16_t i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.push(uint16_t(0x1E00 + i))) << i;
    EXPECT_FALSE(keyboard.push(0x2222));
    for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(keyboard.pop(), 0x1E00 + i);
    EXPECT_TRUE(keyboard.empty());
}

TEST_F(KeyboardTest, KeysWrapAroundTheEndOfTheRing) {
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(keyboard.push(uint16_t(round)));
        ASSERT_TRUE(keyboard.push(uint16_t(round + 1000)));
        EXPECT_EQ(keyboard.peek(), round);
        EXPECT_EQ(keyboard.pop(), round);
        EXPECT_EQ(keyboard.pop(), round + 1000);
    }
    EXPECT_TRUE(keyboard.empty());
}

TEST_F(KeyboardTest, UnreadReoffersTheLastKeyAlsoAcrossTheWrap) {
    // Walk the head to the last slot, so the next read comes from there and
    // leaves the head back at the start.
    for (int i = 0; i < 15; ++i) {
        keyboard.push(0);
        keyboard.pop();
    }
    // 15 reads move the head 30 bytes: 0x1E + 30 = 0x3C, the last slot before the end at 0x3E.
    ASSERT_EQ(head(), 0x3C);
    keyboard.push(0x1E61);
    EXPECT_EQ(keyboard.pop(), 0x1E61);
    ASSERT_EQ(head(), 0x1E);
    keyboard.unread();
    EXPECT_EQ(head(), 0x3C);
    EXPECT_FALSE(keyboard.empty());
    EXPECT_EQ(keyboard.pop(), 0x1E61);

    keyboard.push(0x3062);
    EXPECT_EQ(keyboard.pop(), 0x3062);
    keyboard.unread();
    EXPECT_EQ(keyboard.pop(), 0x3062);
    EXPECT_TRUE(keyboard.empty());
}

TEST_F(KeyboardTest, BrokenPointersLeaveAnEmptyStandardRingAndARelocatedOneWorks) {
    struct Case {
        uint16_t start, end, head, tail;
        bool sound;
    };
    // Only the last case is a usable ring: its head at 0xBE is the last slot, so reads take 0xBE
    // and then wrap to 0xA0, meeting the tail at 0xA2 after two keys.
    for (const Case& c : {Case{0x00, 0x08, 0x00, 0x08, false},   // tail at the end: never met
                          Case{0x1E, 0x3E, 0x1F, 0x21, false},   // odd
                          Case{0x3E, 0x1E, 0x20, 0x22, false},   // start above end
                          Case{0x1E, 0x3E, 0x40, 0x20, false},   // head outside the ring
                          Case{0xF0, 0x110, 0xF0, 0xF2, false},  // past the data area
                          Case{0xA0, 0xC0, 0xBE, 0xA2, true}}) {
        memory.write16(bda::kSegment, bda::kKeyboardStart, c.start);
        memory.write16(bda::kSegment, bda::kKeyboardEnd, c.end);
        memory.write16(bda::kSegment, bda::kKeyboardHead, c.head);
        memory.write16(bda::kSegment, bda::kKeyboardTail, c.tail);
        // Flushing as W: does ends either way.
        int keys = 0;
        // The cap of 1000 reads stops the loop if a broken ring never became empty.
        while (!keyboard.empty() && keys < 1000) {
            keyboard.pop();
            ++keys;
        }
        EXPECT_EQ(keys, c.sound ? 2 : 0) << c.start << "," << c.end;
        EXPECT_EQ(memory.read16(bda::kSegment, bda::kKeyboardStart), c.sound ? c.start : 0x1E);
        EXPECT_EQ(head(), c.sound ? c.tail : 0x1E);
    }
}

}  // namespace
}  // namespace lectern
