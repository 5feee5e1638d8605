// The speaker on the host's sound device, for runs in real time. The device
// is opened through SDL2's audio the first time the program sounds a tone;
// when there is none (or lectern was built without SDL2), the run goes on in
// silence and nothing is said about it.
#pragma once
#include <memory>

#include "platform/speaker.h"

namespace lectern {

class AudioOut : public ToneListener {
  public:
    AudioOut();
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    void tone_changed(const ToneEvent& event) override;
    void speaker_stopped() override;  // closes the device

    // A sound device was opened and is playing.
    bool is_open() const;

  private:
    struct Device;
    bool tried_ = false;
    std::unique_ptr<Device> device_;
};

}  // namespace lectern
