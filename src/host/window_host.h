// The host of --display=window: the lesson's screen in an SDL2 window with
// the PC's 4:3 shape, in real time. Built only when SDL2 is there.
#pragma once
#include <memory>
#include <string>

#include "host/headless.h"
#include "host/key_script.h"
#include "host/window_settings.h"
#include "platform/host.h"

namespace lectern {

// Starts SDL's video; nullptr and a one-line message in *error when no
// display server answers. The window itself opens when the lesson first
// sets its screen, titled after `lesson`.
std::unique_ptr<Host> make_window_host(KeyScript script, OutputOptions out, std::string lesson,
                                       WindowSettings settings, std::string* error);

}  // namespace lectern
