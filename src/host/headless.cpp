/*
 * Runs a lesson with virtual time and scripted keys, then writes its end-of-run files. The script
 * is read front to back through next_: the waits at its head add up to ready_at_ms_, the time the
 * next key may be typed, and each typed key starts that count again from the clock. wait and
 * offer_key are the program's two ways to ask for input; both type the key once it is due, and
 * they move the clock forward instead of sleeping.
 */
#include "host/headless.h"

#include <cstdio>
#include <utility>

#include "host/dumps.h"
#include "host/png_writer.h"
#include "host/screen_picture.h"
#include "host/wav_writer.h"
#include "platform/machine.h"

namespace lectern {

HeadlessHost::HeadlessHost(KeyScript script, OutputOptions out)
    : script_(std::move(script)), out_(std::move(out)) {
    schedule_from(0);
}

// Example: a script of {wait 500}{wait 200}a, scheduled from 0, sets ready_at_ms_ to 700 and
// leaves next_ on the a.
void HeadlessHost::schedule_from(uint64_t now_ms) {
    ready_at_ms_ = now_ms;
    while (next_ < script_.items.size() && script_.items[next_].is_wait)
        ready_at_ms_ += script_.items[next_++].wait_ms;
}

void HeadlessHost::type_next_key(Machine& machine) {
    machine.keyboard.push(script_.items[next_++].key_word);
    schedule_from(machine.clock.now_ms());
}

void HeadlessHost::wait(Machine& machine, std::optional<uint64_t> deadline_ms) {
    // A key already in the buffer is for the program to read, so time stays where it is.
    if (!machine.keyboard.empty()) return;
    Clock& clock = machine.clock;
    if (script_has_key()) {
        // A deadline before the key is due fires first; the rest of the
        // scripted wait is still owed to the next key.
        if (deadline_ms && *deadline_ms < ready_at_ms_) {
            clock.advance_to_ms(*deadline_ms);
            return;
        }
        clock.advance_to_ms(ready_at_ms_);
        type_next_key(machine);
        return;
    }
    // With the script used up, only a deadline can end the wait; without one the program would
    // wait forever, so the run ends with exit code 3.
    if (deadline_ms) {
        clock.advance_to_ms(*deadline_ms);
        return;
    }
    std::fputs("lectern: no more scripted keys\n", stderr);
    machine.exit(3);
}

void HeadlessHost::offer_key(Machine& machine) {
    if (!machine.keyboard.empty()) return;
    if (script_has_key() && machine.clock.now_ms() >= ready_at_ms_) {
        type_next_key(machine);
        return;
    }
    // Each poll that finds no key costs one virtual millisecond, so a program polling in a loop
    // still reaches its scripted waits.
    machine.clock.advance_ms(1);
}

void HeadlessHost::write_stdout(const char* text, size_t length) { std::fwrite(text, 1, length, stdout); }

bool write_dumps(const Machine& machine, const OutputOptions& out) {
    const VideoAdapter& video = machine.video;
    const std::pair<const std::string*, std::string (*)(const VideoAdapter&)> dumps[] = {
        {&out.dump_screen, screen_text}, {&out.dump_cells, screen_cells}, {&out.dump_video, video_memory}};
    // Only the three screen dumps count toward the result; a WAV or a screenshot alone still lets
    // finish print the screen.
    bool any = false;
    for (const auto& [path, make] : dumps) {
        if (path->empty()) continue;
        any = true;
        if (!write_file(*path, make(video)))
            std::fprintf(stderr, "lectern: cannot write %s\n", path->c_str());
    }
    if (!out.wav.empty() && !write_wav(out.wav, machine.speaker.record(), machine.clock.now_ms()))
        std::fprintf(stderr, "lectern: cannot write %s\n", out.wav.c_str());
    if (!out.screenshot.empty()) {
        std::string error;
        if (!write_png(out.screenshot, screen_picture(video), &error))
            std::fprintf(stderr, "lectern: cannot write %s: %s\n", out.screenshot.c_str(), error.c_str());
    }
    return any;
}

void HeadlessHost::finish(Machine& machine, int) {
    // Flushed first so that the program's own output comes before a dump written to "-".
    std::fflush(stdout);
    const VideoAdapter& video = machine.video;
    if (!write_dumps(machine, out_) && machine.screen_started) {
        const std::string screen = screen_text(video);
        std::fwrite(screen.data(), 1, screen.size(), stdout);
    }
    std::fflush(stdout);
}

std::unique_ptr<Host> make_headless_host(KeyScript script, OutputOptions out) {
    return std::make_unique<HeadlessHost>(std::move(script), std::move(out));
}

}  // namespace lectern
