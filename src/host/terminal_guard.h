// Gives the terminal back on every way out of the process, not only the
// orderly end of a run: a signal that ends lectern (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT), a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), or
// an exit from anywhere (atexit). It also stops and continues politely
// (SIGTSTP, SIGCONT) and reports terminal resizes (SIGWINCH) through a pipe
// the host can poll.
#pragma once
#include <termios.h>

namespace lectern::terminal_guard {

// From now on a way out restores `saved` on `fd` and puts the cursor,
// shown and in its usual shape, at `leave_row` (see set_leave_row). `raw`
// is what SIGCONT puts back after a stop.
void arm(int fd, const termios& saved, const termios& raw);
// The 1-based terminal row the cursor goes to when the process ends
// abruptly: the line below the picture. 0: leave it where it is.
void set_leave_row(int row);
// The terminal has been restored by the host itself.
void disarm();
// Read end of a pipe that receives a byte when the terminal was resized or
// the process continued after a stop; -1 before the first arm().
int wake_fd();

}  // namespace lectern::terminal_guard
