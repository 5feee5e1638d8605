/*
 * Picks the host for a run from the --display value, the environment and whether standard input
 * and output are terminals. Window, terminal and headless are tried in that order; only a window
 * that auto chose falls through when it cannot start.
 */
#include "host/host_choice.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "host/terminal_host.h"
#if LECTERN_HAVE_SDL2
#include "host/window_host.h"
#endif

namespace lectern {

namespace {

// Counts as named when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool display_server_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

std::optional<HostChoice> choose_host(HostRequest request, std::string* error) {
    const std::string& display = request.display;
    if (display == "window" || (display == "auto" && display_server_named())) {
#if LECTERN_HAVE_SDL2
        std::string window_error;
        if (auto host = make_window_host(request.script, request.output, request.title, request.window, &window_error))
            return HostChoice{std::move(host), false};
        if (display == "window") {
            *error = window_error;
            return std::nullopt;
        }
#else
        if (display == "window") {
            *error = "this lectern was built without SDL2 and cannot open a window";
            return std::nullopt;
        }
#endif
    }
    if (display == "terminal" || (display == "auto" && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
        std::string terminal_error;
        if (auto host = make_terminal_host(request.script, request.output, request.terminal_graphics, &terminal_error))
            return HostChoice{std::move(host), false};
        *error = terminal_error;
        return std::nullopt;
    }
    // Any other display value, none included, ends here.
    return HostChoice{make_headless_host(std::move(request.script), std::move(request.output)), true};
}

}  // namespace lectern
