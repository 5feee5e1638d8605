#include "host/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/terminal_guard.h"
#include "platform/bios_data.h"
#include "platform/machine.h"

namespace lectern {

namespace {

constexpr char kSuspendKey = 0x1A, kQuitKey = 0x1C;  // Ctrl-Z and Ctrl-backslash
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint32_t kTextMemoryBytes = 0x4000;
// Graphics pictures are rendered and compared at most this often: a
// terminal shows no more than that anyway. An image (sixel, kitty, iTerm2)
// is sent whole each time, so it goes at a calmer rate.
constexpr uint64_t kSymbolFrameMs = 20, kImageFrameMs = 40;

ColourDepth colour_depth() {
    const char* colour_term = std::getenv("COLORTERM");
    if (colour_term && (std::strcmp(colour_term, "truecolor") == 0 || std::strcmp(colour_term, "24bit") == 0))
        return ColourDepth::TrueColour;
    return ColourDepth::Ansi16;
}

// The BIOS data that decides what the text screen shows, then the display
// memory: two snapshots differ exactly when the picture may have changed.
void snapshot(const Machine& machine, std::vector<uint8_t>& out) {
    constexpr size_t kBiosBytes = bda::kActivePage + 1 - bda::kVideoMode;
    out.resize(kBiosBytes + 16 + kTextMemoryBytes);
    std::memcpy(out.data(), machine.memory.at(bda::kSegment) + bda::kVideoMode, kBiosBytes);
    for (uint8_t i = 0; i < 16; ++i) out[kBiosBytes + i] = machine.video.palette_register(i);
    std::memcpy(out.data() + kBiosBytes + 16, machine.memory.at(kTextSegment), kTextMemoryBytes);
}

}  // namespace

TerminalHost::TerminalHost(int input_fd, int output_fd, KeyScript script, OutputOptions out,
                           TerminalGraphics graphics, ChafaLoader load_chafa)
    : input_fd_(input_fd), output_fd_(output_fd), feed_(std::move(script)), out_(std::move(out)),
      screen_(colour_depth()), image_(graphics, colour_depth() == ColourDepth::TrueColour, load_chafa) {}

TerminalHost::~TerminalHost() { leave_raw_mode(); }

TerminalSize TerminalHost::query_size() const {
    winsize ws{};
    if (ioctl(output_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return TerminalSize{25, 80};
    TerminalSize size{int(ws.ws_row), int(ws.ws_col)};
    if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
        size.cell_width = ws.ws_xpixel / ws.ws_col;
        size.cell_height = ws.ws_ypixel / ws.ws_row;
    }
    return size;
}

void TerminalHost::write_out(const std::string& text) const {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(output_fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the terminal is gone; nothing else to do
        data += n;
        left -= size_t(n);
    }
}

void TerminalHost::enter_raw_mode() {
    if (in_raw_mode_) return;
    if (tcgetattr(input_fd_, &saved_) != 0) return;
    raw_ = saved_;
    // As cfmakeraw: every key reaches us (Ctrl-C included, as a PC key),
    // nothing is echoed or translated, output is not post-processed.
    raw_.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_.c_oflag &= ~tcflag_t(OPOST);
    raw_.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag = (raw_.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    terminal_guard::arm(input_fd_, saved_, raw_);
    tcsetattr(input_fd_, TCSANOW, &raw_);
    in_raw_mode_ = true;
    write_out("\x1b[?7l");  // no automatic wrap: the renderer places every cell
}

void TerminalHost::leave_raw_mode() {
    if (!in_raw_mode_) return;
    write_out(screen_.leave(leave_row(), size_.rows));
    tcsetattr(input_fd_, TCSANOW, &saved_);
    terminal_guard::disarm();
    in_raw_mode_ = false;
}

bool TerminalHost::start(Machine& machine) {
    if (started_) return true;
    if (!machine.screen_started || finished_) return false;
    started_ = true;
    std::fflush(stdout);
    size_ = query_size();
    enter_raw_mode();
    // Scroll what the terminal showed into its history rather than wipe it.
    write_out(std::string(size_t(size_.rows), '\n'));
    screen_.invalidate();
    return true;
}

void TerminalHost::read_input(Machine& machine, int timeout_ms) {
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {terminal_guard::wake_fd(), POLLIN, 0}};
    const int count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = poll(fds, nfds_t(count), timeout_ms);
    std::vector<uint16_t> keys;
    const uint64_t now_ms = machine.clock.now_ms();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char bytes[256];
        const ssize_t n = ::read(input_fd_, bytes, sizeof bytes);
        if (n > 0) {
            // Ctrl-Z and Ctrl-\ are the shell's keys, as in any terminal
            // program, and never reach the lesson (raw mode delivers them as
            // bytes). Ctrl-C stays the lesson's.
            size_t start = 0;
            for (size_t i = 0; i < size_t(n); ++i) {
                if (bytes[i] != kSuspendKey && bytes[i] != kQuitKey) continue;
                decoder_.feed(bytes + start, i - start, now_ms, keys);
                start = i + 1;
                if (bytes[i] == kQuitKey) machine.exit(0);
                stop_for_shell(machine);
            }
            decoder_.feed(bytes + start, size_t(n) - start, now_ms, keys);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal has gone away (hang-up): a PC would have lost
            // its keyboard and screen; end as a program stopped by the user.
            machine.exit(0);
        }
    }
    if (count == 2 && ready > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (::read(fds[1].fd, drain, sizeof drain) > 0) {
        }
        // Resized, or continued after a stop: the terminal shows something
        // else now; draw it all again.
        size_ = query_size();
        screen_.invalidate();
        graphics_shown_ = false;
        if (in_raw_mode_) write_out("\x1b[?7l");
    }
    decoder_.expire(now_ms, keys);
    for (uint16_t key : keys) feed_.add(key);
}

uint64_t TerminalHost::frame_ms() const {
    return image_.kind() == TerminalGraphics::symbols ? kSymbolFrameMs : kImageFrameMs;
}

int TerminalHost::leave_row() const {
    return graphics_shown_ ? picture_cells(size_).row + picture_cells(size_).rows : screen_.shown_height();
}

void TerminalHost::redraw(Machine& machine, bool force, bool final) {
    if (!started_ || !in_raw_mode_) return;
    frame_owed_ = false;
    const VideoAdapter& video = machine.video;
    if (video.is_text_mode()) {
        snapshot(machine, scratch_);
        if (!force && scratch_ == seen_ && screen_.drawn_height() > 0) return;
        seen_.swap(scratch_);
        if (graphics_shown_) screen_.invalidate();  // clears the picture away
        graphics_shown_ = false;
        const std::string out = screen_.update(view_.text(video, size_, !final));
        if (!out.empty()) write_out(out);
    } else {
        const uint64_t now_ms = machine.clock.now_ms();
        // A frame skipped here is owed: wait() wakes for it rather than
        // block with the lesson's last drawing unseen.
        frame_owed_ = !force && graphics_shown_ && now_ms < last_frame_ms_ + frame_ms();
        if (frame_owed_) return;
        last_frame_ms_ = now_ms;
        Frame frame = video.render();
        if (!force && graphics_shown_ && frame.width == seen_frame_.width &&
            frame.height == seen_frame_.height && frame.rgb == seen_frame_.rgb)
            return;
        seen_.clear();
        std::string out = "\x1b[?2026h\x1b[?25l";
        if (!graphics_shown_) out += "\x1b[0m\x1b[H\x1b[2J";  // the text screen or the last size goes
        out += image_.draw(frame, size_);
        out += "\x1b[?2026l";
        write_out(out);
        screen_.invalidate();
        graphics_shown_ = true;
        seen_frame_ = std::move(frame);
    }
    terminal_guard::set_leave_row(std::min(leave_row() + 1, size_.rows));
}

void TerminalHost::wait(Machine& machine, std::optional<uint64_t> deadline_ms) {
    start(machine);
    feed_.deliver(machine, true);
    if (!machine.keyboard.empty()) return;
    redraw(machine, false);
    const uint64_t now_ms = machine.clock.now_ms();
    std::optional<uint64_t> wake_ms = deadline_ms;
    std::optional<uint64_t> frame_ms;
    if (frame_owed_) frame_ms = last_frame_ms_ + this->frame_ms();
    for (auto other : {decoder_.deadline_ms(), feed_.script_due_ms(), frame_ms})
        if (other && (!wake_ms || *other < *wake_ms)) wake_ms = other;
    const int timeout_ms =
        wake_ms ? int(std::min<uint64_t>(*wake_ms > now_ms ? *wake_ms - now_ms : 0, 60'000)) : -1;
    read_input(machine, timeout_ms);
    feed_.deliver(machine, true);
}

void TerminalHost::offer_key(Machine& machine) {
    // A key function that finds no key lets a millisecond pass, so that a
    // lesson polling the keyboard in a loop does not keep a core busy.
    wait(machine, machine.clock.now_ms() + 1);
}

void TerminalHost::pump(Machine& machine) {
    if (!start(machine)) return;
    read_input(machine, 0);
    feed_.deliver(machine, false);
    redraw(machine, false);
}

void TerminalHost::write_stdout(const char* text, size_t length) {
    // While the lesson owns the screen, DOS output waits for the end of the
    // run and appears below the last screen.
    if (started_ && !finished_) {
        held_stdout_.append(text, length);
        return;
    }
    std::fwrite(text, 1, length, stdout);
}

void TerminalHost::write_stderr(const std::string& line) {
    // Kept even before the screen is taken over, which would scroll it
    // out of sight at once.
    if (!finished_) {
        held_stderr_ += line;
        return;
    }
    std::fputs(line.c_str(), stderr);
}

void TerminalHost::suspend(Machine& machine) {
    // The command's output goes below the lesson's screen, as on a PC.
    if (!start(machine)) return;
    redraw(machine, false);
    leave_raw_mode();
}

void TerminalHost::stop_for_shell(Machine& machine) {
    redraw(machine, false);
    leave_raw_mode();     // the shell's terminal back, its prompt under the lesson
    std::raise(SIGTSTP);  // the process stops here until the shell continues it
    resume(machine);
}

void TerminalHost::resume(Machine& machine) {
    if (!started_) return;
    enter_raw_mode();
    size_ = query_size();
    screen_.invalidate();
    graphics_shown_ = false;
    redraw(machine, true);
}

void TerminalHost::finish(Machine& machine, int) {
    if (finished_) return;
    if (start(machine)) {  // a lesson that never waited shows its screen now
        // The last screen stays as the lesson left it: a notice that the
        // terminal is too small has no business there any more.
        redraw(machine, true, true);
        leave_raw_mode();
    }
    finished_ = true;
    std::fflush(stdout);
    if (!held_stdout_.empty()) std::fwrite(held_stdout_.data(), 1, held_stdout_.size(), stdout);
    std::fflush(stdout);
    std::fputs(held_stderr_.c_str(), stderr);
    write_dumps(machine, out_);
}

std::unique_ptr<Host> make_terminal_host(KeyScript script, OutputOptions out, TerminalGraphics graphics,
                                         std::string* error) {
    int input_fd = STDIN_FILENO, output_fd = STDOUT_FILENO;
    if (!isatty(input_fd) || !isatty(output_fd)) {
        const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (tty < 0) {
            *error = "--display=terminal needs a terminal";
            return nullptr;
        }
        if (!isatty(input_fd)) input_fd = tty;
        if (!isatty(output_fd)) output_fd = tty;
    }
    return std::make_unique<TerminalHost>(input_fd, output_fd, std::move(script), std::move(out), graphics);
}

}  // namespace lectern
