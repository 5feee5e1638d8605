// What the virtual PC asks of the front-end that runs it. A host sees only
// the machine: it reads video memory to draw, pushes key words into the
// keyboard buffer, and answers "wait until a key arrives or this deadline
// passes". Nothing here knows which kind of host it is talking to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace lectern {

class Machine;

class Host {
  public:
    virtual ~Host() = default;

    // Block until a key word is in the keyboard buffer or, when a deadline
    // is given, until the clock's now_ms() reaches it. May return early
    // (spurious wake-ups are fine); callers loop. A headless host moves the
    // virtual clock and types scripted keys here.
    virtual void wait(Machine& machine, std::optional<uint64_t> deadline_ms) = 0;

    // Let real time pass until the clock's now_ms() reaches deadline_ms,
    // keys or not (notes, delays). A host whose thread must not block (a
    // web page) hands its turn back here and returns true; the others
    // return false and the machine sleeps. May return early; callers loop.
    virtual bool nap(Machine&, uint64_t /*deadline_ms*/) { return false; }

    // The key function found the buffer empty: a headless host may type the
    // next scripted key or let a millisecond of virtual time pass.
    virtual void offer_key(Machine& machine) = 0;

    // Fetch pending input and redraw; called from cheap polls at most about
    // once per millisecond, and only when wants_pump() is true.
    virtual bool wants_pump() const { return false; }
    virtual void pump(Machine&) {}

    // The DOS program writes to standard output.
    virtual void write_stdout(const char* text, size_t length) = 0;
    // lectern's own word to the user on standard error, in the middle of a
    // run (the sound device that would not open, say). A host whose screen
    // is the terminal keeps it for the end instead of writing it over the
    // lesson.
    virtual void write_stderr(const std::string& line) { std::fputs(line.c_str(), stderr); }

    // A child program is about to use the console, and has finished.
    virtual void suspend(Machine&) {}
    virtual void resume(Machine&) {}

    // The run is over: write dumps, restore the terminal. Called once.
    virtual void finish(Machine& machine, int exit_code) = 0;
};

}  // namespace lectern
