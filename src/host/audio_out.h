// The speaker on the host's sound device, for runs in real time. The device
// is opened through SDL2's audio the first time the program sounds a tone;
// when there is none (or lectern was built without SDL2), the run goes on in
// silence, and one line on standard error says so.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/speaker.h"

namespace lectern {

class AudioOut : public ToneListener {
  public:
    // `volume_percent`: 100 is the speaker's full loudness. `say` writes
    // lectern's note that there is no sound (standard error by default).
    using Say = std::function<void(const std::string& line)>;
    explicit AudioOut(int volume_percent = 100, Say say = {});
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    void tone_changed(const ToneEvent& event) override;
    void speaker_stopped() override;  // closes the device

    // A sound device was opened and is playing.
    bool is_open() const;

  private:
    struct Device;
    void say_silent() const;
    int volume_percent_;
    Say say_;
    bool tried_ = false;
    std::unique_ptr<Device> device_;
};

}  // namespace lectern
