/*
 * Checks how a KeyFeed passes scripted and typed keys into the machine's BIOS keyboard buffer:
 * scripted keys go only when the program waits for a key, a scripted wait holds back every later
 * key until the clock reaches it, and typed keys stay queued while the buffer is full.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/key_feed.h"
#include "platform/machine.h"

namespace lectern {
namespace {

MachineConfig virtual_machine() {
    MachineConfig config;
    config.virtual_time = true;
    return config;
}

TEST(KeyFeedTest, ScriptedKeysFirstWhenTheProgramWaitsThenTypedKeys) {
    Machine machine(virtual_machine());
    std::string error;
    KeyFeed feed(*parse_key_script("a{wait 100}b", &error));
    feed.add(0x2E63);  // the user types c meanwhile

    feed.deliver(machine, false);  // a poll, not a wait: nothing yet
    EXPECT_TRUE(machine.keyboard.empty());
    feed.deliver(machine, true);
    ASSERT_FALSE(machine.keyboard.empty());
    EXPECT_EQ(machine.keyboard.pop(), 0x1E61);

    // The wait counts from the virtual clock's start, so the next scripted key is due at 100 ms;
    // until then even the typed key is held back.
    ASSERT_TRUE(feed.script_due_ms());
    EXPECT_EQ(*feed.script_due_ms(), 100u);
    feed.deliver(machine, true);
    EXPECT_TRUE(machine.keyboard.empty());
    machine.clock.advance_to_ms(100);
    feed.deliver(machine, true);
    // The script is used up: the typed key follows at once.
    EXPECT_EQ(machine.keyboard.pop(), 0x3062);
    EXPECT_EQ(machine.keyboard.pop(), 0x2E63);
    EXPECT_FALSE(feed.script_due_ms());
}

TEST(KeyFeedTest, TypedKeysWaitWhileTheBiosBufferIsFull) {
    Machine machine(virtual_machine());
    KeyFeed feed;
    for (uint16_t k = 1; k <= 20; ++k) feed.add(k);
    feed.deliver(machine, false);
    int taken = 0;
    while (!machine.keyboard.empty()) {
        EXPECT_EQ(machine.keyboard.pop(), ++taken);
    }
    // Keys 16 to 20 stay in the feed and go in on the next delivery.
    EXPECT_EQ(taken, 15);  // a PC's buffer holds 15 keys
    EXPECT_TRUE(feed.has_typed_keys());
    feed.deliver(machine, false);
    while (!machine.keyboard.empty()) EXPECT_EQ(machine.keyboard.pop(), ++taken);
    EXPECT_EQ(taken, 20);
    EXPECT_FALSE(feed.has_typed_keys());
}

}  // namespace
}  // namespace lectern
