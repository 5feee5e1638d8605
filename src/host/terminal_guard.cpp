#include "host/terminal_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace lectern::terminal_guard {

namespace {

// The one piece of global state in lectern: a signal handler can reach
// nothing else, and must find the saved terminal settings and the pipe
// here. Written only from the main thread while the handlers may run, so
// the flags are sig_atomic_t and the rest is set before `armed` is.
struct GuardState {
    volatile sig_atomic_t armed = 0;
    volatile sig_atomic_t leave_row = 0;
    int fd = -1;
    termios saved{};
    termios raw{};
    int pipe_read = -1, pipe_write = -1;
    bool installed = false;
    struct sigaction previous[NSIG]{};
};
GuardState g_state;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0) return;  // async-signal context: give up rather than block
        text += n;
        length -= size_t(n);
    }
}

// Async-signal-safe: only write() and tcsetattr().
void restore_now() {
    if (!g_state.armed) return;
    g_state.armed = 0;
    char text[64] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[?2026l";
    size_t length = 0;
    while (text[length] != '\0') ++length;
    const int row = g_state.leave_row;
    if (row > 0) {
        char digits[12];
        int count = 0;
        for (int value = row; value > 0 && count < 10; value /= 10) digits[count++] = char('0' + value % 10);
        text[length++] = '\x1b';
        text[length++] = '[';
        while (count > 0) text[length++] = digits[--count];
        text[length++] = 'H';
    }
    text[length++] = '\r';
    text[length++] = '\n';
    write_all(g_state.fd, text, length);
    tcsetattr(g_state.fd, TCSANOW, &g_state.saved);
}

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    restore_now();
    // Hand the signal to whoever had it before (the default action, or a
    // sanitizer's crash report).
    sigaction(signal_number, &g_state.previous[signal_number], nullptr);
    raise(signal_number);
    errno = saved_errno;
}

void notify_host() {
    if (g_state.pipe_write < 0) return;
    const char byte = 'w';
    [[maybe_unused]] const ssize_t n = ::write(g_state.pipe_write, &byte, 1);
}

void on_resize(int) {
    const int saved_errno = errno;
    notify_host();
    errno = saved_errno;
}

void on_stop(int) {
    const int saved_errno = errno;
    const bool was_armed = g_state.armed;
    restore_now();
    signal(SIGTSTP, SIG_DFL);
    // The signal is blocked while its handler runs: raised as it is, it
    // would wait for the return and come straight back here.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    struct sigaction action{};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, nullptr);
    if (was_armed) {
        tcsetattr(g_state.fd, TCSANOW, &g_state.raw);
        g_state.armed = 1;
        notify_host();  // the host redraws everything
    }
    errno = saved_errno;
}

void at_exit() { restore_now(); }

void install() {
    if (g_state.installed) return;
    g_state.installed = true;
    int fds[2];
    if (pipe(fds) == 0) {
        for (int fd : fds) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        g_state.pipe_read = fds[0];
        g_state.pipe_write = fds[1];
    }
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_ending_signal;
    for (int signal_number : kEndingSignals) sigaction(signal_number, &action, &g_state.previous[signal_number]);
    action.sa_handler = on_resize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_stop;
    sigaction(SIGTSTP, &action, nullptr);
    std::atexit(at_exit);
}

}  // namespace

void arm(int fd, const termios& saved, const termios& raw) {
    g_state.armed = 0;
    g_state.fd = fd;
    g_state.saved = saved;
    g_state.raw = raw;
    install();
    g_state.armed = 1;
}

void set_leave_row(int row) { g_state.leave_row = row; }

void disarm() { g_state.armed = 0; }

int wake_fd() { return g_state.pipe_read; }

}  // namespace lectern::terminal_guard
