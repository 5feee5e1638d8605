// The keys of an interactive run on their way into the BIOS keyboard
// buffer. Scripted keys (--keys) come first, each typed when the program
// waits for a key once the script's waits have passed, as in a headless run
// but in real time; then the keys the user types, which wait here while the
// BIOS buffer is full, as a PC's keyboard controller would hold them.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

#include "host/key_script.h"

namespace lectern {

class Machine;

class KeyFeed {
  public:
    explicit KeyFeed(KeyScript script = {});

    // A key word the user typed.
    void add(uint16_t key_word) { typed_.push_back(key_word); }
    // Moves keys into the BIOS buffer: typed keys while it has room (once
    // the script is used up); a scripted key when the program is waiting
    // for one (`waiting`) and its time has come.
    void deliver(Machine& machine, bool waiting);
    // The clock time (ms) at which the next scripted key may be typed;
    // nullopt when the script is used up.
    std::optional<uint64_t> script_due_ms() const;
    bool has_typed_keys() const { return !typed_.empty(); }

  private:
    void schedule_from(uint64_t now_ms);

    KeyScript script_;
    size_t next_ = 0;
    uint64_t ready_at_ms_ = 0;
    std::deque<uint16_t> typed_;
};

}  // namespace lectern
