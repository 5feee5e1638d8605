// The host of --display=terminal: the lesson in the terminal lectern runs
// in, in real time. The terminal is taken over (raw mode) when the lesson
// first sets its screen and given back at the end with the last screen left
// in view and the shell prompt below it, as after a program on a PC.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <termios.h>

#include "host/headless.h"
#include "host/key_feed.h"
#include "host/terminal_keys.h"
#include "host/terminal_image.h"
#include "host/terminal_picture.h"
#include "host/terminal_screen.h"
#include "platform/host.h"

namespace lectern {

class TerminalHost : public Host {
  public:
    // `load_chafa`: how libchafa is had when a graphics mode is first shown.
    TerminalHost(int input_fd, int output_fd, KeyScript script, OutputOptions out, TerminalGraphics graphics,
                 ChafaLoader load_chafa = installed_chafa);
    ~TerminalHost() override;

    void wait(Machine& machine, std::optional<uint64_t> deadline_ms) override;
    void offer_key(Machine& machine) override;
    bool wants_pump() const override { return true; }
    void pump(Machine& machine) override;
    void write_stdout(const char* text, size_t length) override;
    void write_stderr(const std::string& line) override;
    void suspend(Machine& machine) override;
    void resume(Machine& machine) override;
    void finish(Machine& machine, int exit_code) override;

  private:
    // Takes the terminal over once the lesson has a screen.
    bool start(Machine& machine);
    void enter_raw_mode();
    void leave_raw_mode();
    // Ctrl-Z: hands the terminal back and stops, as a terminal program
    // does; draws the lesson again when the shell continues it.
    void stop_for_shell(Machine& machine);
    // Reads what the terminal sent within `timeout_ms` (-1: no limit) and
    // queues the keys.
    void read_input(Machine& machine, int timeout_ms);
    // Shows the display if it changed (always when `force`); `final`: the
    // last screen, left in view after the run.
    void redraw(Machine& machine, bool force, bool final = false);
    // The 0-based row the shell's prompt goes to: below what is shown.
    int leave_row() const;
    // The least time between two graphics frames.
    uint64_t frame_ms() const;
    void write_out(const std::string& text) const;
    TerminalSize query_size() const;

    int input_fd_, output_fd_;
    KeyFeed feed_;
    OutputOptions out_;
    TerminalKeyDecoder decoder_;
    TerminalScreen screen_;
    TerminalView view_;
    TerminalImage image_;
    bool graphics_shown_ = false;  // the terminal shows a graphics picture
    TerminalSize size_;
    termios saved_{}, raw_{};
    bool started_ = false, in_raw_mode_ = false, finished_ = false;
    std::string held_stdout_;  // DOS output while the lesson owns the screen
    std::string held_stderr_;  // and lectern's own notes
    // What was drawn last, to see cheaply whether the display changed.
    std::vector<uint8_t> seen_, scratch_;
    uint64_t last_frame_ms_ = 0;
    bool frame_owed_ = false;  // a graphics frame was put off to keep the rate
    Frame seen_frame_;
};

// A terminal host on standard input and output, or on the controlling
// terminal for whichever of them is not one; nullptr and a message in
// *error when there is no terminal.
std::unique_ptr<Host> make_terminal_host(KeyScript script, OutputOptions out, TerminalGraphics graphics,
                                         std::string* error);

}  // namespace lectern
