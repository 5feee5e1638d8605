/*
 * Checks write_wav by reading back the file it makes. read_wav takes the raw bytes and, past the
 * 44-byte header, little-endian 16-bit samples. look_at sums up a range of those samples as
 * silence or as a tone whose sign changes give its frequency. Each WavWriterTest writes to its own
 * temporary path, removed in TearDown. SquareWaveTest drives SquareWave directly, checking the
 * wave's phase when the pitch changes, repeats, stops or is too high.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/square_wave.h"
#include "host/wav_writer.h"

namespace lectern {
namespace {

// Little-endian, as the RIFF header stores its numbers.
uint32_t read32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t read16(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

struct Wav {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
};

Wav read_wav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Wav wav;
    wav.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A trailing odd byte is skipped.
    for (size_t at = 44; at + 1 < wav.bytes.size(); at += 2) wav.samples.push_back(int16_t(read16(wav.bytes, at)));
    return wav;
}

// Sign changes between non-zero samples in [from, to), and whether any
// sample there is zero.
struct Stretch {
    int sign_changes = 0;
    bool any_zero = false;
    // Stays true for an empty range.
    bool all_zero = true;
};

Stretch look_at(const std::vector<int16_t>& samples, size_t from, size_t to) {
    Stretch s;
    for (size_t i = from; i < to; ++i) {
        if (samples[i] == 0) {
            s.any_zero = true;
            continue;
        }
        s.all_zero = false;
        // A change counts only between neighbours that are both non-zero. The first sample of the
        // range is never compared with the one before it, and a square wave changes sign twice a
        // period.
        if (i > from && samples[i - 1] != 0 && (samples[i] > 0) != (samples[i - 1] > 0)) ++s.sign_changes;
    }
    return s;
}

class WavWriterTest : public ::testing::Test {
  protected:
    // One file per test: ctest runs the tests of this binary side by side.
    std::string path = ::testing::TempDir() + "lectern_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(WavWriterTest, HeaderDescribesSixteenBitMonoPcm) {
    ASSERT_TRUE(write_wav(path, {}, 1000));
    const Wav wav = read_wav(path);
    // An empty record still yields the full duration: 1000 ms at 44100 Hz is 44100 samples of 2
    // bytes each after the header.
    ASSERT_EQ(wav.bytes.size(), 44u + 2 * 44100);
    EXPECT_EQ(std::string(wav.bytes.begin(), wav.bytes.begin() + 4), "RIFF");
    EXPECT_EQ(read32(wav.bytes, 4), wav.bytes.size() - 8);
    EXPECT_EQ(std::string(wav.bytes.begin() + 8, wav.bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(read16(wav.bytes, 20), 1);  // PCM
    EXPECT_EQ(read16(wav.bytes, 22), 1);  // mono
    EXPECT_EQ(read32(wav.bytes, 24), 44100u);
    // The byte rate is 44100 samples × 2 bytes = 88200, and each block is one 2-byte sample.
    EXPECT_EQ(read32(wav.bytes, 28), 88200u);
    EXPECT_EQ(read16(wav.bytes, 32), 2);
    EXPECT_EQ(read16(wav.bytes, 34), 16);
    EXPECT_EQ(std::string(wav.bytes.begin() + 36, wav.bytes.begin() + 40), "data");
    EXPECT_EQ(read32(wav.bytes, 40), 2u * 44100);
    EXPECT_TRUE(look_at(wav.samples, 0, wav.samples.size()).all_zero);
}

TEST_F(WavWriterTest, EachEventSoundsUntilTheNextAndTheLastUntilTheEnd) {
    // 1193182 divided by 2710 is about 440.3 Hz, and divided by 65536 about 18.2 Hz.
    const double a4_hz = 1193182.0 / 2710;
    const double low_hz = 1193182.0 / 65536;
    // Silence, 440 Hz, silence, the lowest tone, and one no speaker could
    // give: 119 kHz is far above what the file can carry.
    const std::vector<ToneEvent> record = {{100, a4_hz}, {300, 0.0}, {400, low_hz}, {1500, 1193182.0 / 10}};
    ASSERT_TRUE(write_wav(path, record, 1700));
    const Wav wav = read_wav(path);
    ASSERT_EQ(wav.samples.size(), 1700u * 441 / 10);
    // That is 44.1 samples a millisecond, so at(100) is sample 4410.
    auto at = [](uint64_t ms) { return size_t(ms * 441 / 10); };

    EXPECT_TRUE(look_at(wav.samples, 0, at(100)).all_zero);
    const Stretch tone = look_at(wav.samples, at(100), at(300));
    EXPECT_FALSE(tone.any_zero);
    // 0.2 s at about 440.3 Hz, with two sign changes a period, gives about 176.
    EXPECT_NEAR(tone.sign_changes, 2 * a4_hz * 0.2, 2);
    EXPECT_GT(wav.samples[at(100)], 0) << "a tone starts with the first half of its wave";
    EXPECT_TRUE(look_at(wav.samples, at(300), at(400)).all_zero);
    const Stretch low = look_at(wav.samples, at(400), at(1500));
    EXPECT_FALSE(low.any_zero);
    // 1.1 s at about 18.2 Hz gives about 40 sign changes.
    EXPECT_NEAR(low.sign_changes, 2 * low_hz * 1.1, 1);
    // The 119 kHz tone yields silence rather than a wave.
    EXPECT_TRUE(look_at(wav.samples, at(1500), at(1700)).all_zero);
}

TEST_F(WavWriterTest, UnwritablePathFails) {
    EXPECT_FALSE(write_wav(::testing::TempDir() + "no_such_directory/x.wav", {}, 10));
}

TEST(SquareWaveTest, EachNewPitchStartsItsWaveAfresh) {
    // At 8000 samples a second, 1000 Hz gives 8 samples a period: four positive, then four
    // negative.
    SquareWave wave(8000);
    int16_t samples[8];
    wave.set_frequency(1000);  // 8 samples a period
    wave.render(samples, 6);
    EXPECT_EQ(samples[0], kSpeakerAmplitude);
    EXPECT_EQ(samples[3], kSpeakerAmplitude);
    EXPECT_EQ(samples[4], -kSpeakerAmplitude);
    wave.set_frequency(1000);  // the same pitch again carries on
    wave.render(samples, 2);
    // After six samples the wave is at sample 6 of 8, in its negative half.
    EXPECT_EQ(samples[0], -kSpeakerAmplitude);
    EXPECT_EQ(samples[1], -kSpeakerAmplitude);
    wave.set_frequency(2000);  // 4 samples a period, from the start
    wave.render(samples, 4);
    EXPECT_EQ(samples[0], kSpeakerAmplitude);
    EXPECT_EQ(samples[1], kSpeakerAmplitude);
    EXPECT_EQ(samples[2], -kSpeakerAmplitude);
    wave.set_frequency(0);
    wave.render(samples, 2);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 0);
    wave.set_frequency(4000);  // half the sample rate: cannot be represented
    wave.render(samples, 2);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 0);
}

}  // namespace
}  // namespace lectern
