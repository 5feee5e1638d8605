/*
 * Renders the speaker's tone record into a 16-bit mono PCM WAV file. write_wav first writes the
 * 44-byte header, sized for the whole run, then walks the record in order. Each event whose sample
 * position has been reached retunes the SquareWave, and samples are rendered in chunks of at most
 * 4096, each ending at the next event or the end. Samples go out little-endian through put16, and
 * a failed write ends the loop.
 */
#include "host/wav_writer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "host/square_wave.h"

namespace lectern {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kBytesPerSample = 2;
// The RIFF sizes are 32-bit: a longer run is cut off there (about 13 hours).
constexpr uint64_t kMaxSamples = (0xFFFFFFFFull - (kHeaderBytes - 8)) / kBytesPerSample;
constexpr size_t kChunkSamples = 4096;

void put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
    put16(at, uint16_t(value));
    put16(at + 2, uint16_t(value >> 16));
}

void make_header(uint8_t* header, unsigned sample_rate_hz, uint32_t data_bytes) {
    std::copy_n("RIFF", 4, header);
    // The RIFF size counts everything after its own 8 bytes: 36 more header bytes plus the data.
    put32(header + 4, kHeaderBytes - 8 + data_bytes);
    std::copy_n("WAVEfmt ", 8, header + 8);
    put32(header + 16, 16);  // size of the format block
    put16(header + 20, 1);   // PCM
    put16(header + 22, 1);   // mono
    put32(header + 24, sample_rate_hz);
    put32(header + 28, sample_rate_hz * kBytesPerSample);
    put16(header + 32, kBytesPerSample);
    put16(header + 34, 16);  // bits per sample
    std::copy_n("data", 4, header + 36);
    put32(header + 40, data_bytes);
}

// Rounds down: 1500 ms at 44100 Hz is sample 66150.
uint64_t sample_at(uint64_t time_ms, unsigned sample_rate_hz) { return time_ms * sample_rate_hz / 1000; }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool write_wav(const std::string& path, const std::vector<ToneEvent>& record, uint64_t end_ms,
               unsigned sample_rate_hz) {
    // The clamp keeps the 32-bit data size in the header from overflowing.
    const uint64_t total = std::min(sample_at(end_ms, sample_rate_hz), kMaxSamples);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    uint8_t header[kHeaderBytes];
    make_header(header, sample_rate_hz, uint32_t(total * kBytesPerSample));
    bool ok = std::fwrite(header, 1, kHeaderBytes, file.get()) == kHeaderBytes;

    SquareWave wave(sample_rate_hz);
    int16_t samples[kChunkSamples];
    uint8_t bytes[kChunkSamples * kBytesPerSample];
    uint64_t position = 0;
    size_t next_event = 0;
    while (ok && position < total) {
        // Applies every event due at or before this sample, so several events on one sample leave
        // the last one's frequency.
        while (next_event < record.size() && sample_at(record[next_event].time_ms, sample_rate_hz) <= position)
            wave.set_frequency(record[next_event++].frequency_hz);
        uint64_t until = total;
        if (next_event < record.size()) until = std::min(until, sample_at(record[next_event].time_ms, sample_rate_hz));
        // A chunk stops at the next event's sample so the change lands exactly there; e.g. 10000
        // samples to the next event give chunks of 4096, 4096 and 1808.
        const size_t count = size_t(std::min<uint64_t>(until - position, kChunkSamples));
        wave.render(samples, count);
        for (size_t i = 0; i < count; ++i) put16(bytes + i * kBytesPerSample, uint16_t(samples[i]));
        ok = std::fwrite(bytes, kBytesPerSample, count, file.get()) == count;
        position += count;
    }
    // release hands the file to an explicit fclose so that a failing close also makes the result
    // false; the unique_ptr then closes nothing.
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace lectern
