// The sound the PC speaker makes: its cone is pushed all the way out for
// half of timer 2's period and pulled all the way in for the other half.
// Shared by the WAV writer and the live audio output.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lectern {

// Well below full scale: a square wave is as loud as a wave gets.
constexpr int16_t kSpeakerAmplitude = 8192;

class SquareWave {
  public:
    // `amplitude`: how far the cone moves, full scale being kSpeakerAmplitude.
    explicit SquareWave(unsigned sample_rate_hz, int16_t amplitude = kSpeakerAmplitude)
        : sample_rate_hz_(sample_rate_hz), amplitude_(amplitude) {}

    // 0 is silence. Each new frequency starts at the beginning of its first
    // half-period, as the counter does when its gate opens (S: closes and
    // opens the gate between any two notes). Frequencies from half the
    // sample rate up cannot be represented and stay silent, as they would
    // be to a listener.
    void set_frequency(double frequency_hz);
    double frequency_hz() const { return frequency_hz_; }

    void render(int16_t* samples, size_t count);

  private:
    unsigned sample_rate_hz_;
    int16_t amplitude_;
    double frequency_hz_ = 0.0;
    double step_ = 0.0;   // of a period, per sample; 0 while silent
    double phase_ = 0.0;  // 0 <= phase_ < 1
};

}  // namespace lectern
