/*
 * Feeds scripted keys and then typed keys into the BIOS buffer, keeping the same wait bookkeeping
 * as the headless host but against the real clock.
 */
#include "host/key_feed.h"

#include <utility>

#include "platform/machine.h"

namespace lectern {

KeyFeed::KeyFeed(KeyScript script) : script_(std::move(script)) { schedule_from(0); }

void KeyFeed::schedule_from(uint64_t now_ms) {
    ready_at_ms_ = now_ms;
    while (next_ < script_.items.size() && script_.items[next_].is_wait)
        ready_at_ms_ += script_.items[next_++].wait_ms;
}

std::optional<uint64_t> KeyFeed::script_due_ms() const {
    if (next_ >= script_.items.size()) return std::nullopt;
    return ready_at_ms_;
}

void KeyFeed::deliver(Machine& machine, bool waiting) {
    if (next_ < script_.items.size()) {
        const uint64_t now_ms = machine.clock.now_ms();
        if (waiting && machine.keyboard.empty() && now_ms >= ready_at_ms_) {
            machine.keyboard.push(script_.items[next_++].key_word);
            schedule_from(now_ms);
        }
        // Typed keys are held until the last scripted key has gone in, even when the buffer has
        // room; the key just typed may be that last one.
        if (next_ < script_.items.size()) return;
    }
    while (!typed_.empty() && machine.keyboard.push(typed_.front())) typed_.pop_front();
}

}  // namespace lectern
