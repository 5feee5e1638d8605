// Which host runs a lesson: --display=auto|window|terminal|none.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "host/headless.h"
#include "host/key_script.h"
#include "host/terminal_image.h"
#include "host/window_settings.h"
#include "platform/host.h"

namespace lectern {

struct HostRequest {
    std::string display = "auto";
    KeyScript script;
    OutputOptions output;
    std::string title;  // the lesson's name, for a window title
    WindowSettings window;
    TerminalGraphics terminal_graphics = TerminalGraphics::automatic;
};

struct HostChoice {
    std::unique_ptr<Host> host;
    bool virtual_time = false;  // only the headless host runs in virtual time
};

// auto: a window when a display server answers and lectern has SDL2, else
// the terminal when standard input and output are terminals, else none. A
// forced window or terminal that cannot start gives nullopt and a one-line
// message in *error.
std::optional<HostChoice> choose_host(HostRequest request, std::string* error);

}  // namespace lectern
