/*
 * Generates the speaker's square wave. set_frequency turns a frequency into a per-sample phase
 * step. render advances the phase, giving +amplitude in the first half of each period and
 * -amplitude in the second.
 */
#include "host/square_wave.h"

namespace lectern {

void SquareWave::set_frequency(double frequency_hz) {
    if (frequency_hz == frequency_hz_) return;
    frequency_hz_ = frequency_hz;
    phase_ = 0.0;
    // 1000 Hz at 44100 Hz gives a step of about 0.0227, so a period lasts about 44 samples.
    const bool audible = frequency_hz > 0.0 && frequency_hz * 2.0 < double(sample_rate_hz_);
    step_ = audible ? frequency_hz / double(sample_rate_hz_) : 0.0;
}

void SquareWave::render(int16_t* samples, size_t count) {
    if (step_ == 0.0) {
        for (size_t i = 0; i < count; ++i) samples[i] = 0;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        samples[i] = phase_ < 0.5 ? amplitude_ : int16_t(-amplitude_);
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

}  // namespace lectern
