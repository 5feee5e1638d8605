/*
 * Drives the speaker model through its ports: control words and counts written to timer channel 2
 * on 0x43 and 0x42, together with the gate bits on 0x61, decide the tone that frequency_hz
 * reports. Bench puts a Speaker on its own Ports with a virtual Clock, so each test moves time by
 * hand. Recorder collects the listener callbacks, each change reported at the clock's time; a
 * record of changes is kept only after keep_record. The last test checks that a Machine puts its
 * speaker on the same ports.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/speaker.h"

namespace lectern {
namespace {

using PortWrite = std::pair<uint16_t, uint8_t>;

struct Bench {
    // Start 0 and virtual time make event times equal the ms values the tests advance to.
    Clock clock{0, Date{}, true};
    Ports ports;
    Speaker speaker{clock};
    // The speaker is put on the ports before any test writes to them.
    Bench() { speaker.claim_ports(ports); }
    void write(const std::vector<PortWrite>& writes) {
        for (const auto& [port, value] : writes) ports.out(port, value);
    }
};

struct Recorder : ToneListener {
    std::vector<ToneEvent> events;
    int stops = 0;
    void tone_changed(const ToneEvent& event) override { events.push_back(event); }
    void speaker_stopped() override { ++stops; }
};

TEST(SpeakerTest, SoundsOnlyWhileBothGateBitsAreSetAndTheCounterRepeats) {
    struct Case {
        const char* what;
        std::vector<PortWrite> writes;
        double frequency_hz;
    };
    // 0xB6 selects channel 2, low byte then high byte, mode 3; 0x96 then 0x0A load 0x0A96 = 2710,
    // and 1193182 Hz / 2710 is about 440 Hz.
    const Case cases[] = {
        {"mode 3, divisor 2710", {{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}}, 1193182.0 / 2710},
        {"gate opened first", {{0x61, 0x03}, {0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}}, 1193182.0 / 2710},
        {"timer bit only", {{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x01}}, 0},
        {"speaker bit only", {{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x02}}, 0},
        {"gate closed again", {{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}, {0x61, 0x00}}, 0},
        {"count 0 is 65536", {{0x43, 0xB6}, {0x42, 0}, {0x42, 0}, {0x61, 0x03}}, 1193182.0 / 65536},
        {"low byte only", {{0x43, 0x96}, {0x42, 100}, {0x61, 0x03}}, 1193182.0 / 100},
        {"high byte only", {{0x43, 0xA6}, {0x42, 0x10}, {0x61, 0x03}}, 1193182.0 / 0x1000},
        {"rate generator", {{0x43, 0xB4}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}}, 1193182.0 / 2710},
        {"mode 7 is mode 3", {{0x43, 0xBE}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}}, 1193182.0 / 2710},
        {"BCD count 1000", {{0x43, 0xB7}, {0x42, 0x00}, {0x42, 0x10}, {0x61, 0x03}}, 1193182.0 / 1000},
        {"one-shot mode 0", {{0x43, 0xB0}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}}, 0},
        {"half a count", {{0x43, 0xB6}, {0x42, 0x96}, {0x61, 0x03}}, 0},
        {"no count yet", {{0x43, 0xB6}, {0x61, 0x03}}, 0},
        {"other channels untouched",
         {{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x43, 0x36}, {0x43, 0x54}, {0x61, 0x03}},
         1193182.0 / 2710},
        {"new control word stops the tone",
         {{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}, {0x43, 0xB6}}, 0},
    };
    // A fresh Bench for each case, so no count or gate state carries from one case to the next.
    for (const Case& c : cases) {
        Bench bench;
        bench.write(c.writes);
        // 0x96 loads the low byte only and 0xA6 the high byte only, so 0x10 counts as 0x1000; 0xB7
        // takes the count as BCD, 0x1000 as 1000. Modes 2, 3 and 7 sound, while one-shot mode 0,
        // half a count or no count give silence.
        EXPECT_DOUBLE_EQ(bench.speaker.frequency_hz(), c.frequency_hz) << c.what;
    }
}

TEST(SpeakerTest, ReportsEachChangeAtTheClocksTime) {
    Bench bench;
    Recorder listener;
    bench.speaker.add_listener(&listener);
    bench.write({{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}});
    bench.clock.advance_to_ms(10);
    bench.write({{0x61, 0x03}});
    bench.clock.advance_to_ms(20);
    // The same count again changes nothing; half of a new count neither.
    bench.write({{0x42, 0x96}, {0x42, 0x0A}, {0x42, 0x2C}});
    bench.clock.advance_to_ms(30);
    bench.write({{0x42, 0x01}});  // 0x012C = 300
    bench.clock.advance_to_ms(45);
    // Closing the gate twice gives one event at 45 ms; stop() then brings the one speaker_stopped
    // call.
    bench.write({{0x61, 0x00}, {0x61, 0x00}});
    bench.speaker.stop();

    // The count written at 0 ms makes no event because the gate is still closed; opening it at 10
    // ms is the first change.
    const std::vector<std::pair<uint64_t, double>> expected = {
        {10, 1193182.0 / 2710}, {30, 1193182.0 / 300}, {45, 0.0}};
    ASSERT_EQ(listener.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listener.events[i].time_ms, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(listener.events[i].frequency_hz, expected[i].second) << i;
    }
    EXPECT_EQ(listener.stops, 1);
    EXPECT_TRUE(bench.speaker.record().empty()) << "nothing is kept unless asked for";
}

TEST(SpeakerTest, RecordKeepsOnlyTheLastChangeOfEachMillisecond) {
    Bench bench;
    bench.speaker.keep_record();
    bench.write({{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}});
    bench.clock.advance_to_ms(110);
    // S: ends one note and starts the next of the same pitch at once.
    bench.write({{0x61, 0x00}, {0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}});
    bench.clock.advance_to_ms(220);
    bench.write({{0x61, 0x00}, {0x43, 0xB6}, {0x42, 0x2C}, {0x42, 0x01}, {0x61, 0x03}});
    bench.clock.advance_to_ms(250);
    bench.write({{0x61, 0x00}});

    // Changes in one millisecond collapse to the last: at 110 ms the tone stops and restarts at
    // the same pitch, so nothing is recorded; at 220 ms only the new pitch of 300 stays.
    const std::vector<std::pair<uint64_t, double>> expected = {
        {0, 1193182.0 / 2710}, {220, 1193182.0 / 300}, {250, 0.0}};
    const std::vector<ToneEvent>& record = bench.speaker.record();
    ASSERT_EQ(record.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(record[i].time_ms, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(record[i].frequency_hz, expected[i].second) << i;
    }
}

TEST(SpeakerTest, GatePortReadsBackItsControlBitsBesideTheStatusBits) {
    Bench bench;
    // Writing 0xFF sets all four low control bits, and each read gives them back unchanged.
    bench.write({{0x61, 0xFF}});
    const uint8_t first = bench.ports.in(0x61);
    const uint8_t second = bench.ports.in(0x61);
    EXPECT_EQ(first & 0x0F, 0x0F);
    EXPECT_EQ(second & 0x0F, 0x0F);
    EXPECT_EQ(first & 0xC0, 0) << "no parity or channel check errors";
    EXPECT_NE(first & 0x10, second & 0x10) << "the refresh bit changes between reads";
    EXPECT_EQ(bench.ports.in(0x43), 0xFF) << "the control register cannot be read";

    // Timer 2's output in mode 0 is low from the control word until the
    // count has run out with the gate open.
    bench.write({{0x61, 0x00}, {0x43, 0xB0}});
    EXPECT_EQ(bench.ports.in(0x61) & 0x20, 0);
    // Low byte 0x10 then high byte 0x00 load a count of 16, but with the gate closed the output
    // stays low.
    bench.write({{0x42, 0x10}, {0x42, 0x00}});
    EXPECT_EQ(bench.ports.in(0x61) & 0x20, 0);
    bench.write({{0x61, 0x01}});
    // With gate bit 0 set, bit 5 reads high, yet mode 0 gives no tone.
    EXPECT_EQ(bench.ports.in(0x61) & 0x20, 0x20);
    EXPECT_EQ(bench.speaker.frequency_hz(), 0.0);
}

TEST(SpeakerTest, CounterReadsBackTheCountLowByteFirst) {
    Bench bench;
    bench.write({{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}});
    // Each read returns the next byte of the count, low then high, then starts again at the low
    // byte.
    EXPECT_EQ(bench.ports.in(0x42), 0x96);
    EXPECT_EQ(bench.ports.in(0x42), 0x0A);
    EXPECT_EQ(bench.ports.in(0x42), 0x96);
}

TEST(SpeakerTest, MachinePutsTheSpeakerOnItsPorts) {
    MachineConfig config;
    config.start_ticks = 0;
    config.date = Date{1990, 1, 1};
    config.virtual_time = true;
    Machine machine(config);
    // Both gate bits are clear after the Machine is built.
    EXPECT_EQ(machine.ports.in(0x61) & 0x03, 0) << "the speaker is off at power-on";
    for (const PortWrite& write : std::vector<PortWrite>{{0x43, 0xB6}, {0x42, 0x96}, {0x42, 0x0A}, {0x61, 0x03}})
        machine.ports.out(write.first, write.second);
    EXPECT_DOUBLE_EQ(machine.speaker.frequency_hz(), 1193182.0 / 2710);
}

}  // namespace
}  // namespace lectern
