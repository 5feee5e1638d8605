// The host of --display=none: no screen and no real keyboard. Time is
// virtual (it moves only while the program waits, straight to the
// deadline), keys come from a script, and the screen is dumped at the end.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "host/key_script.h"
#include "platform/host.h"

namespace lectern {

struct OutputOptions {
    std::string dump_screen, dump_cells, dump_video;  // paths; empty when not asked for
    std::string screenshot;  // PNG of the displayed picture; not a screen dump
    std::string wav;  // what the speaker played; not a screen dump
};

class HeadlessHost : public Host {
  public:
    HeadlessHost(KeyScript script, OutputOptions out);

    void wait(Machine& machine, std::optional<uint64_t> deadline_ms) override;
    void offer_key(Machine& machine) override;
    void write_stdout(const char* text, size_t length) override;
    void finish(Machine& machine, int exit_code) override;

  private:
    bool script_has_key() const { return next_ < script_.items.size(); }
    // Types the next scripted key and starts the waits that follow it.
    void type_next_key(Machine& machine);
    // From `now_ms`, the waits at the head of the script set when the next
    // key may be typed.
    void schedule_from(uint64_t now_ms);

    KeyScript script_;
    OutputOptions out_;
    size_t next_ = 0;
    uint64_t ready_at_ms_ = 0;
};

std::unique_ptr<Host> make_headless_host(KeyScript script, OutputOptions out);

// Writes the end-of-run files that `out` asks for, whichever host ran the
// lesson; false when none was asked for.
bool write_dumps(const Machine& machine, const OutputOptions& out);

}  // namespace lectern
