#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/audio_out.h"

namespace lectern {
namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
  public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr, old ? old : ""});
        setenv(name, value, 1);
    }
    ~Environment() {
        for (const Saved& s : saved_) {
            if (s.had) {
                setenv(s.name, s.value.c_str(), 1);
            } else {
                unsetenv(s.name);
            }
        }
    }

  private:
    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

constexpr ToneEvent kTone{0, 440.0};

TEST(AudioOutTest, WithoutAUsableDeviceStaysSilentAndSaysSoOnce) {
    Environment environment;
    // ALSA with a device that does not exist: the library complains loudly
    // on standard error when asked to open it.
    environment.set("SDL_AUDIODRIVER", "alsa");
    environment.set("AUDIODEV", "lectern_no_such_device");
    AudioOut audio;
    ::testing::internal::CaptureStderr();
    audio.tone_changed(kTone);
    audio.tone_changed(ToneEvent{50, 0.0});
    audio.tone_changed(ToneEvent{60, 880.0});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(audio.is_open());
    // Not the sound library's complaints: one line of ours.
    EXPECT_EQ(said, "lectern: no sound device can be opened; the lesson plays silently\n");
    audio.speaker_stopped();
}

TEST(AudioOutTest, OpensAtTheFirstToneAndClosesWhenTheSpeakerStops) {
    Environment environment;
    environment.set("SDL_AUDIODRIVER", "dummy");
    AudioOut audio;
    audio.tone_changed(ToneEvent{0, 0.0});
    EXPECT_FALSE(audio.is_open()) << "silence alone opens nothing";
    audio.tone_changed(kTone);
#ifdef LECTERN_HAVE_SDL2
    EXPECT_TRUE(audio.is_open());
#else
    EXPECT_FALSE(audio.is_open());
#endif
    audio.speaker_stopped();
    EXPECT_FALSE(audio.is_open());
    audio.tone_changed(kTone);
    EXPECT_FALSE(audio.is_open()) << "a stopped machine does not open the device again";
}

}  // namespace
}  // namespace lectern
