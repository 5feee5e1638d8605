// --wav: what the speaker played during the run, as a WAV file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/speaker.h"

namespace lectern {

constexpr unsigned kWavSampleRateHz = 44100;

// Writes the speaker's record as 16-bit PCM mono: silence from the start of
// the run to the first event, then each event's tone until the next, the
// last one until end_ms (the end of the run). False when the file cannot be
// written.
bool write_wav(const std::string& path, const std::vector<ToneEvent>& record, uint64_t end_ms,
               unsigned sample_rate_hz = kWavSampleRateHz);

}  // namespace lectern
