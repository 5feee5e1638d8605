// How the window starts, from the command line.
#pragma once

namespace lectern {

struct WindowSettings {
    bool fullscreen = false;  // --fullscreen
    int scale = 0;            // --scale=N: N times 640 x 480; 0: as large as the desktop allows
};

}  // namespace lectern
