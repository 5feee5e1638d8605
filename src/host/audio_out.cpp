// Live audio through SDL2. SDL pulls samples on a thread of its own; the
// interpreter's thread only changes the frequency, under SDL's device lock.
// SDL is initialised for audio alone (SDL_InitSubSystem), so that a window
// host can initialise video beside it and each can shut down its own part.
#include "host/audio_out.h"

#ifdef LECTERN_HAVE_SDL2
#include "host/sdl_api.h"
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

#include <cstdio>
#include <utility>

#include "host/square_wave.h"

namespace lectern {

namespace {
// A teacher who hears nothing should learn why, once, not at every tone.
constexpr const char* kNoSound = "lectern: no sound device can be opened; the lesson plays silently\n";
}  // namespace

#ifdef LECTERN_HAVE_SDL2

namespace {

constexpr int kWantedRateHz = 44100;
// About 12 ms at 44.1 kHz: short enough that a note starts when it should.
constexpr Uint16 kBufferSamples = 512;

// The sound libraries under SDL (ALSA above all) print their troubles on
// standard error while SDL probes for a device. A lesson on a machine
// without sound must run as quietly as one with it, so standard error goes
// to /dev/null while the device is opened and closed.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd < 0) return;
        saved_fd_ = ::dup(STDERR_FILENO);
        if (saved_fd_ >= 0) ::dup2(null_fd, STDERR_FILENO);
        ::close(null_fd);
    }
    ~QuietStandardError() {
        if (saved_fd_ < 0) return;
        ::dup2(saved_fd_, STDERR_FILENO);
        ::close(saved_fd_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_fd_ = -1;
};

}  // namespace

struct AudioOut::Device {
    SDL_AudioDeviceID id = 0;
    int16_t amplitude = kSpeakerAmplitude;
    SquareWave wave{kWantedRateHz};

    static void fill(void* self, Uint8* stream, int length_bytes) {
        auto* device = static_cast<Device*>(self);
        device->wave.render(reinterpret_cast<int16_t*>(stream), size_t(length_bytes) / sizeof(int16_t));
    }

    bool open() {
        if (sdl_api() == nullptr) return false;
        QuietStandardError quiet;
        if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec wanted{};
        wanted.freq = kWantedRateHz;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = kBufferSamples;
        wanted.callback = &Device::fill;
        wanted.userdata = this;
        SDL_AudioSpec got{};
        // Any rate will do; the format and the single channel are fixed.
        id = sdl().OpenAudioDevice(nullptr, 0, &wanted, &got,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (id == 0) {
            sdl().QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        wave = SquareWave(unsigned(got.freq), amplitude);
        sdl().PauseAudioDevice(id, 0);
        return true;
    }

    void set_frequency(double frequency_hz) {
        sdl().LockAudioDevice(id);
        wave.set_frequency(frequency_hz);
        sdl().UnlockAudioDevice(id);
    }

    ~Device() {
        if (id == 0) return;
        QuietStandardError quiet;
        sdl().CloseAudioDevice(id);
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
    }
};

void AudioOut::tone_changed(const ToneEvent& event) {
    if (!device_) {
        // Opened for the first tone, not at start-up: most lessons never
        // sound, and probing the sound system takes time.
        if (tried_ || event.frequency_hz == 0.0) return;
        tried_ = true;
        auto device = std::make_unique<Device>();
        device->amplitude = int16_t(kSpeakerAmplitude * volume_percent_ / 100);
        if (!device->open()) {
            say_silent();
            return;
        }
        device_ = std::move(device);
    }
    device_->set_frequency(event.frequency_hz);
}

#else  // built without SDL2: no sound device, the speaker stays silent

struct AudioOut::Device {};

void AudioOut::tone_changed(const ToneEvent& event) {
    if (tried_ || event.frequency_hz == 0.0) return;
    tried_ = true;
    say_silent();
}

#endif

AudioOut::AudioOut(int volume_percent, Say say) : volume_percent_(volume_percent), say_(std::move(say)) {}

void AudioOut::say_silent() const {
    if (say_) {
        say_(kNoSound);
    } else {
        std::fputs(kNoSound, stderr);
    }
}
AudioOut::~AudioOut() = default;

void AudioOut::speaker_stopped() { device_.reset(); }

bool AudioOut::is_open() const { return device_ != nullptr; }

}  // namespace lectern
